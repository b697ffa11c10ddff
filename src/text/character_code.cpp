#include "text/character_code.h"

#include "common/charset.h"

namespace velmira {

namespace {

constexpr std::uint16_t kReplacement = 0xFFFD;

std::uint16_t utf8Code(std::string_view bytes) {
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    if (b0 < 0x80) return b0;
    int expected = 0;
    std::uint32_t value = 0;
    if ((b0 & 0xE0) == 0xC0) {
        expected = 2;
        value = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        expected = 3;
        value = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        expected = 4;
        value = b0 & 0x07;
    } else {
        return kReplacement;
    }
    if (bytes.size() != static_cast<std::size_t>(expected)) return kReplacement;
    for (int i = 1; i < expected; ++i) {
        const auto b = static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80) return kReplacement;
        value = (value << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not characters.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kLeast[expected] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kReplacement;
    if (value > 0xFFFF) return static_cast<std::uint16_t>(0xD800 + ((value - 0x10000) >> 10));
    return static_cast<std::uint16_t>(value);
}

// The length of the UTF-8 character at `pos`: its lead byte and the continuation bytes after
// it, as many as the lead byte asks for. A malformed sequence ends at the first byte that does
// not continue it, so the characters after it are never taken in; a byte that starts no
// sequence (a stray continuation byte, 0xF8 and above) stands alone.
std::size_t utf8Length(std::string_view text, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    std::size_t want = 1;
    if ((b0 & 0xE0) == 0xC0) {
        want = 2;
    } else if ((b0 & 0xF0) == 0xE0) {
        want = 3;
    } else if ((b0 & 0xF8) == 0xF0) {
        want = 4;
    }
    std::size_t n = 1;
    while (n < want && pos + n < text.size() &&
           (static_cast<unsigned char>(text[pos + n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

}  // namespace

std::uint16_t characterCode(std::string_view text, std::size_t pos, int encoding,
                            std::size_t* length) {
    std::size_t n = 0;
    if (pos < text.size())
        n = encoding == kCharsetUtf8 ? utf8Length(text, pos) : charLength(text, pos, encoding);
    // A NUL byte is a character of its own here (charLength stops before one).
    if (n == 0 && pos < text.size()) n = 1;
    if (length) *length = n;
    if (n == 0) return 0;
    const std::string_view bytes = text.substr(pos, n);
    if (encoding == kCharsetUtf8) return utf8Code(bytes);
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (n == 1) return lead;
    return static_cast<std::uint16_t>(lead * 256 + static_cast<unsigned char>(bytes[1]));
}

}  // namespace velmira
