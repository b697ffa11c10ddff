/*
 * Answers charset questions about byte strings: which byte starts a multi-byte character, how long
 * a character is, and where ASCII bytes sit once trail bytes are skipped. The searches and
 * replaceChar walk the string one character at a time through charLength, so a trail byte equal to
 * the ASCII target is never matched.
 */
#include "common/charset.h"

#include <atomic>

namespace velmira {

namespace {
// Holds the process charset, which is UTF-8 until start-up sets another.
std::atomic<int> gProcessCharset{kCharsetUtf8};

// Counts the set high-order bits: 0xE3 gives 3 and 0x41 gives 0.
int leadingOnes(unsigned char c) {
    int n = 0;
    while (n < 8 && (c & (0x80u >> n)))
        ++n;
    return n;
}
}  // namespace

int processCharset() {
    return gProcessCharset.load(std::memory_order_relaxed);
}
void setProcessCharset(int charset) {
    gProcessCharset.store(charset, std::memory_order_relaxed);
}

bool isLeadByte(unsigned char c, int charset) {
    switch (charset) {
        case kCharsetShiftJis:
            return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        case kCharsetEucJp:
            return (c >= 0xA1 && c <= 0xF4) || c == 0x8E;
        case kCharsetUtf8:
            return leadingOnes(c) >= 2;
        default:
            return false;
    }
}

std::size_t charLength(const char* p, const char* end, int charset) {
    if (p >= end) return 0;
    const auto c = static_cast<unsigned char>(*p);
    std::size_t want = 1;
    if (charset == kCharsetUtf8) {
        const int ones = leadingOnes(c);
        if (ones >= 2) want = static_cast<std::size_t>(ones);
    } else if (isLeadByte(c, charset)) {
        want = 2;
    }
    std::size_t n = 1;
    while (n < want && p + n < end && p[n] != '\0')
        ++n;
    return n;
}

std::size_t findLastChar(std::string_view s, char c, int charset) {
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == c) found = i;
        // In Shift_JIS the pair 0x95 0x5C is stepped over whole because 0x95 is a lead byte, so
        // its 0x5C is never taken for a backslash.
        i += charLength(s, i, charset);
    }
    return found;
}

std::size_t findFirstChar(std::string_view s, char c, int charset, std::size_t from) {
    for (std::size_t i = from; i < s.size();) {
        if (s[i] == c) return i;
        i += charLength(s, i, charset);
    }
    return std::string_view::npos;
}

std::string replaceChar(std::string_view s, char from, char to, int charset) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size();) {
        if (out[i] == from) out[i] = to;
        i += charLength(out, i, charset);
    }
    return out;
}

}  // namespace velmira
