/*
 * Tests the splitting of text into layout units and the default line-breaking character sets.
 * splitTextUnits returns positions and lengths into the given text, and the units helper turns
 * them into substrings so cases compare readable pieces. Encodings 0, 1 and 2 are used as
 * Shift_JIS, EUC-JP and UTF-8, as the byte cases show. unitPrefixLength, splitCharacters and
 * characterSet are checked against the same byte rules.
 */
#include "text/text_units.h"

#include <gtest/gtest.h>

#include "platform/text_codec.h"

#include <string>
#include <vector>

namespace velmira {
namespace {

// The units must lie within the text, since each is cut out by its pos and length.
std::vector<std::string> units(std::string_view text, int encoding,
                               const CCharacterSet& wordParts = {}) {
    std::vector<std::string> out;
    for (const CTextUnit& u : splitTextUnits(text, encoding, wordParts))
        out.emplace_back(text.substr(u.pos, u.length));
    return out;
}

TEST(TextUnits, SplitsCharactersWordsAndOtherBytes) {
    struct Case {
        std::string text;
        int encoding;
        CCharacterSet wordParts;
        std::vector<std::string> expected;
    };
    // With no word parts, letters run together while digits, punctuation and spaces stand alone
    // ("Hi2u" gives Hi, 2, u). CR LF is one unit, but LF CR is two. One-byte Shift_JIS kana are
    // separate units.
    const Case cases[] = {
        {"Hello, world!", 2, {}, {"Hello", ",", " ", "world", "!"}},
        {"あいHi2u", 2, {}, {"あ", "い", "Hi", "2", "u"}},
        {"x\r\ny\n\r", 2, {}, {"x", "\r\n", "y", "\n", "\r"}},
        // Shift_JIS: a two-byte character, one-byte kana, and a lead byte at the very end.
        {"\x82\xA0\xB1\xB2"
         "Ab\x82",
         0,
         {},
         {"\x82\xA0", "\xB1", "\xB2", "Ab", "\x82"}},
        {"\xA4\xA2z", 1, {}, {"\xA4\xA2", "z"}},
        // With word parts only runs of the set hold together; letters are single.
        {"あいうあ", 2, {"あ", "い"}, {"あい", "う", "あ"}},
        {"abc", 2, {"a", "b"}, {"ab", "c"}},
        {"ab\nab", 2, {"a", "b", "\n"}, {"ab", "\n", "ab"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(units(c.text, c.encoding, c.wordParts), c.expected) << c.text;
}

// Runs are capped at 1023 bytes: 1500 letters split into 1023 and 477. 600 two-byte characters
// make 1200 bytes, so the cut falls back to 1022 (511 characters), leaving 178.
TEST(TextUnits, LongRunsAreCutBetweenCharacters) {
    const std::string letters(1500, 'a');
    const std::vector<std::string> words = units(letters, 2);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].size(), 1023u);
    EXPECT_EQ(words[1].size(), 477u);

    // Two-byte characters: 1023 bytes would end inside the 512th character.
    std::string kana;
    for (int i = 0; i < 600; ++i)
        kana += "\x82\xA0";
    const std::vector<std::string> runs = units(kana, 0, {"\x82\xA0"});
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].size(), 1022u);
    EXPECT_EQ(runs[1].size(), 178u);

    std::string accents;
    for (int i = 0; i < 600; ++i)
        accents += "é";
    // Each é is two bytes in UTF-8, so an even run length shows that no character was split.
    for (const std::string& run : units(accents, 2, {"é"}))
        EXPECT_EQ(run.size() % 2, 0u);

    // A unit given whole is cut the same way; a lead byte at the very end is a character.
    EXPECT_EQ(unitPrefixLength(kana, 0), 1022u);
    EXPECT_EQ(unitPrefixLength(accents, 2), 1022u);
    EXPECT_EQ(unitPrefixLength(letters, 2), 1023u);
    // In Shift_JIS, 0x82 at the end counts as a whole character, so all 3 bytes are kept.
    EXPECT_EQ(unitPrefixLength("ab\x82", 0), 3u);
    EXPECT_EQ(unitPrefixLength("", 2), 0u);
}

// ASCII '?' is in every head set and '(' in every foot set. The sizes pin down each encoding's
// lists.
TEST(CharacterSets, DefaultsFollowTheEncoding) {
    for (int encoding : {0, 1, 2}) {
        EXPECT_TRUE(defaultHeadSet(encoding).contains("?"));
        EXPECT_TRUE(defaultFootSet(encoding).contains("("));
        EXPECT_FALSE(defaultHeadSet(encoding).contains("("));
    }
    EXPECT_TRUE(defaultHeadSet(2).contains("。"));
    EXPECT_TRUE(defaultHeadSet(2).contains("】"));
    EXPECT_TRUE(defaultFootSet(2).contains("「"));
    EXPECT_TRUE(defaultHeadSet(0).contains("\x81\x42"));  // 。
    EXPECT_TRUE(defaultFootSet(0).contains("\x81\x75"));  // 「
    EXPECT_EQ(defaultHeadSet(1).size(), 10u);
    EXPECT_EQ(defaultFootSet(1).size(), 3u);
    EXPECT_EQ(defaultHeadSet(2).size(), 26u);
    EXPECT_EQ(defaultFootSet(0).size(), 10u);

    // The Shift_JIS defaults are the UTF-8 ones converted.
    for (const auto& defaults : {defaultHeadSet, defaultFootSet}) {
        CCharacterSet converted;
        for (const std::string& c : defaults(2))
            converted.insert(*utf8ToCharset(c, 0));
        EXPECT_EQ(defaults(0), converted);
    }

    EXPECT_EQ(splitCharacters("a「b", 2), (std::vector<std::string>{"a", "「", "b"}));
    // characterSet drops the repeated 'a', so "abca" yields 3 members.
    EXPECT_EQ(characterSet("abca", 2).size(), 3u);
}

}  // namespace
}  // namespace velmira
