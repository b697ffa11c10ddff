/*
 * Tests the var tag's file commands file_crc, file_exists and file_update_time against real files
 * written into temporary folders. VarFileTest builds on VarTagTest and, for each test, points both
 * the SaveDataPath dynamic variable and the system save folder at its own `save` directory, then
 * restores the saved values in its destructor. Files in `data` are addressed by full path, while
 * names without a folder resolve under `save`. Each case builds a var tag, executes it through the
 * fixture's CVarTag and reads the stored result back by name, so the save folder must be published
 * before any save-relative lookup runs.
 */
#include <sys/time.h>

#include <ctime>
#include <string>

#include "engine/var_file_functions.h"
#include "engine/var_tag_fixture.h"
#include "fs/game_folders.h"
#include "support/temp_dir.h"
#include "value/dynamic_variables.h"

namespace velmira::test {
namespace {

// A temporary save folder published as SaveDataPath for the test.
class VarFileTest : public VarTagTest {
protected:
    // The initializer list captures all three previous values before the body overwrites them, so
    // the destructor can put back exactly what was there; the game folder is passed through
    // unchanged and only the save folder moves.
    VarFileTest()
        : savedSaveFolder_(CDynamicVariables::instance().getString("SaveDataPath")),
          savedGameFolder_(systemGameFolder()),
          savedSystemSaveFolder_(systemSaveFolder()) {
        CDynamicVariables::instance().set("SaveDataPath", save.path());
        setSystemGameFolders(savedGameFolder_, save.path());
    }
    // Restores the same two places the constructor changed, so a later test sees the original save
    // paths even when this one failed.
    ~VarFileTest() override {
        CDynamicVariables::instance().set("SaveDataPath", savedSaveFolder_);
        setSystemGameFolders(savedGameFolder_, savedSystemSaveFolder_);
    }

    // Sets the last-write time of `path` to a local calendar time.
    static void touch(const std::string& path, int year, int month, int day, int hour, int minute,
                      int second) {
        // Value-initialised so fields that mktime does not read, such as tm_wday, start at zero.
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        // -1 lets mktime decide whether daylight saving applies, so the stamp matches the local
        // wall-clock time given in the arguments.
        local.tm_isdst = -1;
        // utimes takes the access time first and the modification time second; both are set to the
        // same second with zero microseconds.
        const timeval times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
        // In a void helper, ASSERT_EQ returns only from touch, so a failed stamp shows as a fatal
        // failure and the calling test carries on.
        ASSERT_EQ(::utimes(path.c_str(), times), 0);
    }

    TempDir data;
    TempDir save;

private:
    std::string savedSaveFolder_;
    std::string savedGameFolder_;
    std::string savedSystemSaveFolder_;
};

TEST_F(VarFileTest, FileCrcIsZlibsChecksumInHex) {
    writeFile(data / "check.txt", "123456789");
    writeFile(data / "empty.txt", "");
    writeFile(data / "small.txt", "a");  // 0xE8B7BE43
    // Longer than one read chunk.
    std::string big;
    // 6000 repetitions of all 256 byte values give 6000 × 256 = 1,536,000 bytes, so the checksum
    // must be carried across several reads.
    for (int i = 0; i < 6000; ++i)
        for (int b = 0; b < 256; ++b)
            big += static_cast<char>(b);
    writeFile(data / "big.bin", big);
    // zerox "0" acts like an absent zerox, while a caps of "1" or "yes" both give upper case; the
    // empty file prints as 0 with no padding, and a missing file stores an empty string rather
    // than nothing.
    struct Case {
        std::string file;
        const char* zerox;  // nullptr: absent
        const char* caps;
        const char* expected;
    } cases[] = {
        {data / "check.txt", nullptr, nullptr, "cbf43926"},
        {data / "check.txt", "1", "1", "0xCBF43926"},
        {data / "check.txt", "0", "yes", "CBF43926"},
        {data / "empty.txt", "1", nullptr, "0x0"},
        {data / "empty.txt", nullptr, nullptr, "0"},
        {data / "big.bin", nullptr, nullptr, "eff12a68"},
        {data / "missing.txt", "1", "1", ""},
    };
    for (const Case& c : cases) {
        CScriptBlock tag("var");
        tag.setAttribute("name", "c");
        tag.setAttribute("system", "file_crc");
        tag.setAttribute("file", c.file);
        if (c.zerox) tag.setAttribute("zerox", c.zerox);
        if (c.caps) tag.setAttribute("caps", c.caps);
        var.execute(tag);
        // ASSERT ends the test at the first case that stored nothing, which includes the
        // missing-file case.
        ASSERT_TRUE(has("c"));
        EXPECT_EQ(text("c"), c.expected) << c.file;
    }
    // With both flags false, formatCrc32 prints 0xABC in lower case with no leading zeros.
    EXPECT_EQ(formatCrc32(0xABC, false, false), "abc");
}

// file_exist is accepted as well as file_exists. A relative name resolves under the save folder
// only with save "1"; without the flag or with "0" it is not found, and a folder reports 0 even
// with the flag.
TEST_F(VarFileTest, FileExistsLooksInTheSaveFolderOnlyWithTheSaveFlag) {
    writeFile(data / "here.txt", "x");
    writeFile(save / "sub/saved.dat", "x");
    run({{"name", "a"}, {"system", "file_exists"}, {"file", data / "here.txt"}});
    run({{"name", "b"}, {"system", "file_exist"}, {"file", data / "gone.txt"}});
    // The backslash in the name still reaches sub/saved.dat, which was written with a forward
    // slash.
    run({{"name", "c"}, {"system", "file_exists"}, {"file", "sub\\saved.dat"}, {"save", "1"}});
    run({{"name", "d"}, {"system", "file_exists"}, {"file", "sub\\saved.dat"}});
    run({{"name", "e"}, {"system", "file_exists"}, {"file", "sub\\saved.dat"}, {"save", "0"}});
    run({{"name", "f"}, {"system", "file_exists"}, {"file", "sub"}, {"save", "1"}});  // a folder
    EXPECT_EQ(number("a"), 1);
    EXPECT_EQ(number("b"), 0);
    EXPECT_EQ(number("c"), 1);
    EXPECT_EQ(number("d"), 0);
    EXPECT_EQ(number("e"), 0);
    EXPECT_EQ(number("f"), 0);
}

// slot.dat has no folder part, so file_update_time looks it up in the save folder the fixture
// published.
TEST_F(VarFileTest, FileUpdateTimeFormatsTheLocalWriteTime) {
    writeFile(save / "slot.dat", "x");
    touch(save / "slot.dat", 2021, 3, 5, 7, 8, 9);
    // Repeated letters pad: MM, dd, hh and mm give two digits and single letters give none. An
    // absent or empty format falls back to the default layout. In Shift_JIS the format is scanned
    // character by character, so the M after the lead byte is taken with it and only the last M
    // prints the month, 3.
    struct Case {
        int charset;
        const char* format;  // nullptr: absent
        std::string expected;
    } cases[] = {
        {kCharsetUtf8, "yy-M-d", "21-3-5"},
        {kCharsetUtf8, nullptr, "2021/03/05 07:08:09"},
        {kCharsetUtf8, "", "2021/03/05 07:08:09"},
        {kCharsetUtf8, "yyyy年MM月dd日 h時m分s秒", "2021年03月05日 7時8分9秒"},
        {kCharsetUtf8, "hh:mm MM yy yyyy", "07:08 03 yy 2021"},  // yy only when yyyy is absent
        // Shift_JIS ギ is 0x83 0x4D: its trail byte is no 'M'.
        {kCharsetShiftJis, "\x83MM", "\x83M3"},
    };
    for (const Case& c : cases) {
        // The process charset is changed per case; the VarTagTest destructor restores it
        // afterwards.
        setProcessCharset(c.charset);
        CScriptBlock tag("var");
        tag.setAttribute("name", "t");
        tag.setAttribute("system", "file_update_time");
        tag.setAttribute("file", "slot.dat");
        if (c.format) tag.setAttribute("format", c.format);
        var.execute(tag);
        EXPECT_EQ(text("t"), c.expected) << (c.format ? c.format : "(absent)");
    }
    // For a missing file, noexist supplies the stored text; without it the variable is still
    // created and holds an empty string.
    run({{"name", "m1"}, {"system", "file_update_time"}, {"file", "none.dat"}, {"noexist", "-"}});
    run({{"name", "m2"}, {"system", "file_update_time"}, {"file", "none.dat"}});
    EXPECT_EQ(text("m1"), "-");
    EXPECT_TRUE(has("m2"));
    EXPECT_EQ(text("m2"), "");
}

}  // namespace
}  // namespace velmira::test
