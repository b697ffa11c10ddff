/*
 * Tests the free functions in fs_utils: creating a file together with its missing folders,
 * removing plain files, reading a modification time as local time, changing the current folder,
 * and replacing files atomically with writeFileAtomically and CAtomicFileWriter. Each of these
 * reports success as false and failure as true, except fileModificationTime, which returns
 * seconds. entryCount lets the atomic-write tests check that no temporary files are left behind.
 */
#include "fs/fs_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace velmira {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Counts only the folder's direct entries, which is enough to see a stray temporary file.
int entryCount(const std::string& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++n;
    return n;
}

TEST(CreateFileWithDirectories, CreatesEachMissingFolderThenTheFile) {
    TempDir dir;
    std::FILE* out = nullptr;
    // Both '/' and '\\' in the name mark folder boundaries.
    ASSERT_FALSE(createFileWithDirectories(dir / "a/b\\c.txt", &out));
    ASSERT_NE(out, nullptr);
    std::fputs("hello", out);
    std::fclose(out);
    EXPECT_TRUE(fs::is_directory(dir / "a"));
    EXPECT_TRUE(fs::is_directory(dir / "a/b"));
    EXPECT_EQ(readFile(dir / "a/b/c.txt"), "hello");

    // An existing file is truncated; without a place for the stream it is closed.
    ASSERT_FALSE(createFileWithDirectories(dir / "a/b/c.txt"));
    EXPECT_EQ(readFile(dir / "a/b/c.txt"), "");

    // A folder cannot be created as a file.
    EXPECT_TRUE(createFileWithDirectories(dir / "a/b"));
}

TEST(CreateFileWithDirectories, WalksShiftJisNamesWholeCharacters) {
    TempDir dir;
    // dir\表\x.txt: the 0x5C inside 表 is not a folder boundary.
    ASSERT_FALSE(
        createFileWithDirectories(dir.path() + "\\\x95\x5C\\x.txt", nullptr, kCharsetShiftJis));
    // The folder is created under the UTF-8 spelling, and a single entry in the temporary folder
    // shows that no extra folder was split off at the 0x5C byte.
    EXPECT_TRUE(fs::is_regular_file(dir / "\xE8\xA1\xA8/x.txt"));
    EXPECT_EQ(entryCount(dir.path()), 1);
}

TEST(RemoveFile, RemovesPlainFilesOnly) {
    TempDir dir;
    writeFile(dir / "x.txt", "x");
    fs::create_directory(dir / "empty");
    removeFile(dir / "x.txt");
    // removeFile leaves folders alone and ignores missing names without reporting anything.
    removeFile(dir / "empty");
    removeFile(dir / "missing");
    EXPECT_FALSE(fs::exists(dir / "x.txt"));
    EXPECT_TRUE(fs::is_directory(dir / "empty"));
}

TEST(FileModificationTime, ReportsLocalTime) {
    TempDir dir;
    writeFile(dir / "t.txt", "t");
    // Both access and modification are set; 86400 * 365 = 31536000 seconds after the epoch.
    const timeval times[2] = {{0, 0}, {86400 * 365, 0}};  // 1971-01-01 00:00:00 UTC
    ASSERT_EQ(::utimes((dir / "t.txt").c_str(), times), 0);

    // TZ is saved, and restored after the calls, so that other tests keep their time zone; tzset
    // makes the C library reread it.
    const char* oldTz = std::getenv("TZ");
    const std::string savedTz = oldTz ? oldTz : "";
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
    std::tm local{};
    // The result is shifted into local time: 31536000 plus the 9-hour offset of JST-9 (32400)
    // gives 31568400.
    const std::int64_t seconds = fileModificationTime(dir / "t.txt", &local);
    // A missing file gives 0.
    const std::int64_t missing = fileModificationTime(dir / "missing.txt");
    if (oldTz) {
        ::setenv("TZ", savedTz.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();

    EXPECT_EQ(seconds, 86400 * 365 + 9 * 3600);
    EXPECT_EQ(local.tm_year, 71);
    EXPECT_EQ(local.tm_mon, 0);
    EXPECT_EQ(local.tm_mday, 1);
    EXPECT_EQ(local.tm_hour, 9);
    EXPECT_EQ(local.tm_wday, 5);  // a Friday
    EXPECT_EQ(local.tm_yday, 0);
    EXPECT_EQ(local.tm_isdst, 0);
    EXPECT_EQ(missing, 0);
}

TEST(SetCurrentDirectory, ChangesAndRestores) {
    TempDir dir;
    char original[PATH_MAX];
    ASSERT_NE(::getcwd(original, sizeof original), nullptr);
    fs::create_directory(dir / "w");
    ASSERT_FALSE(setCurrentDirectory(dir / "w"));
    const fs::path now = fs::current_path();
    // A failed change leaves the current folder as it was, so the next call restores the original.
    EXPECT_TRUE(setCurrentDirectory(dir / "missing"));
    ASSERT_FALSE(setCurrentDirectory(original));
    // getcwd reports the folder with symbolic links resolved, so it is compared with the canonical
    // form.
    EXPECT_EQ(now, fs::canonical(dir / "w"));
    EXPECT_EQ(fs::current_path(), fs::path(original));
}

TEST(WriteFileAtomically, ReplacesWholeFilesAndLeavesNoTemporaries) {
    TempDir dir;
    ASSERT_FALSE(writeFileAtomically(dir / "s/save.dat", "first"));
    EXPECT_EQ(readFile(dir / "s/save.dat"), "first");
    // The length-8 string with an embedded NUL checks that the whole byte count is written; the
    // backslash name reaches the same file.
    ASSERT_FALSE(writeFileAtomically(dir / "s\\save.dat", std::string("second\0x", 8)));
    EXPECT_EQ(readFile(dir / "s/save.dat"), std::string("second\0x", 8));
    ASSERT_FALSE(writeFileAtomically(dir / "s/empty.dat", ""));
    EXPECT_TRUE(fs::is_regular_file(dir / "s/empty.dat"));
    // Two entries, save.dat and empty.dat, show that no temporary file stayed after three writes.
    EXPECT_EQ(entryCount(dir / "s"), 2);

    // A folder in the way: nothing is replaced and nothing is left behind.
    fs::create_directory(dir / "s/taken");
    // Three entries are the two files and the folder, so the failed write left no temporary behind
    // either.
    EXPECT_TRUE(writeFileAtomically(dir / "s/taken", "x"));
    EXPECT_TRUE(fs::is_directory(dir / "s/taken"));
    EXPECT_EQ(entryCount(dir / "s"), 3);
}

TEST(AtomicFileWriter, NothingAppearsWithoutCommit) {
    TempDir dir;
    writeFile(dir / "keep.dat", "old");
    {
        // The writer is destroyed without commit, so the target keeps "old" and its temporary is
        // removed.
        CAtomicFileWriter writer;
        ASSERT_FALSE(writer.open(dir / "keep.dat"));
        ASSERT_FALSE(writer.write("new", 3));
        EXPECT_EQ(readFile(dir / "keep.dat"), "old");
    }
    EXPECT_EQ(readFile(dir / "keep.dat"), "old");
    EXPECT_EQ(entryCount(dir.path()), 1);

    CAtomicFileWriter writer;
    ASSERT_FALSE(writer.open(dir / "keep.dat"));
    ASSERT_FALSE(writer.write("new", 3));
    ASSERT_FALSE(writer.commit());
    EXPECT_EQ(readFile(dir / "keep.dat"), "new");
    EXPECT_TRUE(writer.commit());  // nothing left to commit
}

}  // namespace
}  // namespace velmira
