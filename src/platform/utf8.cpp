/*
 * Checks and repairs UTF-8 byte strings. sequenceLength tells whether a well-formed sequence
 * starts at a position and how long it is. isValidUtf8 walks the string by those lengths and stops
 * at the first ill-formed one. replaceInvalidUtf8 copies the well-formed sequences and writes one
 * '?' for each ill-formed piece, whose length badLength measures. Both public functions apply the
 * same rule, so any string that isValidUtf8 accepts comes back from replaceInvalidUtf8 unchanged.
 */
#include "platform/utf8.h"

#include <cstddef>

namespace velmira {

namespace {

// Length of the well-formed sequence at p[0..n), or 0 when it is ill-formed.
std::size_t sequenceLength(const unsigned char* p, std::size_t n) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    std::size_t len = 0;
    // Only the second byte gets a narrowed range; later bytes just need the 10xxxxxx pattern.
    // Example: E0 80 80 fails because 0x80 < 0xA0.
    unsigned char lo = 0x80;  // range of the first continuation byte
    unsigned char hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;  // overlong
        if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;  // overlong
        if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        // 0x80..0xC1 (continuation bytes and overlong two-byte leads) and 0xF5..0xFF start no
        // sequence.
        return 0;
    }
    // n < len catches a sequence cut off by the end of the input, and it is tested before p[1] is
    // read.
    if (n < len || p[1] < lo || p[1] > hi) return 0;
    for (std::size_t k = 2; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
    }
    return len;
}

// The bytes one '?' stands for at an ill-formed position.
std::size_t badLength(const unsigned char* p, std::size_t n) {
    const unsigned char c = p[0];
    std::size_t want = 1;
    if (c >= 0xC2 && c <= 0xDF) want = 2;
    if (c >= 0xE0 && c <= 0xEF) want = 3;
    if (c >= 0xF0 && c <= 0xF4) want = 4;
    std::size_t len = 1;
    // Takes at most the continuation bytes the lead announced, stopping at the first other byte so
    // that byte starts the next piece. E0 80 80 becomes one '?'; F0 41 gives length 1, so the 'A'
    // is kept after the '?'.
    while (len < want && len < n && (p[len] & 0xC0) == 0x80)
        ++len;
    return len;
}

}  // namespace

bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const std::size_t len = sequenceLength(p + i, n - i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string replaceInvalidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::string out;
    // The output is never longer than the input, since each '?' replaces at least one byte.
    out.reserve(n);
    for (std::size_t i = 0; i < n;) {
        const std::size_t len = sequenceLength(p + i, n - i);
        if (len != 0) {
            out.append(s.data() + i, len);
            i += len;
        } else {
            out += '?';
            i += badLength(p + i, n - i);
        }
    }
    return out;
}

}  // namespace velmira
