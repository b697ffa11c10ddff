/*
 * Builds archives of versions 0 to 9 with CArchiveBuilder, damages or truncates their bytes, and
 * checks what readArchiveIndex with the default key reports. An index that is accepted must never
 * hold an entry whose range lies past the end of the bytes. The last test shows that such entries
 * are left out and counted in entriesOutsideFile while the rest are still loaded and can be opened
 * through CPackFile, with "d.pfs" reached as the folder "d".
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fs/archive_builder.h"
#include "fs/archive_index.h"
#include "fs/file_command.h"
#include "fs/pack_file.h"
#include "support/temp_dir.h"

namespace velmira {
namespace {

using test::TempDir;
using test::writeFile;

// Entry i holds i * 7 + 1 bytes (1, 8, 15, 22, ...), so sizes differ, and value() assumes the
// build succeeded.
std::string build(int version, std::size_t entries) {
    CArchiveBuildOptions options;
    options.version = version;
    CArchiveBuilder builder(options);
    for (std::size_t i = 0; i < entries; ++i)
        builder.addBytes("dir\\entry" + std::to_string(i), std::string(i * 7 + 1, 'a'));
    return builder.build().value();
}

ArchiveError read(const std::string& bytes, CArchiveIndex& index) {
    return readArchiveIndex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                            kDefaultPackIndexKey, index);
}

// Writes a little-endian 32-bit value over the four bytes at the given offset.
void patchU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    storeLe32(reinterpret_cast<std::uint8_t*>(bytes.data()) + at, value);
}

// Every cut of every version's archive reads without a fault, and never yields an entry
// whose bytes are not in the file.
TEST(PackDamageTest, EveryTruncationIsHandled) {
    for (int version = 0; version <= 9; ++version) {
        const std::string whole = build(version, 4);
        // Every proper prefix, from empty to one byte short, is tried.
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            const std::string bytes = whole.substr(0, cut);
            CArchiveIndex index;
            // A rejected prefix passes; only accepted indexes have their entry ranges checked.
            if (read(bytes, index) != ArchiveError::None) continue;
            for (const CArchiveEntry& e : index.entries)
                ASSERT_LE(std::uint64_t{e.offset} + e.size, bytes.size()) << version << "/" << cut;
        }
    }
}

TEST(PackDamageTest, DamagedHeadersAndIndicesAreRejected) {
    struct Case {
        const char* what;
        int version;
        std::function<void(std::string&)> damage;
        ArchiveError expected;
    };
    const Case cases[] = {
        {"bad magic", 2, [](std::string& b) { b[1] = 'g'; }, ArchiveError::NotAnArchive},
        {"M without Z", 2, [](std::string& b) { b[0] = 'M'; }, ArchiveError::NotAnArchive},
        {"MZ start outside", 2,
         [](std::string& b) {
             // With "MZ" at the front the reader takes a start value from byte 28, and 0x7fffffff
             // lies far past the archive.
             b[0] = 'M';
             b[1] = 'Z';
             patchU32(b, 28, 0x7fffffff);
         },
         ArchiveError::BadStart},
        {"version not a digit", 2, [](std::string& b) { b[2] = 'a'; }, ArchiveError::BadVersion},
        {"v0 count past the end", 0, [](std::string& b) { patchU32(b, 3, 1000); },
         ArchiveError::ShortRecords},
        {"v0 count huge", 0, [](std::string& b) { patchU32(b, 3, 0xffffffff); },
         ArchiveError::ShortRecords},
        {"v1 entry count huge", 1, [](std::string& b) { patchU32(b, 7 + 12, 0x10000000); },
         ArchiveError::DamagedIndex},
        {"v2 entry count huge", 2, [](std::string& b) { patchU32(b, 7 + 12, 0xffffffff); },
         ArchiveError::DamagedIndex},
        {"v6 trailer offset wrong", 6,
         [](std::string& b) {
             // The 32-bit value at byte 3 gives the index size, and the last four bytes of the
             // index, which begins at byte 7, are overwritten.
             const std::uint32_t indexSize =
                 loadLe32(reinterpret_cast<std::uint8_t*>(b.data()) + 3);
             patchU32(b, 7 + indexSize - 4, 0xfffffff0);
         },
         ArchiveError::DamagedIndex},
        {"v6 more entries than frames", 6, [](std::string& b) { patchU32(b, 7, 4); },
         ArchiveError::DamagedIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = build(c.version, 3);
        c.damage(bytes);
        CArchiveIndex index;
        EXPECT_EQ(read(bytes, index), c.expected);
    }
}

TEST(PackDamageTest, EntriesOutsideTheFileAreLeftOutAndTheRestServed) {
    TempDir dir;
    std::string bytes = build(0, 2);
    // Entry 0's size now reaches past the end of the file.
    patchU32(bytes, 7 + kArchiveV0PathSize + 4, 0x7ffffff0);
    CArchiveIndex index;
    ASSERT_EQ(read(bytes, index), ArchiveError::None);
    // Entry 0 is counted as outside and dropped, leaving only entry 1.
    EXPECT_EQ(index.entriesOutsideFile, 1u);
    ASSERT_EQ(index.entries.size(), 1u);

    writeFile(dir / "d.pfs", bytes);
    // Clearing the root archive name and the caches makes the open read this d.pfs freshly, not an
    // index cached by an earlier test.
    setRootArchiveName("");
    clearArchiveCaches();
    CPackFile file;
    EXPECT_TRUE(file.open(dir.path() + "/d/dir/entry0"));
    ASSERT_FALSE(file.open(dir.path() + "/d/dir/entry1"));
    // Entry 1 holds 1 * 7 + 1 = 8 bytes.
    EXPECT_EQ(file.size(), 8);
}

}  // namespace
}  // namespace velmira
