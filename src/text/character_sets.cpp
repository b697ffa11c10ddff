/*
 * Splits text into whole characters and builds the character sets used for line-breaking rules.
 * splitCharacters walks the text using the byte lengths that characterCode reports. characterSet
 * and the two default sets turn such characters into CCharacterSet entries. The defaults combine
 * ASCII punctuation with an encoding-specific table of full-width characters.
 */
#include "text/character_sets.h"

#include "common/charset.h"
#include "text/character_code.h"

namespace velmira {

namespace {

// The full-width defaults, in the same order in both encodings.
constexpr const char* kHeadShiftJis[] = {
    "\x81\x41", "\x81\x42", "\x81\x43", "\x81\x44", "\x81\x45", "\x81\x46", "\x81\x47", "\x81\x49",
    "\x81\x48", "\x81\x76", "\x81\x78", "\x81\x6A", "\x81\x70", "\x81\x6C", "\x81\x6E", "\x81\x7A",
};
constexpr const char* kHeadUtf8[] = {
    "\xE3\x80\x81", "\xE3\x80\x82", "\xEF\xBC\x8C", "\xEF\xBC\x8E", "\xE3\x83\xBB", "\xEF\xBC\x9A",
    "\xEF\xBC\x9B", "\xEF\xBC\x81", "\xEF\xBC\x9F", "\xE3\x80\x8D", "\xE3\x80\x8F", "\xEF\xBC\x89",
    "\xEF\xBD\x9D", "\xE3\x80\x95", "\xEF\xBC\xBD", "\xE3\x80\x91",
};
constexpr const char* kFootShiftJis[] = {
    "\x81\x75", "\x81\x77", "\x81\x69", "\x81\x6F", "\x81\x6B", "\x81\x6D", "\x81\x79",
};
constexpr const char* kFootUtf8[] = {
    "\xE3\x80\x8C", "\xE3\x80\x8E", "\xEF\xBC\x88", "\xEF\xBD\x9B",
    "\xE3\x80\x94", "\xEF\xBC\xBB", "\xE3\x80\x90",
};

// Builds a default set from one-byte ASCII entries plus the table that matches the encoding. The
// tables are passed as array references, so their sizes come from the template parameters.
template <std::size_t N, std::size_t M>
CCharacterSet defaults(std::string_view ascii, int encoding, const char* const (&shiftJis)[N],
                       const char* const (&utf8)[M]) {
    CCharacterSet set;
    // Each ASCII byte becomes an entry that is a one-character string.
    for (char c : ascii)
        set.emplace(1, c);
    // Only Shift_JIS and UTF-8 get full-width entries; any other encoding gets the ASCII entries
    // alone.
    if (encoding == kCharsetShiftJis) set.insert(std::begin(shiftJis), std::end(shiftJis));
    if (encoding == kCharsetUtf8) set.insert(std::begin(utf8), std::end(utf8));
    return set;
}

}  // namespace

std::vector<std::string> splitCharacters(std::string_view text, int encoding) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    // For any position inside the text, characterCode reports at least one byte, so every pass
    // advances, malformed bytes included.
    while (pos < text.size()) {
        std::size_t length = 0;
        characterCode(text, pos, encoding, &length);
        out.emplace_back(text.substr(pos, length));
        pos += length;
    }
    return out;
}

CCharacterSet characterSet(std::string_view text, int encoding) {
    const std::vector<std::string> characters = splitCharacters(text, encoding);
    return CCharacterSet(characters.begin(), characters.end());
}

CCharacterSet defaultHeadSet(int encoding) {
    return defaults("!?%)]},.:;", encoding, kHeadShiftJis, kHeadUtf8);
}

CCharacterSet defaultFootSet(int encoding) {
    return defaults("([{", encoding, kFootShiftJis, kFootUtf8);
}

}  // namespace velmira
