#include "platform/system_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "platform/temp_dir.h"

namespace velmira {
namespace {

using test::CTempDir;

std::string readAll(std::FILE* f) {
    std::string s;
    char buf[256];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    return s;
}

TEST(SystemPathTest, ToSystemPathTurnsOnlyWholeBackslashes) {
    // 表 ends in 0x5C in Shift_JIS; that byte is not a separator.
    EXPECT_EQ(toSystemPath("data\\\x95\x5C\\a.png", 0), "data/表/a.png");
    EXPECT_EQ(toSystemPath("data\\表\\a.png", 2), "data/表/a.png");
    EXPECT_EQ(toSystemPath("\xC9\xBD\\b", 1), "表/b");
    EXPECT_EQ(toSystemPath("", 0), "");
    EXPECT_FALSE(toSystemPath("bad\\\x85\x40", 0));
    EXPECT_FALSE(toSystemPath("bad\xC0\xAF", 2));
    EXPECT_FALSE(toSystemPath(std::string_view("a\0b", 3), 2));
}

class PlainFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        dir_.write("Data/Image.PNG", "image");
        dir_.write("Data/表.txt", "kanji");
        dir_.mkdir("Data/Folder");
        // A file and a folder whose names differ only in case: the search must look past
        // the file to reach "x/inner".
        dir_.write("X", "file");
        dir_.write("x/inner", "inner");
        dir_.write("twin/a.txt", "lower");
        dir_.write("twin/A.TXT", "upper");
    }
    CTempDir dir_;
};

TEST_F(PlainFileTest, FindsExactAndCaseInsensitiveNames) {
    const std::string root = dir_.path();
    EXPECT_EQ(findPlainFile(root + "/Data/Image.PNG"), root + "/Data/Image.PNG");
    EXPECT_EQ(findPlainFile(root + "/data/image.png"), root + "/Data/Image.PNG");
    EXPECT_EQ(findPlainFile(root + "/DATA//IMAGE.png"), root + "/Data//Image.PNG");
    EXPECT_EQ(findPlainFile(root + "/x/INNER"), root + "/x/inner");
    EXPECT_EQ(findPlainFile(root + "/X/inner"), root + "/x/inner");
    // Among several spellings the bytewise first wins, whatever the directory order.
    EXPECT_EQ(findPlainFile(root + "/twin/a.Txt"), root + "/twin/A.TXT");
    EXPECT_EQ(findPlainFile(root + "/twin/a.txt"), root + "/twin/a.txt");

    EXPECT_FALSE(findPlainFile(root + "/Data/missing.png"));
    EXPECT_FALSE(findPlainFile(root + "/data/image.png/"));
    EXPECT_FALSE(findPlainFile(""));
    // Directories are never results, under any spelling.
    EXPECT_FALSE(findPlainFile(root + "/Data/Folder"));
    EXPECT_FALSE(findPlainFile(root + "/data/folder"));
    EXPECT_FALSE(findPlainFile(root));
}

TEST_F(PlainFileTest, FindsRelativeNames) {
    char* old = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    EXPECT_EQ(findPlainFile("data/image.png"), "Data/Image.PNG");
    EXPECT_EQ(findPlainFile("./DATA/../data/Image.png"), "./Data/../Data/Image.PNG");
    EXPECT_FALSE(findPlainFile("data"));
    ASSERT_EQ(::chdir(old), 0);
    std::free(old);
}

// Sets the modification time of a folder to `seconds` since 1970, as for game data untouched
// for a while: its cached listing is then trusted until the folder changes again.
void setFolderTime(const std::string& path, std::time_t seconds) {
    timespec times[2]{};
    times[0].tv_sec = seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Names missed once are found as soon as the file exists, whether the folder changed long
// ago (its listing is cached) or just now.
TEST_F(PlainFileTest, FilesCreatedAfterAMissAreFound) {
    for (const bool aged : {true, false}) {
        SCOPED_TRACE(aged);
        const std::string name = aged ? "aged" : "fresh";
        const std::string folder = dir_ / name;
        dir_.mkdir(name);
        if (aged) setFolderTime(folder, std::time(nullptr) - 3600);
        EXPECT_FALSE(findPlainFile(folder + "/NEW.txt"));
        dir_.write(name + "/new.txt");
        EXPECT_EQ(findPlainFile(folder + "/NEW.txt"), folder + "/new.txt");
        if (aged) setFolderTime(folder, std::time(nullptr) - 3600);
        EXPECT_EQ(findPlainFile(folder + "/NEW.txt"), folder + "/new.txt");
        ASSERT_EQ(std::remove((folder + "/new.txt").c_str()), 0);
        EXPECT_FALSE(findPlainFile(folder + "/NEW.txt"));
    }
}

// A folder replaced by another of the same name and the same modification time is another
// folder: its own listing is read.
TEST_F(PlainFileTest, AReplacedFolderIsListedAgain) {
    const std::time_t old = std::time(nullptr) - 3600;
    dir_.write("swap/old.txt");
    setFolderTime(dir_ / "swap", old);
    EXPECT_EQ(findPlainFile(dir_ / "SWAP/OLD.TXT"), dir_ / "swap/old.txt");
    ASSERT_EQ(std::rename((dir_ / "swap").c_str(), (dir_ / "gone").c_str()), 0);
    dir_.write("swap/new.txt");
    setFolderTime(dir_ / "swap", old);
    setFolderTime(dir_.path(), old);
    EXPECT_EQ(findPlainFile(dir_ / "SWAP/NEW.TXT"), dir_ / "swap/new.txt");
    EXPECT_FALSE(findPlainFile(dir_ / "SWAP/OLD.TXT"));
}

TEST_F(PlainFileTest, OpensEnginePathsForReading) {
    const std::string root = dir_.path();
    std::FILE* f = openFileForRead(root + "\\DATA\\image.png", 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f), "image");
    std::fclose(f);

    f = openFileForRead(root + "\\data\\\x95\x5C.TXT", 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f), "kanji");
    std::fclose(f);

    EXPECT_EQ(openFileForRead(root + "\\Data\\Folder", 0), nullptr);
    EXPECT_EQ(openFileForRead(root, 2), nullptr);
    EXPECT_EQ(openFileForRead(root + "\\Data\\none", 2), nullptr);
    EXPECT_EQ(openFileForRead(root + "\\Data\\\x85\x40", 0), nullptr);
}

}  // namespace
}  // namespace velmira
