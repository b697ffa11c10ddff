/*
 * Tests CFileName, which splits a path into directory, stem and extension with '\\' as the default
 * separator and steps over multi-byte characters whole, so a Shift_JIS trail byte of 0x5C is not
 * taken as a separator. The extension is what follows the last '.', the directory is given with
 * and without its trailing separator, and a leading separator is dropped. Each case row lists the
 * path, its charset and the five expected parts.
 */
#include "fs/file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace velmira {
namespace {

// Each string field holds the expected result of the CFileName accessor of the same name.
struct NameCase {
    std::string path;
    int charset;
    std::string directory;
    std::string directoryWithSeparator;
    std::string stem;
    std::string extension;
    std::string pathWithoutExtension;
};

TEST(FileName, SplitsPaths) {
    // "dir\\.hidden" shows a leading dot still starts an extension, leaving the stem empty, and
    // "\\a.png" shows a leading separator yields no directory.
    const NameCase cases[] = {
        {"a.tar.gz", kCharsetUtf8, "", "", "a.tar", "gz", "a.tar"},
        {"dir\\a.tar.gz", kCharsetUtf8, "dir", "dir\\", "a.tar", "gz", "dir\\a.tar"},
        {"a.png", kCharsetUtf8, "", "", "a", "png", "a"},
        {"d.x\\sub\\noext", kCharsetUtf8, "d.x\\sub", "d.x\\sub\\", "noext", "", "d.x\\sub\\noext"},
        {"dir\\.hidden", kCharsetUtf8, "dir", "dir\\", "", "hidden", "dir\\"},
        {"dir\\", kCharsetUtf8, "dir", "dir\\", "", "", "dir\\"},
        {"\\a.png", kCharsetUtf8, "", "", "a", "png", "a"},
        {"", kCharsetUtf8, "", "", "", "", ""},
        // dir\表.png in Shift_JIS: the trail byte of 表 is 0x5C and must not split.
        {"dir\\\x95\x5C.png", kCharsetShiftJis, "dir", "dir\\", "\x95\x5C", "png", "dir\\\x95\x5C"},
        {"\x95\x5C.png", kCharsetShiftJis, "", "", "\x95\x5C", "png", "\x95\x5C"},
        {"\x95\x5C\\\x95\x5C", kCharsetShiftJis, "\x95\x5C", "\x95\x5C\\", "\x95\x5C", "",
         "\x95\x5C\\\x95\x5C"},
        // The same bytes read as UTF-8 are not a character, so 0x5C is a separator there.
        {"dir\\\x95\x5C.png", kCharsetUtf8, "dir\\\x95", "dir\\\x95\\", "", "png", "dir\\\x95\\"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.path);
        const CFileName name(c.path, c.charset);
        EXPECT_EQ(name.directory(), c.directory);
        EXPECT_EQ(name.directoryWithSeparator(), c.directoryWithSeparator);
        EXPECT_EQ(name.stem(), c.stem);
        EXPECT_EQ(name.extension(), c.extension);
        EXPECT_EQ(name.pathWithoutExtension(), c.pathWithoutExtension);
    }
}

TEST(FileName, SeparatorCanBeChanged) {
    // With the default backslash separator, '/' is part of the name, so there is no directory
    // until setSeparator('/').
    CFileName name("movie/op.ogv", kCharsetUtf8);
    EXPECT_EQ(name.directory(), "");
    name.setSeparator('/');
    EXPECT_EQ(name.directory(), "movie");
    EXPECT_EQ(name.pathWithoutExtension(), "movie/op");
}

}  // namespace
}  // namespace velmira
