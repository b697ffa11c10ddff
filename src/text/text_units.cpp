#include "text/text_units.h"

#include "text/character_code.h"

namespace velmira {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::size_t charLengthAt(std::string_view text, std::size_t pos, int encoding) {
    std::size_t length = 0;
    characterCode(text, pos, encoding, &length);
    return length;
}

// The length of the run of characters from `pos` for which `inRun` holds, the first one
// included whatever it is; the run stops before a character that would take it past the
// unit limit.
template <typename F>
std::size_t runLength(std::string_view text, std::size_t pos, int encoding, F&& inRun) {
    std::size_t end = pos + charLengthAt(text, pos, encoding);
    while (end < text.size()) {
        const std::size_t next = charLengthAt(text, end, encoding);
        if (end + next - pos > kMaxUnitBytes) break;
        if (!inRun(text.substr(end, next))) break;
        end += next;
    }
    return end - pos;
}

}  // namespace

std::vector<CTextUnit> splitTextUnits(std::string_view text, int encoding,
                                      const CCharacterSet& wordParts) {
    std::vector<CTextUnit> units;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t length = charLengthAt(text, pos, encoding);
        if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
            length = 2;
        } else if (text[pos] == '\n') {
            // A line feed stands alone even in a set of word parts.
        } else if (!wordParts.empty()) {
            if (wordParts.contains(text.substr(pos, length))) {
                length = runLength(text, pos, encoding, [&](std::string_view c) {
                    return c != "\n" && wordParts.contains(c);
                });
            }
        } else if (length == 1 && isAsciiLetter(text[pos])) {
            length = runLength(text, pos, encoding, [](std::string_view c) {
                return c.size() == 1 && isAsciiLetter(c[0]);
            });
        }
        units.push_back({pos, length});
        pos += length;
    }
    return units;
}

std::size_t unitPrefixLength(std::string_view text, int encoding) {
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = charLengthAt(text, end, encoding);
        if (end + next > kMaxUnitBytes) break;
        end += next;
    }
    return end;
}

}  // namespace velmira
