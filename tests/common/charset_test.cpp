/*
 * Checks how the charset helpers step over whole multibyte characters in Shift_JIS, EUC-JP and
 * UTF-8, and how searches skip trail bytes that equal an ASCII separator.
 */
#include "common/charset.h"

#include <gtest/gtest.h>

namespace velmira {
namespace {

TEST(CharLength, StepsWholeCharactersInEachCharset) {
    // "表" in Shift_JIS is 0x95 0x5C: its trail byte is a backslash.
    const std::string sjis =
        "a\x95\x5C"
        "b";
    EXPECT_EQ(charLength(sjis, 0, kCharsetShiftJis), 1u);
    EXPECT_EQ(charLength(sjis, 1, kCharsetShiftJis), 2u);
    EXPECT_EQ(charLength(std::string_view("\xA4\xA2"), 0, kCharsetEucJp), 2u);
    // The 0x8E lead byte takes one following byte, so it gives a 2-byte character just as the 0xA4
    // pair does.
    EXPECT_EQ(charLength(std::string_view("\x8E\xB1"), 0, kCharsetEucJp), 2u);
    EXPECT_EQ(charLength(std::string_view("\xE3\x81\x82"), 0, kCharsetUtf8), 3u);
    EXPECT_EQ(charLength(std::string_view("\xF0\x9F\x98\x80"), 0, kCharsetUtf8), 4u);
    EXPECT_EQ(charLength(std::string_view("\x80"), 0, kCharsetUtf8), 1u);
}

TEST(CharLength, NeverStepsPastTheEndOrANul) {
    EXPECT_EQ(charLength(std::string_view("\x95"), 0, kCharsetShiftJis), 1u);
    // A lead byte whose next byte is missing or NUL counts alone, so a step never runs past the
    // end or a terminator; the empty string gives 0.
    EXPECT_EQ(charLength(std::string_view("\x95\0x", 3), 0, kCharsetShiftJis), 1u);
    EXPECT_EQ(charLength(std::string_view("\xFF\x80"), 0, kCharsetUtf8), 2u);
    EXPECT_EQ(charLength(std::string_view("\xF8\x80\0\x80", 4), 0, kCharsetUtf8), 2u);
    EXPECT_EQ(charLength(std::string_view(""), 0, kCharsetUtf8), 0u);
}

TEST(CharSearch, IgnoresTrailBytesThatLookLikeSeparators) {
    const std::string path = "dir\\\x95\x5C.png";  // dir\表.png
    // In Shift_JIS the 0x5C at index 5 is a trail byte, so the last real backslash is at 3;
    // stepping byte by byte in UTF-8 finds index 5.
    EXPECT_EQ(findLastChar(path, '\\', kCharsetShiftJis), 3u);
    EXPECT_EQ(findLastChar(path, '\\', kCharsetUtf8), 5u);
    EXPECT_EQ(replaceChar(path, '\\', '/', kCharsetShiftJis), "dir/\x95\x5C.png");
    EXPECT_EQ(findFirstChar("\x95\x5C\\", '\\', kCharsetShiftJis), 2u);
}

}  // namespace
}  // namespace velmira
