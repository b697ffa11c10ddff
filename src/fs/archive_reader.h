#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fs/archive_builder.h"
#include "fs/archive_index.h"

namespace velmira {

// Reads one archive file from disk for the pack tool: its index and its entries' bytes.
// Patches are separate archives; this reader does not merge them.
class CArchiveReader {
public:
    // Opens the file `systemPath` (UTF-8, slash separators) and reads its index.
    ArchiveError open(const std::string& systemPath, const CArchiveKey& indexKey);
    const CArchiveIndex& index() const { return index_; }
    // The entries the engine would see: duplicates resolved as the version says, in index
    // order.
    std::vector<const CArchiveEntry*> effectiveEntries() const;
    // Streams the bytes of `entry` (descrambled) to `sink` in pieces; false when the file
    // cannot be read or the sink refuses.
    bool readEntry(const CArchiveEntry& entry,
                   const std::function<bool(const void*, std::size_t)>& sink);

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, &std::fclose};
    CArchiveIndex index_;
};

// The system path (relative, slash separators, UTF-8) an entry is extracted to;
// empty when the entry path is unsafe (empty components, "." or "..") or does not convert.
std::string extractionPath(const std::string& entryPath, ArchiveNameCharset charset);

// Writes the entries named in `names` (every entry when empty; names in the archive's
// charset, '/' accepted for '\') below `folder`. Empty string on success, else one message
// per line.
std::string extractArchive(CArchiveReader& reader, const std::vector<std::string>& names,
                           const std::string& folder, ArchiveNameCharset charset,
                           const ArchiveProgress& progress = {});

// Checks an archive: its header and index, that every entry lies inside the file, that no
// path appears twice, and that every entry can be read whole. One line per problem; empty
// when the archive is sound.
std::vector<std::string> verifyArchive(CArchiveReader& reader,
                                       const ArchiveProgress& progress = {});

}  // namespace velmira
