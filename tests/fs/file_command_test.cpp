/*
 * Tests resolveInSaveFolder, which turns a relative name in a given charset into a path under the
 * save folder or refuses it with nullopt, and fileCopy and fileDelete, which use it for their
 * destinations. Backslashes become '/', the name is converted to UTF-8 while the folder is kept
 * byte for byte, and absolute paths, drive letters, '..' segments, empty segments and trailing
 * separators are refused. fileCopy checks the source first, which may be a magic path such as
 * ":data/...", then the destination, and reports a FileCommandError that fileCommandErrorText
 * turns into a message. fileDelete returns nothing and leaves names it refuses, or cannot find,
 * alone.
 */
#include "fs/file_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "fs/magic_paths.h"
#include "fs/save_folder.h"
#include "support/temp_dir.h"

namespace velmira {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(ResolveInSaveFolder, ConfinesPathsToTheFolder) {
    struct Case {
        std::string relative;
        int charset;
        std::optional<std::string> resolved;
    };
    const Case cases[] = {
        {"ok\\file.txt", kCharsetUtf8, "save/ok/file.txt"},
        {"ok/sub/file.txt", kCharsetUtf8, "save/ok/sub/file.txt"},
        {"..x", kCharsetUtf8, "save/..x"},
        {"./x", kCharsetUtf8, "save/./x"},
        // The name is converted to UTF-8 and joined to the folder, which stays as it is.
        // 表 ends in 0x5C, and 表\..\x is the name 表 followed by the folder above it.
        {"\x95\x5C.png", kCharsetShiftJis, "save/表.png"},
        {"\x95\x5C..", kCharsetShiftJis, "save/表.."},
        {"sub\\\x95\x5C", kCharsetShiftJis, "save/sub/表"},
        // Names that are not valid in their charset.
        {"a\x95", kCharsetShiftJis, std::nullopt},
        {"a\xFF", kCharsetUtf8, std::nullopt},
        {"\x95\x5C\\..\\x", kCharsetShiftJis, std::nullopt},
        // Read as UTF-8, the 0x5C of the same bytes is a separator.
        {"a\x95\x5C..", kCharsetUtf8, std::nullopt},
        {"../x", kCharsetUtf8, std::nullopt},
        {"..", kCharsetUtf8, std::nullopt},
        {"a/../../x", kCharsetUtf8, std::nullopt},
        {"a\\..\\b", kCharsetUtf8, std::nullopt},
        {"/etc/passwd", kCharsetUtf8, std::nullopt},
        {"\\x", kCharsetUtf8, std::nullopt},
        {"C:\\x", kCharsetUtf8, std::nullopt},
        {"c:x", kCharsetUtf8, std::nullopt},
        {"", kCharsetUtf8, std::nullopt},
        {"a//b", kCharsetUtf8, std::nullopt},
        {"dir\\", kCharsetUtf8, std::nullopt},
        // A broken lead byte that swallows a '/' still meets a separator in the system.
        {"\x95/..", kCharsetShiftJis, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(resolveInSaveFolder("save", c.relative, c.charset), c.resolved);
    }
    // An empty save folder refuses every name.
    EXPECT_EQ(resolveInSaveFolder("", "x"), std::nullopt);
    // The folder as the system names it, which Shift_JIS cannot hold, is never converted.
    EXPECT_EQ(resolveInSaveFolder("/s/josé〜/", "\x95\x5C.png", kCharsetShiftJis),
              "/s/josé〜/表.png");
}

class FileCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty path means the temporary folder could not be made, so the fixture stops here.
        ASSERT_FALSE(dir.path().empty());
        saveFolder = dir / "save";
        fs::create_directory(saveFolder);
        // 3 MiB plus 17 bytes of varying content, so a short, padded or misordered copy does not
        // compare equal.
        std::string big(3 * 1048576 + 17, '\0');
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 7 + i / 4096);
        writeFile(dir / "data/big.bin", big);
        bigContent = big;
    }
    TempDir dir;
    std::string saveFolder;
    std::string bigContent;
};

TEST_F(FileCommandTest, CopiesIntoTheSaveFolder) {
    ASSERT_EQ(fileCopy(dir / "data/big.bin", "copies/big.bin", saveFolder), FileCommandError::None);
    EXPECT_EQ(readFile(saveFolder + "/copies/big.bin"), bigContent);

    // The alias lets the source be named ":data/big.bin"; the destination already holds "old", so
    // the copy has to overwrite it.
    setMagicPath("data", dir / "data");
    writeFile(saveFolder + "/copies/big.bin", "old");
    EXPECT_EQ(fileCopy(":data/big.bin", "copies\\big.bin", saveFolder), FileCommandError::None);
    // Setting the alias to an empty path removes it, so it does not leak into later tests.
    setMagicPath("data", "");
    EXPECT_EQ(readFile(saveFolder + "/copies/big.bin"), bigContent);
}

TEST_F(FileCommandTest, ReportsMissingSourcesAndRefusedDestinations) {
    const FileCommandError missing = fileCopy(dir / "data/none.bin", "x.bin", saveFolder);
    EXPECT_EQ(missing, FileCommandError::SourceNotFound);
    EXPECT_EQ(fileCommandErrorText(missing), "ファイルが見つかりません。");
    // The source is checked first.
    EXPECT_EQ(fileCopy(dir / "data/none.bin", "../x.bin", saveFolder),
              FileCommandError::SourceNotFound);

    // Every name that leaves the folder, is absolute or is empty gives the same error, and the
    // check below confirms that "../escaped.bin" wrote nothing next to the folder.
    for (const char* dst : {"../escaped.bin", "/tmp/escaped.bin", "a/../../escaped.bin", ""}) {
        SCOPED_TRACE(dst);
        const FileCommandError refused = fileCopy(dir / "data/big.bin", dst, saveFolder);
        EXPECT_EQ(refused, FileCommandError::DestinationNotCreated);
        EXPECT_EQ(fileCommandErrorText(refused), "書き込み先ファイルが作成できません。");
    }
    EXPECT_FALSE(fs::exists(dir / "escaped.bin"));

    // An existing folder with the destination's name cannot be replaced by the copied file.
    fs::create_directory(saveFolder + "/folder");
    EXPECT_EQ(fileCopy(dir / "data/big.bin", "folder", saveFolder),
              FileCommandError::DestinationNotCreated);
    EXPECT_EQ(fileCommandErrorText(FileCommandError::None), "");
}

TEST_F(FileCommandTest, DeletesOnlyInsideTheSaveFolder) {
    writeFile(saveFolder + "/sub/x.dat", "x");
    writeFile(dir / "outside.dat", "o");
    // Backslash names are resolved inside the folder; the escaping name and the missing one are
    // ignored without an error.
    fileDelete("sub\\x.dat", saveFolder);
    fileDelete("../outside.dat", saveFolder);
    fileDelete("missing.dat", saveFolder);
    EXPECT_FALSE(fs::exists(saveFolder + "/sub/x.dat"));
    EXPECT_TRUE(fs::exists(dir / "outside.dat"));
}

}  // namespace
}  // namespace velmira
