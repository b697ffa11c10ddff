/*
 * Tests CFile and its derived CPackFile and CVelmiraPackFile, together with their factories and
 * the whole-file helpers. open and seek report success as false or 0 and failure as true or
 * nonzero, while read, tell, size and close on a closed object give 0 or -1. Positions and sizes
 * must fit in a signed 32-bit value: a 2^31-byte file has no size and no position past INT32_MAX.
 * Opening always closes the previous file first, and clone(true) hands the open stream to the
 * copy.
 */
#include "fs/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "common/charset.h"
#include "fs/file_factory.h"
#include "fs/fs_utils.h"
#include "fs/pack_file.h"
#include "fs/velmira_pack_file.h"
#include "support/temp_dir.h"

namespace velmira {
namespace {

using test::TempDir;
using test::writeFile;

// CPackFile stores names with '\\', so the expected names are converted the same way.
std::string backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// read returns how many bytes it copied, and the string is cut to that count, so short reads
// compare exactly.
std::string readAll(CFile& file, std::uint32_t count) {
    std::string out(count, '\0');
    out.resize(file.read(out.data(), count));
    return out;
}

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        writeFile(dir / "a.txt", "alpha");
        writeFile(dir / "b.txt", "0123456789");
    }
    TempDir dir;
};

TEST_F(FileTest, ClosedObjectReportsNothing) {
    CFile file;
    char byte = 'x';
    EXPECT_EQ(file.read(&byte, 1), 0u);
    EXPECT_EQ(file.seek(0, 0), -1);
    EXPECT_EQ(file.tell(), -1);
    EXPECT_EQ(file.size(), -1);
    EXPECT_EQ(file.close(), -1);
    EXPECT_EQ(file.fileName(), "");
}

TEST_F(FileTest, OpenClosesTheOldFileEvenWhenTheNewOpenFails) {
    CFile file;
    ASSERT_FALSE(file.open(dir / "a.txt"));
    EXPECT_EQ(file.fileName(), dir / "a.txt");
    // The failed open has already closed a.txt, so the object is left with no name and no
    // position.
    EXPECT_TRUE(file.open(dir / "missing.txt"));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.fileName(), "");
    EXPECT_EQ(file.tell(), -1);

    ASSERT_FALSE(file.open(dir / "a.txt"));
    ASSERT_FALSE(file.open(dir / "b.txt"));
    EXPECT_EQ(readAll(file, 100), "0123456789");
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(file.fileName(), "");
}

TEST_F(FileTest, FoldersAreNeverOpened) {
    CFile file;
    // Opening a folder fails, and isFileExists likewise reports false for it.
    EXPECT_TRUE(file.open(dir.path()));
    EXPECT_FALSE(isFileExists(dir.path()));
}

TEST_F(FileTest, SeekTellAndSize) {
    CFile file;
    ASSERT_FALSE(file.open(dir / "b.txt"));
    ASSERT_EQ(file.seek(3, 0), 0);
    EXPECT_EQ(file.size(), 10);
    EXPECT_EQ(file.tell(), 3);  // size() does not move the position
    EXPECT_EQ(readAll(file, 2), "34");
    // Origin 2 counts from the end: 10 - 2 = 8, so a 5-byte read returns only "89". A negative
    // absolute position and the unknown origin 7 are refused.
    EXPECT_EQ(file.seek(-2, 2), 0);
    EXPECT_EQ(readAll(file, 5), "89");
    EXPECT_NE(file.seek(-1, 0), 0);
    EXPECT_NE(file.seek(0, 7), 0);

    // Past the end from the current position: the C library allows it; reads give nothing.
    ASSERT_EQ(file.seek(2, 0), 0);
    // 2 + 100 = 102; the C library allows this even though the file has only 10 bytes.
    EXPECT_EQ(file.seek(100, 1), 0);
    EXPECT_EQ(file.tell(), 102);
    EXPECT_EQ(readAll(file, 4), "");
    EXPECT_EQ(file.size(), 10);
    EXPECT_EQ(file.tell(), 102);
}

TEST_F(FileTest, FilesOver32BitsHaveNoSizeAndNoFarPositions) {
    const std::string big = dir / "big.bin";
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // 2^31 bytes is one more than INT32_MAX, the smallest size that cannot be reported.
    const int truncated = ::ftruncate(fd, off_t{1} << 31);  // sparse: takes no disk space
    ::close(fd);
    if (truncated != 0) GTEST_SKIP() << "no sparse files here";

    CFile file;
    ASSERT_FALSE(file.open(big));
    EXPECT_EQ(file.size(), -1);
    // Seeking to one byte before the end lands on 2^31 - 1, which is still representable.
    ASSERT_EQ(file.seek(-1, 2), 0);
    EXPECT_EQ(file.tell(), INT32_MAX);
    EXPECT_NE(file.seek(1, 1), 0);  // would pass 2^31-1
    EXPECT_EQ(file.tell(), INT32_MAX);
}

TEST_F(FileTest, ShiftJisNamesOpenThroughTheirUtf8Spelling) {
    writeFile(dir /
                  "\xE8\xA1\xA8"
                  "/x.txt",
              "sjis");  // 表/x.txt
    CFile file;
    // With Shift_JIS set, open reads the name as Shift_JIS, splits at whole-character backslashes
    // and converts it, reaching the file created under its UTF-8 spelling.
    file.setEncoding(kCharsetShiftJis);
    ASSERT_FALSE(file.open(dir.path() + "\\\x95\x5C\\x.txt"));
    EXPECT_EQ(readAll(file, 10), "sjis");
}

TEST_F(FileTest, CloneMakesTheSameClassAndCanTakeOverTheStream) {
    CVelmiraPackFile file;
    file.setEncoding(kCharsetEucJp);
    ASSERT_FALSE(file.open(dir / "b.txt"));
    ASSERT_EQ(file.seek(4, 0), 0);

    // clone(false) makes a closed object of the same derived class.
    const std::shared_ptr<CFile> empty = file.clone(false);
    EXPECT_NE(dynamic_cast<CVelmiraPackFile*>(empty.get()), nullptr);
    EXPECT_FALSE(empty->isOpen());

    // clone(true) moves the stream with its encoding, name and position, so reading from offset 4
    // gives "456".
    const std::shared_ptr<CFile> taken = file.clone(true);
    EXPECT_NE(dynamic_cast<CVelmiraPackFile*>(taken.get()), nullptr);
    EXPECT_EQ(taken->encoding(), kCharsetEucJp);
    EXPECT_EQ(taken->fileName(), backslashed(dir / "b.txt"));
    EXPECT_EQ(readAll(*taken, 3), "456");
    EXPECT_EQ(taken->size(), 10);
    // The stream has one owner, so it is closed exactly once.
    EXPECT_FALSE(file.isOpen());

    const std::shared_ptr<CFile> plain = CFile().clone(false);
    EXPECT_EQ(dynamic_cast<CPackFile*>(plain.get()), nullptr);
}

TEST_F(FileTest, PackFileNormalisesSlashesAndDescribesPlainFiles) {
    CPackFile file;
    ASSERT_FALSE(file.open(dir / "b.txt"));
    EXPECT_EQ(file.fileName(), backslashed(dir / "b.txt"));
    EXPECT_EQ(file.archiveName(), "");
    // A plain file is described as one entry covering the whole file, and close clears that entry.
    EXPECT_EQ(file.currentEntry().dataOffset, 0);
    EXPECT_EQ(file.currentEntry().dataSize, 10);
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(file.currentEntry().dataSize, 0);
    EXPECT_TRUE(file.open(dir / "missing"));
}

TEST_F(FileTest, FactoriesHandOutClosedObjectsOfTheirClass) {
    CFileFactory plain;
    CVelmiraPackFileFactory pack;
    const std::shared_ptr<CFile> a = plain.create();
    const std::shared_ptr<CFile> b = pack.create();
    EXPECT_EQ(dynamic_cast<CPackFile*>(a.get()), nullptr);
    EXPECT_NE(dynamic_cast<CVelmiraPackFile*>(b.get()), nullptr);
    EXPECT_FALSE(a->isOpen());
    EXPECT_FALSE(b->isOpen());
    // The pack factory gives new objects the charset of the running process.
    EXPECT_EQ(b->encoding(), processCharset());
}

TEST_F(FileTest, WholeFileReadsAndExistence) {
    writeFile(dir / "empty.txt", "");
    EXPECT_EQ(readWholeFile(dir / "b.txt"), "0123456789");
    // An empty file gives an empty string, and only a missing one gives nullopt.
    EXPECT_EQ(readWholeFile(dir / "empty.txt"), "");
    EXPECT_EQ(readWholeFile(dir / "missing.txt"), std::nullopt);
    EXPECT_TRUE(isFileExists(dir / "a.txt"));
    EXPECT_FALSE(isFileExists(dir / "missing.txt"));
}

}  // namespace
}  // namespace velmira
