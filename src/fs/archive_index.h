#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fs/archive_format.h"
#include "fs/memory.h"

namespace velmira {

// One entry of an archive index: its path (backslash separators, bytes in the game's
// charset) and where its bytes lie in the archive file.
struct CArchiveEntry {
    std::string path;
    std::uint32_t offset = 0;  // position in the archive file (archive start already added)
    std::uint32_t size = 0;
};

// Why an archive is not readable. Every error makes the engine treat the archive as absent.
enum class ArchiveError {
    None,
    CannotOpen,    // the file cannot be opened or is too large
    NotAnArchive,  // no "pf" magic where the archive should start
    BadVersion,    // the version byte is not a digit
    BadStart,      // an "MZ" file names an archive start outside the file
    ShortRecords,  // version 0: the records run past the end of the file
    DamagedIndex,  // the index cannot be decoded at all (bad count, missing frames)
};

// A readable description of `error` (English, for tools and logs).
std::string_view archiveErrorText(ArchiveError error);

// The header and index of one archive file.
struct CArchiveIndex {
    int version = -1;
    std::uint32_t start = 0;     // archive start (non-zero for an archive appended to an "MZ" file)
    std::uint64_t fileSize = 0;  // bytes in the archive file
    std::uint32_t headerValue = 0;  // version 0: entry count; versions 1-9: index size
    std::uint32_t indexBytes = 0;   // bytes of the index block really present in the file
    bool scrambled = false;         // entry bytes are XORed with payloadKey
    CArchiveKey payloadKey{};
    // Entries in index order, duplicates included. Version 0 lets a later duplicate win,
    // versions 1-9 keep the first (see laterDuplicateWins).
    std::vector<CArchiveEntry> entries;
    // Entries left out because their bytes do not lie inside the file.
    std::size_t entriesOutsideFile = 0;
    // The index ended early or held values that could not be read; what could be read is
    // kept, missing offsets and sizes read as 0.
    bool indexDamaged = false;

    bool laterDuplicateWins() const { return version == 0; }
};

// Random access to the bytes of an archive file.
struct CArchiveSource {
    std::uint64_t size = 0;
    // Copies `count` bytes at `offset` into `dst`; false when they cannot all be read.
    std::function<bool(std::uint64_t offset, void* dst, std::size_t count)> readAt;
};

// Reads the header and the index of the archive in `source`, checking every count, length
// and offset against the file. `indexKey` unscrambles the indices of versions 3, 5, 7, 9.
ArchiveError readArchiveIndex(const CArchiveSource& source, const CArchiveKey& indexKey,
                              CArchiveIndex& out);
// The same for an archive held in memory.
ArchiveError readArchiveIndex(const std::uint8_t* data, std::size_t size,
                              const CArchiveKey& indexKey, CArchiveIndex& out);

// Decodes a plain (unscrambled) index block of `version` 1-9 into `out`. DamagedIndex when
// the entry count cannot be read or the trailer lists fewer frames than entries; a block
// that ends early otherwise yields what could be read and sets `damaged`.
ArchiveError decodeArchiveIndexBlock(const CMemory& block, int version,
                                     std::vector<CArchiveEntry>& out, bool& damaged);

}  // namespace velmira
