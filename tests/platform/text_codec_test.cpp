/*
 * Tests the shared codec returned by textCodec() and the helpers around it. Strict conversion
 * between the Japanese encodings, UTF-16LE and UTF-8 must round-trip byte for byte, and it gives a
 * result that tests false on bad input. The lossy variant puts a '?' in place of each broken
 * character. The file also covers the charset-number helpers, the UTF-8 validity and detection
 * checks, and several threads converting at once.
 */
#include "platform/text_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/utf8.h"

namespace velmira {
namespace {

using namespace std::string_literals;

// A few lines of ordinary Japanese prose, enough for the detector to decide.
const std::string kJapaneseUtf8 =
    "春の朝、駅前の小さな喫茶店で彼女は静かに本を読んでいた。\n"
    "窓の外では桜の花びらが風に舞い、通りを行く人々は足を止めて空を見上げている。\n"
    "「今日は少し遅くなるかもしれない」と彼は言った。\n"
    "机の上には書きかけの手紙と、冷めてしまった紅茶が置かれたままだった。\n"
    "やがて鐘の音が聞こえ、町はいつもの賑やかさを取り戻していく。\n";

// Each case holds the same text in two forms, so a single case can check conversion in both
// directions.
struct SampleCase {
    Encoding encoding;
    std::string bytes;  // "表あA" (and "①" where the encoding has it) in `encoding`
    std::string utf8;
};

// Every case is checked four ways: to UTF-8, back to the original bytes, lossy on valid input
// giving the same text as strict, and empty input giving empty output rather than a failure.
TEST(TextCodecTest, RoundTripsEveryEncoding) {
    // 表 is 0x95 0x5C in Shift_JIS: its trail byte is a backslash. ① exists only in the
    // Windows extensions of CP932 and EUC-JP-MS.
    const std::vector<SampleCase> cases = {
        {Encoding::Cp932,
         "\x95\x5C\x82\xA0"
         "A\x87\x40",
         "表あA①"},
        {Encoding::EucJpMs,
         "\xC9\xBD\xA4\xA2"
         "A\xAD\xA1",
         "表あA①"},
        {Encoding::Iso2022Jp, "\x1B$BI=$\"\x1B(BA", "表あA"},
        {Encoding::Utf16Le, "\x68\x88\x42\x30\x41\x00\x60\x24"s, "表あA①"},
        {Encoding::Utf8, "表あA①", "表あA①"},
    };
    // The same codec object serves every test and every thread.
    auto& codec = textCodec();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.encoding));
        EXPECT_EQ(codec.convert(c.bytes, c.encoding, Encoding::Utf8), c.utf8);
        EXPECT_EQ(codec.convert(c.utf8, Encoding::Utf8, c.encoding), c.bytes);
        EXPECT_EQ(codec.convertLossy(c.bytes, c.encoding, Encoding::Utf8), c.utf8);
        EXPECT_EQ(codec.convert("", c.encoding, Encoding::Utf8), "");
    }
    // Between two non-UTF-8 encodings directly.
    EXPECT_EQ(codec.convert(cases[0].bytes, Encoding::Cp932, Encoding::EucJpMs), cases[1].bytes);
}

// The output is three times the input, 900000 bytes from 300000, so output space sized to the
// input cannot hold it. Converting back must give exactly the original bytes.
TEST(TextCodecTest, ConvertsBuffersOfAnySize) {
    // Half-width katakana triple in size from CP932 to UTF-8, so the output must grow.
    const std::string in(300000, '\xB1');
    std::string expected;
    for (std::size_t i = 0; i < in.size(); ++i)
        expected += "ｱ";
    const auto out = textCodec().convert(in, Encoding::Cp932, Encoding::Utf8);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, expected);
    EXPECT_EQ(textCodec().convert(*out, Encoding::Utf8, Encoding::Cp932), in);
    // The NUL is inside a three-byte string, so the conversion must go by length and not stop at
    // the NUL.
    const std::string nul("a\0b", 3);
    EXPECT_EQ(textCodec().convert(nul, Encoding::Cp932, Encoding::Utf8), nul);
}

// A strict conversion that meets any bad or unmappable character returns a false result, never
// partial text.
TEST(TextCodecTest, InvalidOrUnrepresentableInputFails) {
    auto& codec = textCodec();
    EXPECT_FALSE(codec.convert("A\x81", Encoding::Cp932, Encoding::Utf8));     // ends in a lead
    EXPECT_FALSE(codec.convert("\x85\x40", Encoding::Cp932, Encoding::Utf8));  // unassigned
    EXPECT_FALSE(codec.convert("\xFF", Encoding::Cp932, Encoding::Utf8));
    EXPECT_FALSE(codec.convert("\xC3\x28", Encoding::Utf8, Encoding::Cp932));
    EXPECT_FALSE(codec.convert("\x41", Encoding::Utf16Le, Encoding::Utf8));  // odd length
    EXPECT_FALSE(codec.convert("①", Encoding::Utf8, Encoding::Iso2022Jp));
    // The emoji has no CP932 form, so the conversion fails even though the input is valid UTF-8.
    EXPECT_FALSE(codec.convert("😀", Encoding::Utf8, Encoding::Cp932));
}

// Text after the '?' converts normally. A UTF-8 to UTF-8 conversion is still checked, not copied.
// In the UTF-16LE case, the '?' comes out as the two bytes '?' and 0.
TEST(TextCodecTest, LossyConversionReplacesOnlyTheBrokenCharacter) {
    struct Case {
        std::string in;
        Encoding from;
        Encoding to;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"A\x81", Encoding::Cp932, Encoding::Utf8, "A?"},
        {"\x81 x", Encoding::Cp932, Encoding::Utf8, "? x"},  // space is no trail byte
        {"\x85\x40"
         "B",
         Encoding::Cp932, Encoding::Utf8, "?B"},
        {"a\xE3\x81"
         "b\xFF",
         Encoding::Utf8, Encoding::Utf8, "a?b?"},
        {"x😀y", Encoding::Utf8, Encoding::Cp932, "x?y"},
        {"x\xFF", Encoding::Utf8, Encoding::Utf16Le, "x\0?\0"s},
        // The '?' goes out in the single-byte state between two kanji runs.
        {"表①表", Encoding::Utf8, Encoding::Iso2022Jp, "\x1B$BI=\x1B(B?\x1B$BI=\x1B(B"},
    };
    for (const auto& c : cases) {
        // The trace names a failing case by its expected output.
        SCOPED_TRACE(c.out);
        EXPECT_EQ(textCodec().convertLossy(c.in, c.from, c.to), c.out);
    }
}

// Charset numbers 0, 1 and 2 select CP932, EUC-JP-MS and UTF-8. The helpers convert to and from
// UTF-8 for the selected charset.
TEST(TextCodecTest, CharsetHelpers) {
    EXPECT_EQ(encodingOfCharset(0), Encoding::Cp932);
    EXPECT_EQ(encodingOfCharset(1), Encoding::EucJpMs);
    EXPECT_EQ(encodingOfCharset(2), Encoding::Utf8);

    EXPECT_EQ(charsetToUtf8("\x95\x5C", 0), "表");
    EXPECT_EQ(charsetToUtf8("\xC9\xBD", 1), "表");
    EXPECT_EQ(utf8ToCharset("表", 0), "\x95\x5C");
    EXPECT_EQ(utf8ToCharset("表", 1), "\xC9\xBD");
    // UTF-8 passes through, but only when it is well-formed.
    EXPECT_EQ(charsetToUtf8("表", 2), "表");
    EXPECT_EQ(utf8ToCharset("表", 2), "表");
    // Each ill-formed sequence must fail all three checks, so charset 2 never lets bad bytes
    // through unchanged.
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE8\xA1", "\x80"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(isValidUtf8(bad));
        EXPECT_FALSE(charsetToUtf8(bad, 2));
        EXPECT_FALSE(utf8ToCharset(bad, 2));
    }
    EXPECT_TRUE(isValidUtf8("\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\xEF\xBF\xBF"));
    // Here the two bytes give two '?', while the cut-off sequence in the lossy table gives one.
    // Both results are fixed by these tests.
    EXPECT_EQ(charsetToUtf8Lossy("a\xC0\xAF"
                                 "b",
                                 2),
              "a??b");
    EXPECT_EQ(charsetToUtf8Lossy("a\x81", 0), "a?");
}

// The Shift_JIS copy is made from the same prose, so the only difference the detector sees is the
// encoding. Plain ASCII and empty text do not count as UTF-8.
TEST(TextCodecTest, DetectsUtf8AgainstShiftJis) {
    const auto sjis = textCodec().convert(kJapaneseUtf8, Encoding::Utf8, Encoding::Cp932);
    ASSERT_TRUE(sjis);
    EXPECT_TRUE(looksLikeUtf8(kJapaneseUtf8));
    EXPECT_TRUE(looksLikeUtf8("\xEF\xBB\xBF" + kJapaneseUtf8));
    EXPECT_TRUE(looksLikeUtf8("\xEF\xBB\xBF[WINDOWS]\r\nWIDTH=800\r\n"));  // the mark decides
    EXPECT_FALSE(looksLikeUtf8(*sjis));
    EXPECT_EQ(textCodec().detect(*sjis), "SHIFT_JIS");
    EXPECT_FALSE(looksLikeUtf8("[WINDOWS]\r\nWIDTH=800\r\nHEIGHT=600\r\n"));  // plain ASCII
    EXPECT_FALSE(looksLikeUtf8(""));
}

// ISO-2022-JP input switches states with escape sequences. If threads shared conversion state,
// their outputs would mix, and those outputs are counted here as failures.
TEST(TextCodecTest, ThreadsConvertIndependently) {
    const auto sjis = textCodec().convert(kJapaneseUtf8, Encoding::Utf8, Encoding::Cp932);
    const auto jis = textCodec().convert(kJapaneseUtf8, Encoding::Utf8, Encoding::Iso2022Jp);
    ASSERT_TRUE(sjis && jis);
    // Each thread counts into its own slot, so no two threads write the same counter.
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                if (charsetToUtf8(*sjis, 0) != kJapaneseUtf8) ++failures[t];
                if (textCodec().convert(*jis, Encoding::Iso2022Jp, Encoding::Utf8) != kJapaneseUtf8)
                    ++failures[t];
            }
        });
    }
    // All threads are joined before their counts are read.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace velmira
