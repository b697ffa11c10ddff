/*
 * Tests the var tag's string commands: length, find, substr, explode, implode, the URL, Base64 and
 * character-reference conversions, HMAC-SHA1 and encoding conversion. Cases switch the process
 * charset between UTF-8 and Shift_JIS. They check that character modes step over whole multibyte
 * characters while byte modes do not, and that a Shift_JIS trail byte equal to a backslash or an
 * ASCII letter is never read on its own. Results are read back through the fixture's text, number
 * and has helpers, and error texts through the recording log.
 */
#include <string>
#include <vector>

#include "engine/var_string_functions.h"
#include "engine/var_tag_fixture.h"

namespace velmira::test {
namespace {

// Compared verbatim with the logged messages: kNegative for a negative position or length,
// kTooLong when position plus length exceeds the source's byte length, in either mode.
constexpr const char* kNegative =
    "positionパラメータまたはlengthパラメータに負の値が設定されています。";
constexpr const char* kTooLong =
    "positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。";

// Shift_JIS: あいう, and 表 whose trail byte is a backslash.
constexpr const char* kSjisAiu = "\x82\xa0\x82\xa2\x82\xa4";
constexpr const char* kSjisHyo = "\x95\x5c";

// Mode 0 or an absent mode counts bytes, so あいう is 9. Mode 1 counts characters, and any other mode
// stores nothing. In the Shift_JIS case, 表, a and a lone lead byte 0x82 count as three, so a
// cut-off last character counts once in both charsets.
TEST_F(VarTagTest, LengthCountsBytesOrCharacters) {
    struct Case {
        int charset;
        std::string source;
        const char* mode;  // nullptr: absent
        int expected;      // -1: nothing stored
    } cases[] = {
        {kCharsetUtf8, "あいう", nullptr, 9},
        {kCharsetUtf8, "あいう", "0", 9},
        {kCharsetUtf8, "あいう", "1", 3},
        {kCharsetUtf8, "aあ\xe3", "1", 3},  // a truncated last character counts once
        {kCharsetShiftJis, kSjisAiu, "1", 3},
        {kCharsetShiftJis, std::string(kSjisHyo) + "a\x82", "1", 3},
        {kCharsetUtf8, "abc", "2", -1},
    };
    for (const Case& c : cases) {
        setProcessCharset(c.charset);
        // Erased before each case, so the has check for the unknown mode cannot see a value left
        // by an earlier case.
        vars.erase("n");
        CScriptBlock tag("var");
        tag.setAttribute("name", "n");
        tag.setAttribute("system", "length");
        tag.setAttribute("source", c.source);
        if (c.mode) tag.setAttribute("mode", c.mode);
        var.execute(tag);
        if (c.expected < 0) {
            EXPECT_FALSE(has("n")) << c.source;
        } else {
            EXPECT_EQ(number("n"), c.expected) << c.source << " mode " << (c.mode ? c.mode : "-");
        }
    }
}

// find returns the first byte offset or -1. An empty search string matches at 0, and あ after い is
// found at byte 3 because い takes three UTF-8 bytes.
TEST_F(VarTagTest, FindIsAPlainByteSearch) {
    run({{"name", "a"}, {"system", "find"}, {"source", "abcabc"}, {"string", "ca"}});
    run({{"name", "b"}, {"system", "find"}, {"source", "abc"}, {"string", "x"}});
    run({{"name", "c"}, {"system", "find"}, {"source", "abc"}, {"string", ""}});
    run({{"name", "d"}, {"system", "find"}, {"source", "いあ"}, {"string", "あ"}});
    EXPECT_EQ(number("a"), 2);
    EXPECT_EQ(number("b"), -1);
    EXPECT_EQ(number("c"), 0);
    EXPECT_EQ(number("d"), 3);
}

TEST_F(VarTagTest, SubstrTakesBytesOrCharactersAndChecksTheRangeInBytes) {
    // The range check works on byte counts even in mode 1. For example, あいう with 2+5 is 7 of 9
    // bytes, so it passes and returns the remaining う. 2147483647+2147483647 would overflow a
    // 32-bit sum, and the expected kTooLong shows it is compared without wrapping.
    struct Case {
        int charset;
        std::string source;
        const char* position;
        const char* length;
        const char* mode;
        std::string expected;
        const char* error;  // nullptr: none
    } cases[] = {
        {kCharsetUtf8, "abcdef", "2", "3", "0", "cde", nullptr},
        {kCharsetUtf8, "abcdef", "0", "6", "0", "abcdef", nullptr},  // the sum equals the length
        {kCharsetUtf8, "abcdef", "1", "6", "0", "", kTooLong},
        {kCharsetUtf8, "abcdef", "-1", "2", "0", "", kNegative},
        {kCharsetUtf8, "abcdef", "1", "-2", "1", "", kNegative},
        {kCharsetUtf8, "abcdef", "2147483647", "2147483647", "0", "", kTooLong},  // no wrap
        {kCharsetUtf8, "あいう", "1", "2", "1", "いう", nullptr},
        {kCharsetUtf8, "あいう", "3", "3", "1", "", nullptr},    // past the last character
        {kCharsetUtf8, "あいう", "2", "5", "1", "う", nullptr},  // runs off the end
        {kCharsetUtf8, "あいう", "2", "3", "0", "\x82\xe3\x81", nullptr},  // may split
        {kCharsetShiftJis, kSjisAiu, "1", "1", "1", "\x82\xa2", nullptr},
        {kCharsetShiftJis, std::string(kSjisHyo) + "ab", "1", "1", "1", "a", nullptr},
    };
    for (const Case& c : cases) {
        setProcessCharset(c.charset);
        // Presetting s and clearing the log lets each error case prove that a rejected range logs
        // exactly one message and leaves the target untouched.
        vars.setString("s", "unchanged");
        log.errors.clear();
        run({{"name", "s"},
             {"system", "substr"},
             {"source", c.source},
             {"position", c.position},
             {"length", c.length},
             {"mode", c.mode}});
        // Labels failures with the case's inputs; every case supplies all three numeric
        // attributes, so none of them is null here.
        const std::string where = c.source + " " + c.position + "+" + c.length + " mode " + c.mode;
        if (c.error) {
            EXPECT_EQ(log.errors, std::vector<std::string>{c.error}) << where;
            EXPECT_EQ(text("s"), "unchanged") << where;
        } else {
            EXPECT_TRUE(log.errors.empty()) << where;
            EXPECT_EQ(text("s"), c.expected) << where;
        }
    }
}

// The default delimiter is a comma and the default escape a backslash. An escaped delimiter stays
// in its piece, a doubled escape yields one backslash, and an escaped line feed or a trailing lone
// escape vanishes. An empty escape turns escaping off, and an empty source still gives one empty
// piece.
TEST_F(VarTagTest, ExplodeSplitsAtWholeCharactersWithEscapes) {
    struct Case {
        int charset;
        std::string source;
        const char* delimiter;  // nullptr: absent
        const char* escape;
        std::vector<std::string> pieces;
    } cases[] = {
        {kCharsetUtf8, "", nullptr, nullptr, {""}},
        {kCharsetUtf8, "a,b,", nullptr, nullptr, {"a", "b", ""}},
        {kCharsetUtf8, "a\\,b", nullptr, nullptr, {"a,b"}},
        {kCharsetUtf8, "a\\\\,b", nullptr, nullptr, {"a\\", "b"}},
        {kCharsetUtf8, "a\\\nb\\", nullptr, nullptr, {"ab"}},  // escaped LF and a trailing escape
        {kCharsetUtf8, "a::b:c", "::", nullptr, {"a", "b:c"}},
        {kCharsetUtf8, "a,b", "", nullptr, {"a,b"}},  // an empty delimiter matches nowhere
        {kCharsetUtf8, "a,b|,c", nullptr, "|", {"a", "b,c"}},
        {kCharsetUtf8, "a\\b", nullptr, "", {"a\\b"}},
        {kCharsetUtf8, "あ、い", "、", nullptr, {"あ", "い"}},
        {kCharsetShiftJis,
         std::string(kSjisHyo) + "," + kSjisHyo,
         nullptr,
         nullptr,
         {kSjisHyo, kSjisHyo}},  // the trail byte 0x5C is no escape
    };
    for (const Case& c : cases) {
        setProcessCharset(c.charset);
        vars.erase("e");
        CScriptBlock tag("var");
        tag.setAttribute("name", "e");
        tag.setAttribute("system", "explode");
        tag.setAttribute("source", c.source);
        if (c.delimiter) tag.setAttribute("delimiter", c.delimiter);
        if (c.escape) tag.setAttribute("escape", c.escape);
        var.execute(tag);
        std::vector<std::string> got;
        // Pieces are stored as e.0, e.1 and so on, with their count in e.size, so the loop
        // rebuilds the vector from those dotted names.
        for (std::int32_t i = 0; i < number("e.size"); ++i)
            got.push_back(text("e." + std::to_string(i)));
        EXPECT_EQ(got, c.pieces) << c.source;
    }
    // Without a source attribute, explode stores nothing, not even a size.
    run({{"name", "none"}, {"system", "explode"}});
    EXPECT_FALSE(has("none.size"));
}

// implode reads source's .size and its numbered elements and joins them with a comma unless a
// delimiter is given, even an empty one. An array reset to size 0 yields a stored empty string.
TEST_F(VarTagTest, ImplodeJoinsTheElements) {
    run({{"name", "a"}, {"system", "explode"}, {"source", "x,y,z"}});
    run({{"name", "j1"}, {"system", "implode"}, {"source", "a"}});
    run({{"name", "j2"}, {"system", "implode"}, {"source", "a"}, {"delimiter", ""}});
    run({{"name", "j3"}, {"system", "implode"}, {"source", "a"}, {"delimiter", "、"}});
    run({{"name", "b"}, {"system", "array"}});
    run({{"name", "j4"}, {"system", "implode"}, {"source", "b"}});
    // c.size is set directly to -5 with no elements behind it; the join must come out empty.
    vars.setInt("c.size", -5);
    run({{"name", "j5"}, {"system", "implode"}, {"source", "c"}});
    EXPECT_EQ(text("j1"), "x,y,z");
    EXPECT_EQ(text("j2"), "xyz");
    EXPECT_EQ(text("j3"), "x、y、z");
    EXPECT_TRUE(has("j4"));
    EXPECT_EQ(text("j4"), "");
    EXPECT_EQ(text("j5"), "");
}

struct Conversion {
    const char* system;
    std::string source;
    std::string expected;
};

TEST_F(VarTagTest, ByteConversions) {
    // url_encode keeps ASCII letters, digits and -._~ and writes every other byte, including each
    // byte of a UTF-8 character, as upper-case %XX. url_decode reads + as a space and accepts hex
    // in either case. base64_encode pads 1- and 2-byte tails with = ("M" gives TQ==), and the
    // 3-byte input is built with an explicit length so its NUL is kept.
    const Conversion cases[] = {
        {"url_encode", " ", "%20"},
        {"url_encode", "aZ09-._~", "aZ09-._~"},
        {"url_encode", "あ+/", "%E3%81%82%2B%2F"},
        {"url_decode", "a+b", "a b"},
        {"url_decode", "%e3%81%82%41", "あA"},
        {"url_decode", "%4G!", "\x04!"},  // hexadecimal reading stops at the G
        {"url_decode", "100%", "100%"},   // a cut-off escape stays as written
        {"url_decode", "%4", "%4"},
        {"url_decode", "a%zzb%00c", "abc"},  // fragments that decode to NUL are dropped
        {"base64_encode", "", ""},
        {"base64_encode", "M", "TQ=="},
        {"base64_encode", "Ma", "TWE="},
        {"base64_encode", "Man", "TWFu"},
        {"base64_encode", std::string("\xff\x00\xfe", 3), "/wD+"},
        {"character_reference_to_utf8", "&#12354;&#x3044;&#X3046;", "あいう"},
        {"character_reference_to_utf8", "A&#66;C&#", "ABC&#"},
        {"character_reference_to_utf8", "&#x1F600;", "\xef\x98\x80"},     // low 16 bits: U+F600
        {"character_reference_to_utf8", "&#xD800;x", "\xef\xbf\xbdx"},    // a lone surrogate
        {"character_reference_to_utf8", "&#233", "é"},                    // cut off before its ';'
        {"character_reference_to_utf8", "a&#;b&#0;c&#x10000;d", "abcd"},  // U+0000 is dropped
        {"character_reference_to_utf8", "a&b#c", "a&b#c"},
    };
    for (const Conversion& c : cases) {
        run({{"name", "r"}, {"system", c.system}, {"source", c.source}});
        EXPECT_EQ(text("r"), c.expected) << c.system << " " << c.source;
    }
}

// The result is the 20-byte HMAC-SHA1 digest in Base64, so it is 28 characters ending in a single
// =.
TEST_F(VarTagTest, HmacSha1Base64) {
    run({{"name", "h"},
         {"system", "hmac_sha1_base64"},
         {"key", "key"},
         {"message", "The quick brown fox jumps over the lazy dog"}});
    EXPECT_EQ(text("h"), "3nybhbi3iqa8ino29wqQcBydtNk=");
    // SHA-1 works on 64-byte blocks, so the 80-byte key takes the hash-the-key-first path.
    run({{"name", "h"},
         {"system", "hmac_sha1_base64"},
         {"key", std::string(80, '\xaa')},  // longer than a block: hashed first
         {"message", "Test Using Larger Than Block-Size Key - Hash Key First"}});
    EXPECT_EQ(text("h"), "qkrl4VJy0A6VcFY3zoo7Ve1AIRI=");
}

// to_sjis and to_utf8 convert between UTF-8 and Shift_JIS. convert_encoding takes named from and
// to encodings, and here the JIS output is fed back in as the source of a JIS-to-EUC step.
TEST_F(VarTagTest, EncodingConversions) {
    const std::string utf8 = "日本語のテキストです。かなとカナと漢字を含みます。";
    const Conversion cases[] = {
        {"to_sjis", "あいう", kSjisAiu},
        {"to_utf8", kSjisAiu, "あいう"},
    };
    for (const Conversion& c : cases) {
        run({{"name", "r"}, {"system", c.system}, {"source", c.source}});
        EXPECT_EQ(text("r"), c.expected) << c.system;
    }
    run({{"name", "j"},
         {"system", "convert_encoding"},
         {"from", "utf8"},
         {"to", "jis"},
         {"source", "あいう"}});
    EXPECT_EQ(text("j"), "\x1b$B$\"$$$&\x1b(B");
    run({{"name", "e"},
         {"system", "convert_encoding"},
         {"from", "jis"},
         {"to", "euc"},
         {"source", text("j")}});
    EXPECT_EQ(text("e"), "\xa4\xa2\xa4\xa4\xa4\xa6");
    // No (or an unknown) `from`: the source encoding is detected.
    run({{"name", "s"}, {"system", "convert_encoding"}, {"to", "sjis"}, {"source", utf8}});
    run({{"name", "u"},
         {"system", "convert_encoding"},
         {"from", "?"},
         {"to", "utf8"},
         {"source", text("s")}});
    // The intermediate must differ from the input, showing a conversion took place, and the round
    // trip through an unknown from must give the original text back.
    EXPECT_NE(text("s"), utf8);
    EXPECT_EQ(text("u"), utf8);
    EXPECT_TRUE(log.errors.empty());
}

// The errors follow a fixed order: a missing to is reported even when source is present, a missing
// source is reported before an unknown to is, and an unrecognised to comes last. UTF8 is rejected
// while utf8 is accepted elsewhere. In every case x is left unset.
TEST_F(VarTagTest, ConvertEncodingArgumentErrors) {
    struct Case {
        Attributes attributes;
        const char* error;
    };
    const Case cases[] = {
        {{{"name", "x"}, {"system", "convert_encoding"}, {"source", "a"}},
         "変換先文字コード(to)の指定がありません。"},
        {{{"name", "x"}, {"system", "convert_encoding"}, {"to", "bogus"}},
         "変換元(source)の指定がありません。"},
        {{{"name", "x"}, {"system", "convert_encoding"}, {"to", "UTF8"}, {"source", "a"}},
         "変換先文字コード(to)の指定が不正です。"},
    };
    for (const Case& c : cases) {
        log.errors.clear();
        run(c.attributes);
        EXPECT_EQ(log.errors, std::vector<std::string>{c.error});
        EXPECT_FALSE(has("x"));
    }
}

}  // namespace
}  // namespace velmira::test
