#include "script/ini.h"

#include <gtest/gtest.h>

#include "common/charset.h"

namespace velmira {
namespace {

CIni parse(std::string_view text, int mode = kCharsetUtf8) {
    CIni ini;
    ini.charsetMode = mode;
    ini.read(text);
    return ini;
}

TEST(Ini, ReadsKeysValuesAndSections) {
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"[W]\nk=v", "W", "k", "v"},                // last line without a line feed
        {"[W]\na=b=c\n", "W", "a", "b=c"},          // only the first = ends the key
        {"[W]\n  k  =  v  \r\n", "W", "k", "v"},    // trimmed, CR dropped
        {"[W]\nk=\n", "W", "k", ""},                //
        {"k=v\n[W]\n", "", "k", "v"},               // keys before any header
        {"[W]\nabc\nk=v\n", "W", "abc\nk", "v"},    // a line without = runs on
        {"[W]\nk=v ; [x]\n", "W", "k", "v ; [x]"},  // ; and [ are part of a value
        {"[W]\n; k=v\nk=w\n", "W", "k", "w"},       // comment lines
        {"[W]\nk=1\nk=2\n", "W", "k", "2"},         // later value wins
        {"[W]\na\\=b=c\n", "W", "a=b", "c"},        // backslash escapes in keys
        {"[a\\]b]\nk=v\n", "a]b", "k", "v"},        // and in section names
        {"[W]\nlonely", "W", "lonely", ""},         // key without = at the end
        {"[W]\nk=a\\b\n", "W", "k", "a\\b"},        // backslash is plain in values
    };
    for (const auto& c : cases) {
        const CIni ini = parse(c.text);
        EXPECT_EQ(ini.getString(c.section, c.key, "<missing>"), c.value) << c.text;
    }
}

TEST(Ini, RepeatedSectionKeepsOnlyItsLastOccurrence) {
    const CIni ini = parse("[A]\nx=1\n[B]\ny=2\n[A]\nz=3\n");
    EXPECT_EQ(ini.getString("A", "x", "-"), "-");
    EXPECT_EQ(ini.getString("A", "z", "-"), "3");
    EXPECT_EQ(ini.getString("B", "y", "-"), "2");
    EXPECT_EQ(ini.getString("a", "z", "-"), "-");  // names are case-sensitive
}

TEST(Ini, TypedReads) {
    const CIni ini = parse("[W]\nn=42px\ne=\nbad=abc\nt=1\nf=0\nbig=4294967296\n");
    EXPECT_EQ(ini.getInt("W", "n", 7), 42);
    EXPECT_EQ(ini.getInt("W", "e", 7), 0);
    EXPECT_EQ(ini.getInt("W", "bad", 7), 0);
    EXPECT_EQ(ini.getInt("W", "big", 7), 2147483647);
    EXPECT_EQ(ini.getInt("W", "missing", 7), 7);
    EXPECT_TRUE(ini.getBool("W", "t", false));
    EXPECT_FALSE(ini.getBool("W", "f", true));
    EXPECT_TRUE(ini.getBool("X", "t", true));
}

TEST(Ini, MultiByteCharactersAreNeverSyntax) {
    // 0x95 0x5C is one Shift_JIS character whose trail byte is a backslash; 0x83 0x5D one
    // whose trail byte is ].
    const CIni sjis = parse("[\x83\x5D]\nk\x95\x5C=v\x95\x5C\n", kCharsetShiftJis);
    EXPECT_EQ(sjis.getString("\x83\x5D", "k\x95\x5C", "-"), "v\x95\x5C");
}

TEST(Ini, ALineFeedEndsTheLineAfterAnyLeadByte) {
    // Each value ends in a byte that would start a multi-byte character in the mode, right
    // before the CR or LF: the line still ends there and the next key is read.
    struct Case {
        int mode;
        const char* text;
        const char* value;
    } cases[] = {
        {kCharsetUtf8, "[W]\nk=\x8C\xEA\nn=1\n", "\x8C\xEA"},  // Shift_JIS 語 read as UTF-8
        {kCharsetUtf8, "[W]\nk=\xF0\r\nn=1\n", "\xF0"},
        {kCharsetUtf8, "[W]\nk=\xE3\x81\nn=1\n", "\xE3\x81"},  // LF inside a sequence
        {kCharsetShiftJis, "[W]\nk=a\x95\nn=1\n", "a\x95"},
        {kCharsetShiftJis, "[W]\nk=a\x95\r\nn=1\n", "a\x95"},
        {kCharsetEucJp, "[W]\nk=a\xA4\nn=1\n", "a\xA4"},
        {kCharsetEucJp, "[W]\nk=a\x8E\r\nn=1\n", "a\x8E"},
    };
    for (const auto& c : cases) {
        const CIni ini = parse(c.text, c.mode);
        EXPECT_EQ(ini.getString("W", "k", "-"), c.value) << c.text;
        EXPECT_EQ(ini.getInt("W", "n", 0), 1) << c.text;
    }
    // In keys and section names a CR after a lead byte is dropped like any other CR.
    const CIni header = parse("[W\x95\r]\nk\x95\r=v\n", kCharsetShiftJis);
    EXPECT_EQ(header.getString("W\x95", "k\x95", "-"), "v");
}

TEST(Ini, NeverReadsPastTheEnd) {
    // Buffers ending in a lead byte, a lone escape, or an unfinished header.
    for (std::string_view text : {std::string_view("[W]\nk=v\x95"), std::string_view("k\\"),
                                  std::string_view("[W"), std::string_view("\xF8")}) {
        const std::string copy(text);  // exact-size heap buffer for the sanitizer
        const CIni ini = parse(copy, kCharsetShiftJis);
        (void)ini;
    }
    const CIni ini = parse("[W]\nk=v\x95", kCharsetShiftJis);
    EXPECT_EQ(ini.getString("W", "k", "-"), "v\x95");
}

TEST(Ini, StopsAtNul) {
    const CIni ini = parse(std::string_view("[W]\na=1\n\0b=2\n", 14));
    EXPECT_EQ(ini.getString("W", "a", "-"), "1");
    EXPECT_EQ(ini.getString("W", "b", "-"), "-");
}

}  // namespace
}  // namespace velmira
