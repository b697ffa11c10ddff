#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fs/archive_format.h"

namespace velmira {

// Progress of a long run: bytes done out of bytes in all.
using ArchiveProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

struct CArchiveBuildOptions {
    int version = 9;                              // 0 to 9
    CArchiveKey indexKey = kDefaultPackIndexKey;  // for versions 3, 5, 7, 9
    // Where the archive will start inside the final file, for an archive appended to an
    // executable: versions 1-9 store absolute file positions, so they count it in.
    std::uint32_t archiveStart = 0;
};

// Writes pack archives. Entries are added with their archive paths (backslash
// separators, bytes in the game's charset) and either their bytes or a file to copy them
// from; the archive keeps them in the order added.
class CArchiveBuilder {
public:
    explicit CArchiveBuilder(CArchiveBuildOptions options = {});

    void addBytes(std::string path, std::string bytes);
    // `systemPath` is read when the archive is written; `size` is its length now.
    void addFile(std::string path, std::string systemPath, std::uint64_t size);

    std::size_t entryCount() const { return entries_.size(); }

    // Writes the archive to `sink` (false from the sink stops the run). Empty string on
    // success, else a message for people.
    std::string write(const std::function<bool(const void*, std::size_t)>& sink,
                      const ArchiveProgress& progress = {}) const;
    // Writes the archive to the file `systemPath` (UTF-8, slash separators), replacing it
    // atomically.
    std::string writeFile(const std::string& systemPath,
                          const ArchiveProgress& progress = {}) const;
    // The archive as bytes; std::nullopt when it cannot be built (see `error`).
    std::optional<std::string> build(std::string* error = nullptr) const;

private:
    struct Input {
        std::string path;
        std::string systemPath;  // empty: bytes below
        std::string bytes;
        std::uint64_t size = 0;
    };
    std::string check() const;
    std::string indexBlock(const std::vector<std::uint32_t>& offsets) const;

    CArchiveBuildOptions options_;
    std::vector<Input> entries_;
};

// Which charset archive paths are written in.
enum class ArchiveNameCharset {
    Unchanged,  // the file names' bytes as they are (UTF-8 on Linux)
    ShiftJis,   // converted from UTF-8 to Shift_JIS (CP932)
};

// Adds every plain file below `folder` (system path), sorted by path, with the path
// relative to `folder` as the entry path (backslash separators, converted to `charset`).
// Empty string on success, else a message naming the file at fault.
std::string addFolderToArchive(CArchiveBuilder& builder, const std::string& folder,
                               ArchiveNameCharset charset);

}  // namespace velmira
