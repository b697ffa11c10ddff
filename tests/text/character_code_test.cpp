#include "text/character_code.h"

#include <gtest/gtest.h>

#include <string>

namespace velmira {
namespace {

TEST(CharacterCode, CodesAndLengthsInEachEncoding) {
    struct Case {
        std::string text;
        int encoding;
        std::uint16_t code;
        std::size_t length;
    };
    const Case cases[] = {
        {"A", 0, 0x41, 1},
        {"\x82\xA0", 0, 0x82A0, 2},          // あ in Shift_JIS
        {"\xB1", 0, 0xB1, 1},                // a half-width katakana is one byte
        {"\x81\x40", 0, 0x8140, 2},          // the full-width space
        {"\x82", 0, 0x82, 1},                // a lead byte at the very end stands alone
        {"\xA4\xA2", 1, 0xA4A2, 2},          // あ in EUC-JP
        {"\xE3\x81\x82", 2, 0x3042, 3},      // あ in UTF-8
        {"\xC3\xA9", 2, 0xE9, 2},            // é
        {"\xF0\x9F\x98\x80", 2, 0xD83D, 4},  // beyond U+FFFF: the high surrogate
        {"\xE3\x81", 2, 0xFFFD, 2},          // cut short at the end of the text
        {"\xC0\x80", 2, 0xFFFD, 2},          // an overlong NUL
        {"\x80", 2, 0xFFFD, 1},              // a stray continuation byte
        // A malformed sequence never takes in the character after it.
        {"\xE3z", 2, 0xFFFD, 1},
        {"\xE3\x81z", 2, 0xFFFD, 2},
        {"\xFF\x80", 2, 0xFFFD, 1},
        {std::string(1, '\0'), 2, 0, 1},  // a NUL byte is a character of its own
    };
    for (const Case& c : cases) {
        std::size_t length = 99;
        EXPECT_EQ(characterCode(c.text, 0, c.encoding, &length), c.code) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
    std::size_t length = 99;
    EXPECT_EQ(characterCode("ab", 2, 2, &length), 0);
    EXPECT_EQ(length, 0u);
}

}  // namespace
}  // namespace velmira
