#include "fs/pack_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fs/archive_builder.h"
#include "fs/archive_index.h"
#include "fs/file_command.h"
#include "fs/fs_utils.h"
#include "fs/pack_path.h"
#include "fs/velmira_pack_file.h"
#include "support/temp_dir.h"

namespace velmira {
namespace {

using test::TempDir;
using test::writeFile;
using Entries = std::vector<std::pair<std::string, std::string>>;

std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen());
    return s;
}

std::string buildArchive(int version, const Entries& entries, std::uint32_t start = 0,
                         const CArchiveKey& key = kDefaultPackIndexKey) {
    CArchiveBuildOptions options;
    options.version = version;
    options.archiveStart = start;
    options.indexKey = key;
    CArchiveBuilder builder(options);
    for (const auto& [path, bytes] : entries)
        builder.addBytes(path, bytes);
    std::string error;
    const auto bytes = builder.build(&error);
    EXPECT_TRUE(bytes) << error;
    return bytes.value_or("");
}

std::string readAll(CFile& file) {
    std::string out;
    char buffer[333];  // an odd piece size, so descrambling crosses key boundaries
    for (;;) {
        const std::uint32_t n = file.read(buffer, sizeof buffer);
        if (n == 0) break;
        out.append(buffer, n);
    }
    return out;
}

// Each test works in a fresh folder that is also the working directory, with fresh
// archive caches and the root archive "root.pfs".
class PackFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        setRootArchiveName("root.pfs");
        resetPackIndexKey();
        clearArchiveCaches();
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        setRootArchiveName("root.pfs");
        resetPackIndexKey();
        clearArchiveCaches();
    }
    void archive(const std::string& name, int version, const Entries& entries) {
        writeFile(dir / name, buildArchive(version, entries));
    }
    // The content of `name` opened through the engine's file object; nullopt when the
    // open fails.
    std::optional<std::string> content(const std::string& name) {
        CVelmiraPackFile file;
        if (file.open(name)) return std::nullopt;
        return readAll(file);
    }
    TempDir dir;

private:
    std::filesystem::path previous_;
};

TEST_F(PackFileTest, EveryVersionReadsBackItsEntries) {
    const std::string big = randomBytes(5000, 1);
    for (int version = 0; version <= 9; ++version) {
        SCOPED_TRACE(version);
        clearArchiveCaches();
        setRootArchiveName("root.pfs");
        archive("root.pfs", version,
                {{"system.ini", "[WINDOWS]\n"}, {"bg\\a.png", big}, {"e", ""}});
        CVelmiraPackFile file;
        ASSERT_FALSE(file.open("bg/a.png"));
        EXPECT_EQ(file.fileName(), "bg\\a.png");
        EXPECT_EQ(file.archiveName(), "root.pfs");
        EXPECT_EQ(file.size(), 5000);
        EXPECT_EQ(readAll(file), big);
        // Random access descrambles by entry position, however the reads are cut.
        ASSERT_EQ(file.seek(18, 0), 0);
        char piece[10];
        ASSERT_EQ(file.read(piece, 10), 10u);
        EXPECT_EQ(std::string(piece, 10), big.substr(18, 10));
        EXPECT_EQ(file.tell(), 28);
        EXPECT_EQ(content("system.ini"), "[WINDOWS]\n");
        EXPECT_EQ(content("e"), "");
    }
}

TEST_F(PackFileTest, ScrambledEntriesUseTheDigestOfTheIndexByEntryPosition) {
    const std::string data = randomBytes(64, 2);
    const std::string bytes = buildArchive(4, {{"x\\y", "pad"}, {"a", data}});
    writeFile(dir / "root.pfs", bytes);
    CArchiveIndex index;
    ASSERT_EQ(readArchiveIndex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                               kDefaultPackIndexKey, index),
              ArchiveError::None);
    const std::uint32_t indexSize = index.headerValue;
    EXPECT_EQ(index.payloadKey, sha1Digest(bytes.data() + kArchiveHeaderSize, indexSize));

    CPackFile file;
    ASSERT_FALSE(file.open("a"));
    file.setRawRead(1);
    ASSERT_EQ(file.seek(18, 0), 0);
    char raw[10];
    ASSERT_EQ(file.read(raw, 10), 10u);
    for (int i = 0; i < 10; ++i) {
        // Key bytes 18, 19, 0, 1, ... 7.
        const std::uint8_t k = index.payloadKey[(18 + i) % 20];
        EXPECT_EQ(static_cast<std::uint8_t>(raw[i]) ^ k, static_cast<std::uint8_t>(data[18 + i]));
    }
}

TEST_F(PackFileTest, LookupOrderDiskRootThenHighestPatch) {
    archive("root.pfs", 2, {{"s\\a", "root"}, {"s\\b", "root"}, {"s\\c", "root"}});
    archive("root.pfs.001", 5, {{"s\\a", "one"}, {"s\\b", "one"}, {"s\\c", "one"}});
    archive("root.pfs.002", 9, {{"s\\b", "two"}, {"s\\d", "two"}});
    writeFile(dir / "s/a", "disk");
    EXPECT_EQ(content("s/a"), "disk");
    EXPECT_EQ(content("s\\b"), "two");  // scrambled patch over a plain archive
    EXPECT_EQ(content("s\\c"), "one");
    EXPECT_EQ(content("s\\d"), "two");
    CPackFile file;
    ASSERT_FALSE(file.open("s\\b"));
    EXPECT_EQ(file.archiveName(), "root.pfs.002");

    std::vector<std::string> names;
    EXPECT_FALSE(file.listEntries("root.pfs", names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"s\\a", "s\\b", "s\\c", "s\\d"}));
    EXPECT_TRUE(file.listEntries("nothing.pfs", names));
}

TEST_F(PackFileTest, FolderArchivesAreFoundByLeadingPathAndCached) {
    archive("bg.pfs", 6, {{"a.png", "A"}, {"sub\\b.png", "B"}});
    archive("ev/x.png.pfs", 1, {{"", "whole"}});
    EXPECT_EQ(content("bg/a.png"), "A");
    EXPECT_EQ(content("bg\\sub\\b.png"), "B");
    EXPECT_EQ(content("bg\\A.png"), std::nullopt);  // entry names keep their case
    EXPECT_EQ(content("ev\\x.png"), "whole");
    // A name without a separator is looked for on disk and in the root archive only.
    archive("solo.pfs", 1, {{"", "no"}});
    EXPECT_EQ(content("solo"), std::nullopt);

    CPackFile file;
    EXPECT_EQ(file.loadArchive("bg.pfs"), file.loadArchive("bg.pfs"));  // loaded once
    EXPECT_EQ(rootArchiveName(), "");  // no root.pfs: not probed again
}

TEST_F(PackFileTest, MissingNamesAreRememberedUntilTheCacheIsCleared) {
    EXPECT_EQ(content("voice\\v1.ogg"), std::nullopt);
    archive("voice.pfs", 2, {{"v1.ogg", "V"}});
    EXPECT_EQ(content("voice\\v1.ogg"), std::nullopt);  // answered from the missing set
    clearArchiveCaches();
    EXPECT_EQ(content("voice\\v1.ogg"), "V");
}

TEST_F(PackFileTest, AnArchiveThatCannotBeOpenedFailsTheOpen) {
    archive("bg.pfs", 2, {{"a.png", "A"}});
    archive("ev.pfs", 2, {{"b.png", "B"}});
    EXPECT_EQ(content("bg\\a.png"), "A");  // bg.pfs is open from here on
    CPackFile file;
    std::vector<std::string> names;
    ASSERT_FALSE(file.listEntries("ev.pfs", names));  // indexed, no entry opened yet
    std::filesystem::remove(dir / "bg.pfs");
    std::filesystem::remove(dir / "ev.pfs");

    EXPECT_TRUE(file.open("ev\\b.png"));  // indexed, but the file is gone
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.read(nullptr, 0), 0u);
    EXPECT_EQ(file.size(), -1);
    // An archive already open keeps serving the bytes its index describes until the caches
    // are cleared.
    EXPECT_EQ(content("bg\\a.png"), "A");
    clearArchiveCaches();
    EXPECT_EQ(content("bg\\a.png"), std::nullopt);
}

TEST_F(PackFileTest, DuplicatePathsVersionZeroKeepsTheLastOthersTheFirst) {
    for (const int version : {0, 2, 7}) {
        SCOPED_TRACE(version);
        clearArchiveCaches();
        setRootArchiveName("root.pfs");
        archive("root.pfs", version, {{"d", "first"}, {"d", "second"}});
        EXPECT_EQ(content("d"), version == 0 ? "second" : "first");
    }
}

TEST_F(PackFileTest, ArchivesAppendedToAnExecutable) {
    struct Case {
        int version;
        bool startInTrailer;  // the start is in the last 4 bytes, not at offset 28
    };
    for (const Case c : {Case{0, false}, Case{2, false}, Case{9, true}, Case{0, true}}) {
        SCOPED_TRACE(c.version * 10 + c.startInTrailer);
        clearArchiveCaches();
        std::string stub(100, '\0');
        stub[0] = 'M';
        stub[1] = 'Z';
        const auto start = static_cast<std::uint32_t>(stub.size());
        if (!c.startInTrailer) storeLe32(reinterpret_cast<std::uint8_t*>(stub.data()) + 28, start);
        std::string file = stub + buildArchive(c.version, {{"p\\q", "appended"}}, start);
        if (c.startInTrailer) {
            std::uint8_t word[4];
            storeLe32(word, start);
            file.append(reinterpret_cast<char*>(word), 4);
        }
        writeFile(dir / "game.exe", file);
        setRootArchiveName("game.exe");
        EXPECT_EQ(content("p\\q"), "appended");
    }
}

TEST_F(PackFileTest, SeeksStayInsideTheEntry) {
    archive("root.pfs", 8, {{"before", "xxxx"}, {"e", "0123456789"}, {"after", "yyyy"}});
    CPackFile file;
    ASSERT_FALSE(file.open("e"));
    struct Step {
        std::int32_t offset;
        int origin;
        int result;
        std::int32_t position;  // after the seek
    };
    const Step steps[] = {
        {-1, 1, 0, 0},  // origin 1 outside the entry: no move
        {4, 0, 0, 4},    {3, 1, 0, 7},   {4, 1, 0, 7},
        {-8, 1, 0, 7},   {11, 0, -1, 7},  // origin 0 outside the entry fails
        {-1, 0, -1, 7},  {-1, 2, 0, 9},  {1, 2, -1, 9},
        {-11, 2, -1, 9}, {2, 5, -1, 9},  // an unknown origin never reaches the archive file
        {10, 0, 0, 10},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.offset) + "/" + std::to_string(s.origin));
        EXPECT_EQ(file.seek(s.offset, s.origin), s.result);
        EXPECT_EQ(file.tell(), s.position);
    }
    char buffer[8];
    EXPECT_EQ(file.read(buffer, 8), 0u);  // at the end: nothing of "after"
    ASSERT_EQ(file.seek(7, 0), 0);
    ASSERT_EQ(file.read(buffer, 8), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
}

// Entries of one archive share its file but not their positions: random seeks and reads of
// every size, on two entries at once and from two threads, give the bytes of a plain copy.
TEST_F(PackFileTest, EntriesReadIndependentlyAtTheirOwnPositions) {
    const std::string a = randomBytes(30000, 3), b = randomBytes(9000, 4);
    archive("root.pfs", 9, {{"a", a}, {"b", b}});
    auto check = [](unsigned seed, const std::string& name, const std::string& bytes,
                    CFile& other) {
        CVelmiraPackFile file;
        ASSERT_FALSE(file.open(name));
        std::mt19937 gen(seed);
        std::vector<char> buffer(bytes.size() + 10);
        for (int step = 0; step < 300; ++step) {
            if (gen() % 3 == 0) {
                const auto to = static_cast<std::int32_t>(gen() % (bytes.size() + 1));
                ASSERT_EQ(file.seek(to, 0), 0);
            }
            const std::int32_t at = file.tell();
            // Small reads (through the buffer), reads across its end, and large ones.
            const std::uint32_t sizes[] = {1, 7, 333, 4095, 4096, 9000};
            const std::uint32_t want = sizes[gen() % 6];
            const std::uint32_t n = file.read(buffer.data(), want);
            const std::size_t expected = std::min<std::size_t>(want, bytes.size() - at);
            ASSERT_EQ(n, expected) << step;
            ASSERT_EQ(std::string(buffer.data(), n), bytes.substr(at, n)) << step;
            ASSERT_EQ(file.tell(), at + static_cast<std::int32_t>(n));
            char one;
            other.read(&one, 1);  // another entry of the same archive moves meanwhile
        }
    };
    CVelmiraPackFile otherA, otherB;
    ASSERT_FALSE(otherA.open("b"));
    ASSERT_FALSE(otherB.open("a"));
    std::thread second([&] { check(5, "b", b, otherB); });
    check(6, "a", a, otherA);
    second.join();
}

TEST_F(PackFileTest, CloneTakesOverTheOpenEntry) {
    archive("root.pfs", 9, {{"e", "0123456789"}});
    CVelmiraPackFile file;
    ASSERT_FALSE(file.open("e"));
    ASSERT_EQ(file.seek(2, 0), 0);
    auto copy = file.clone(true);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(copy->fileName(), "e");
    EXPECT_EQ(copy->tell(), 2);
    EXPECT_EQ(readAll(*copy), "23456789");
}

// Moves the modification time of a folder an hour back, as for game data untouched for a
// while: its cached listing is then trusted until the folder changes again.
void ageFolder(const std::string& path) {
    timespec times[2]{};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Plain files missed once, then written by the engine itself, are found at the next open,
// also through the case-insensitive lookup.
TEST_F(PackFileTest, FilesTheEngineWritesAreFoundAtOnce) {
    std::filesystem::create_directory(dir / "save");
    ageFolder(dir.path());
    ageFolder(dir / "save");
    EXPECT_EQ(content("SAVE/data.sav"), std::nullopt);
    EXPECT_EQ(content("save\\other.sav"), std::nullopt);
    ASSERT_FALSE(writeFileAtomically("save\\data.sav", "saved"));
    EXPECT_EQ(content("SAVE/data.sav"), "saved");
    ageFolder(dir / "save");
    EXPECT_EQ(content("save\\OTHER.sav"), std::nullopt);
    ASSERT_FALSE(createFileWithDirectories("save\\other.sav"));
    EXPECT_EQ(content("save\\OTHER.sav"), "");
}

TEST_F(PackFileTest, TheIndexKeyIsASetting) {
    CArchiveKey other = kDefaultPackIndexKey;
    other[0] ^= 0xff;
    writeFile(dir / "root.pfs", buildArchive(9, {{"k", "keyed"}}, 0, other));
    EXPECT_EQ(content("k"), std::nullopt);
    setPackIndexKey(other);
    setRootArchiveName("root.pfs");
    clearArchiveCaches();
    EXPECT_EQ(content("k"), "keyed");
    EXPECT_EQ(parseArchiveKey(formatArchiveKey(other)), other);
    EXPECT_EQ(parseArchiveKey("00"), std::nullopt);
    EXPECT_EQ(parseArchiveKey(std::string(39, '0') + "g"), std::nullopt);
}

TEST_F(PackFileTest, SettingThePackPathNamesTheRootArchive) {
    archive("game.pfs", 3, {{"system.ini", "ini"}});
    setPackPath("game.pfs");
    EXPECT_EQ(rootArchiveName(), "game.pfs");
    EXPECT_EQ(content("system.ini"), "ini");
}

TEST_F(PackFileTest, TheRootArchiveIsOpenedByItsSystemPathInAnyCharset) {
    // A folder name that Shift_JIS cannot hold (é) or holds only one way (the wave dash).
    const std::string folder = dir / "josé〜";
    std::filesystem::create_directory(folder);
    writeFile(folder + "/root.pfs", buildArchive(9, {{"a.txt", "root"}, {"b.txt", "root"}}));
    writeFile(folder + "/root.pfs.002", buildArchive(9, {{"b.txt", "patch"}}));
    setPackPath(folder + "/root.pfs");
    for (const int charset : {kCharsetShiftJis, kCharsetEucJp, kCharsetUtf8}) {
        SCOPED_TRACE(charset);
        clearArchiveCaches();
        CVelmiraPackFile a, b;
        a.setEncoding(charset);
        b.setEncoding(charset);
        ASSERT_FALSE(a.open("a.txt"));
        EXPECT_EQ(readAll(a), "root");
        ASSERT_FALSE(b.open("b.txt"));
        EXPECT_EQ(readAll(b), "patch");
    }
}

}  // namespace
}  // namespace velmira
