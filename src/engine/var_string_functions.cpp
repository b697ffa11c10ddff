/*
 * Implements the byte-string helpers behind the `var` tag. Character-aware steps advance by
 * charLength() for the given charset, so a multi-byte character is never split. Counting, slicing
 * and splitting build on that. The encoders and decoders (character references, percent-encoding,
 * Base64) work on raw bytes and need no charset. HMAC-SHA1 reuses the archive layer's
 * sha1Digest(). The encoding functions map attribute names and the text codec's detector names
 * onto Encoding values.
 */
#include "engine/var_string_functions.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "common/charset.h"
#include "fs/archive_format.h"

namespace velmira {

namespace {

// Returns 0 to 15 for a hexadecimal digit of either case, else -1; callers compare the result with
// their base, so a decimal reference rejects 'a' to 'f'.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Byte offset just after `count` characters from `from`, stopping at the end of `text`.
std::size_t advanceCharacters(std::string_view text, std::size_t from, std::int32_t count,
                              int charset) {
    std::size_t i = from;
    // The loop also ends at the end of the text, so a count past the last character gives
    // text.size() rather than an offset beyond it.
    for (std::int32_t k = 0; k < count && i < text.size(); ++k)
        i += charLength(text, i, charset);
    return i;
}

// Encodes one 16-bit unit as 1 to 3 bytes; for example 0xE9 gives C3 A9 and 0x3042 gives E3 81 82.
void appendUtf8(std::string& out, std::uint16_t unit) {
    if (unit < 0x80) {
        out += static_cast<char>(unit);
    } else if (unit < 0x800) {
        out += static_cast<char>(0xC0 | (unit >> 6));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
        // A lone surrogate has no UTF-8 form: the replacement character stands for it.
        out += "\xEF\xBF\xBD";
    } else {
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
}

// Matches the unreserved characters of RFC 3986, the only bytes urlEncode() leaves as they are.
bool isUrlUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Only ASCII letters are folded, so detector names match in any case while other bytes must be
// equal.
bool equalsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::int32_t characterCount(std::string_view text, int charset) {
    std::int32_t count = 0;
    // Each pass counts one character and then skips its charLength() bytes; the loop ends once the
    // offset reaches or passes the end.
    for (std::size_t i = 0; i < text.size(); i += charLength(text, i, charset))
        ++count;
    return count;
}

std::int32_t findBytes(std::string_view text, std::string_view needle) {
    const std::size_t at = text.find(needle);
    // std::string_view::npos becomes -1, the value the scenario sees for "not found".
    return at == std::string_view::npos ? -1 : static_cast<std::int32_t>(at);
}

SubstringError substring(std::string_view text, std::int32_t position, std::int32_t length,
                         bool byCharacter, int charset, std::string& out) {
    // Negative values are rejected before the length check, so a call with both faults reports
    // kNegative.
    if (position < 0 || length < 0) return SubstringError::kNegative;
    // 64-bit sum: two large 32-bit values must not wrap into an accepted range.
    if (std::int64_t{position} + std::int64_t{length} > static_cast<std::int64_t>(text.size()))
        return SubstringError::kTooLong;
    if (!byCharacter) {
        out.assign(
            text.substr(static_cast<std::size_t>(position), static_cast<std::size_t>(length)));
        return SubstringError::kNone;
    }
    const std::size_t begin = advanceCharacters(text, 0, position, charset);
    // The end is counted from `begin`, so `length` counts the characters after the start, not from
    // the start of the text.
    const std::size_t end = advanceCharacters(text, begin, length, charset);
    out.assign(text.substr(begin, end - begin));
    return SubstringError::kNone;
}

// Example with delimiter "," and escape '\': "a,b\,c" gives "a" and "b,c". Empty text gives one
// empty piece, and a trailing delimiter adds an empty last piece.
std::vector<std::string> explode(std::string_view text, std::string_view delimiter,
                                 std::string_view escapes, int charset) {
    std::vector<std::string> pieces(1);
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = charLength(text, i, charset);
        // Only single-byte characters are tested as escapes, so a byte inside a multi-byte
        // character that equals an escape byte is copied as text.
        if (len == 1 && escapes.find(text[i]) != std::string_view::npos) {
            ++i;
            // An escape at the very end has nothing to protect and is dropped.
            if (i >= text.size()) break;
            if (text[i] == '\n') {
                ++i;
                continue;
            }
            const std::size_t literal = charLength(text, i, charset);
            pieces.back().append(text.substr(i, literal));
            i += literal;
            continue;
        }
        // `i` only lands on character boundaries, so a delimiter is matched only where a character
        // starts.
        if (!delimiter.empty() && text.substr(i, delimiter.size()) == delimiter) {
            pieces.emplace_back();
            i += delimiter.size();
            continue;
        }
        pieces.back().append(text.substr(i, len));
        i += len;
    }
    return pieces;
}

// Example: "&#x41;" reads 0x41 and gives "A", and "&#65;" gives the same; "&#65536;" comes to a
// low 16 bits of 0 and is dropped.
std::string characterReferencesToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // An '&' not followed by '#', or an '&' that is the last byte, is copied as an ordinary
        // byte.
        if (text[i] != '&' || i + 1 >= text.size() || text[i + 1] != '#') {
            out += text[i++];
            continue;
        }
        std::size_t j = i + 2;
        std::uint32_t base = 10;
        if (j < text.size() && (text[j] == 'x' || text[j] == 'X')) {
            base = 16;
            ++j;
        }
        const std::size_t digitsStart = j;
        std::uint32_t value = 0;  // wraps; only the low 16 bits are kept
        for (; j < text.size(); ++j) {
            const int digit = hexDigitValue(text[j]);
            // A digit at or above the base ends the number; in a decimal reference this includes
            // the letters a to f.
            if (digit < 0 || static_cast<std::uint32_t>(digit) >= base) break;
            value = value * base + static_cast<std::uint32_t>(digit);
        }
        // A reference that comes to U+0000 (no digits, or a multiple of 65536) is dropped:
        // a NUL byte would cut the text short wherever it is used.
        const auto unit = static_cast<std::uint16_t>(value & 0xFFFF);
        if (j >= text.size()) {
            // Cut off by the end of the text: a reference that has its digits converts;
            // a bare "&#" or "&#x" stays as written.
            if (j == digitsStart)
                out.append(text.substr(i));
            else if (unit != 0)
                appendUtf8(out, unit);
            break;
        }
        if (unit != 0) appendUtf8(out, unit);
        // The byte after the digits is the terminating ';' of a well-formed reference.
        i = j + 1;
    }
    return out;
}

// Example: a space gives "%20", and the UTF-8 bytes C3 A9 give "%C3%A9"; three bytes per input
// byte is the most the output can need.
std::string urlEncode(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUrlUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

// Example: "a+b%41" gives "a bA"; a literal '+' must be sent as "%2B" to survive.
std::string urlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
            ++i;
        } else if (c != '%') {
            out += c;
            ++i;
        } else if (i + 2 >= text.size()) {
            // Fewer than two characters after '%': the fragment is kept as written.
            out.append(text.substr(i));
            break;
        } else {
            // Read as hexadecimal, stopping at the first byte that is not a digit.
            unsigned value = 0;
            for (std::size_t k = 1; k <= 2; ++k) {
                const int digit = hexDigitValue(text[i + k]);
                if (digit < 0) break;
                value = value * 16 + static_cast<unsigned>(digit);
            }
            // A fragment that decodes to a NUL byte ("%00", or "%zz" with no digits) is
            // dropped: a NUL byte would cut the text short wherever it is used.
            if (value != 0) out += static_cast<char>(value);
            // Each '%' fragment uses three bytes whether or not both of them were digits.
            i += 3;
        }
    }
    return out;
}

// Example: "Ma" gives "TWE=": 0x4D6100 splits into the 6-bit groups 19, 22, 4 and 0, and padding
// replaces the last group.
std::string base64Encode(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Exact output size: every started group of 3 bytes becomes 4 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v =
            (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16) |
            (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8) |
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 2]));
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two leftover bytes are zero-filled on the right; one leftover ends in "==", two end
    // in a single "=".
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Follows HMAC (RFC 2104) with a 64-byte block. A longer key is replaced by its SHA-1 digest, and
// a shorter key is zero-padded because `block` is value-initialised.
std::string hmacSha1Base64(std::string_view message, std::string_view key) {
    constexpr std::size_t kBlock = 64;
    std::array<unsigned char, kBlock> block{};
    if (key.size() > kBlock) {
        const CArchiveKey hashed = sha1Digest(key.data(), key.size());
        std::copy(hashed.begin(), hashed.end(), block.begin());
    } else {
        std::copy(key.begin(), key.end(), block.begin());
    }
    // The inner input is key XOR 0x36 followed by the message. The outer input is key XOR 0x5C
    // followed by the inner digest, and its digest is the MAC.
    std::string inner(kBlock, '\0');
    std::string outer(kBlock, '\0');
    for (std::size_t k = 0; k < kBlock; ++k) {
        inner[k] = static_cast<char>(block[k] ^ 0x36);
        outer[k] = static_cast<char>(block[k] ^ 0x5C);
    }
    inner.append(message);
    const CArchiveKey innerDigest = sha1Digest(inner.data(), inner.size());
    outer.append(reinterpret_cast<const char*>(innerDigest.data()), innerDigest.size());
    const CArchiveKey digest = sha1Digest(outer.data(), outer.size());
    return base64Encode(
        std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

// Names are matched exactly and case-sensitively; any other name, including an empty one, gives
// std::nullopt, and the tag reports that as an invalid `to`.
std::optional<Encoding> encodingFromName(std::string_view name) {
    if (name == "sjis") return Encoding::Cp932;
    if (name == "euc") return Encoding::EucJpMs;
    if (name == "jis") return Encoding::Iso2022Jp;
    if (name == "utf8") return Encoding::Utf8;
    return std::nullopt;
}

Encoding detectEncoding(std::string_view bytes, Encoding fallback) {
    // The detector returns a charset name. The names of the Shift_JIS family all map to Cp932, and
    // any name not listed falls to `fallback`.
    const std::string seen = textCodec().detect(bytes);
    if (equalsAsciiNoCase(seen, "UTF-8")) return Encoding::Utf8;
    if (equalsAsciiNoCase(seen, "SHIFT_JIS") || equalsAsciiNoCase(seen, "CP932") ||
        equalsAsciiNoCase(seen, "WINDOWS-31J"))
        return Encoding::Cp932;
    if (equalsAsciiNoCase(seen, "EUC-JP")) return Encoding::EucJpMs;
    if (equalsAsciiNoCase(seen, "ISO-2022-JP")) return Encoding::Iso2022Jp;
    return fallback;
}

}  // namespace velmira
