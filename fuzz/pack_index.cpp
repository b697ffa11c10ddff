// Feeds arbitrary bytes to the archive index reader in two ways: as a whole archive file
// (header, "MZ" start, index key, digest, index), and, when the first byte is a version
// digit 1-9, the rest as a plain index block of that version. Every entry the reader keeps
// must lie inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fs/archive_index.h"
#include "fs/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmira;
    CArchiveIndex index;
    if (readArchiveIndex(data, size, kDefaultPackIndexKey, index) == ArchiveError::None) {
        for (const CArchiveEntry& e : index.entries)
            if (std::uint64_t{e.offset} + e.size > size) std::abort();
    }
    if (size >= 1 && data[0] >= '1' && data[0] <= '9') {
        std::vector<CArchiveEntry> entries;
        bool damaged = false;
        decodeArchiveIndexBlock(CMemory::copyOf(data + 1, size - 1), data[0] - '0', entries,
                                damaged);
    }
    return 0;
}
