/*
 * Parses numbers the way a C library with a 32-bit long does, on any platform. One scanner reads
 * the sign, the base prefix and the digits into a capped 64-bit magnitude, and strtol32 and
 * strtoul32 each clamp that magnitude in their own way.
 */
#include "common/int32.h"

#include <limits>

namespace velmira {

namespace {

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 is at least every allowed base, so any non-digit stops the scan.
    return 99;
}

// Shared scanner: reads the magnitude into a 64-bit accumulator that saturates just above
// the 32-bit unsigned range, so callers can clamp as their C function would.
struct Scan {
    bool negative = false;
    bool any = false;
    std::uint64_t magnitude = 0;
    std::size_t end = 0;
};

Scan scan(std::string_view s, int base) {
    Scan r;
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i]))
        ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        r.negative = s[i] == '-';
        ++i;
    }
    const bool hexPrefix = i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X');
    // The prefix counts only when a hex digit follows it: for "0xg" the scan reads just the 0,
    // giving 0 with end 1.
    if ((base == 0 || base == 16) && hexPrefix && i + 2 < s.size() && digitValue(s[i + 2]) < 16) {
        base = 16;
        i += 2;
    } else if (base == 0) {
        // In base 0, a leading 0 selects octal.
        base = (i < s.size() && s[i] == '0') ? 8 : 10;
    }
    // An unsupported base reads nothing, so the result is 0 with end 0.
    if (base < 2 || base > 36) return r;
    constexpr std::uint64_t kCap = std::uint64_t{1} << 33;
    while (i < s.size()) {
        const int d = digitValue(s[i]);
        if (d >= base) break;
        r.any = true;
        r.magnitude = r.magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // The cap of 2^33 stays above UINT32_MAX, so both callers still see the overflow, and the
        // product before capping stays far inside 64 bits.
        if (r.magnitude > kCap) r.magnitude = kCap;
        ++i;
    }
    if (r.any) r.end = i;
    return r;
}

}  // namespace

std::int32_t strtol32(std::string_view s, std::size_t* end, int base) {
    const Scan r = scan(s, base);
    if (end) *end = r.end;
    if (!r.any) return 0;
    if (r.negative) {
        const std::uint64_t limit = std::uint64_t{1} << 31;
        // A magnitude of exactly 2^31 gives INT32_MIN, matching "-2147483648"; larger magnitudes
        // clamp to it too.
        return r.magnitude >= limit ? std::numeric_limits<std::int32_t>::min()
                                    : -static_cast<std::int32_t>(r.magnitude);
    }
    return r.magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(r.magnitude);
}

std::uint32_t strtoul32(std::string_view s, std::size_t* end, int base) {
    const Scan r = scan(s, base);
    if (end) *end = r.end;
    if (!r.any) return 0;
    if (r.magnitude > std::numeric_limits<std::uint32_t>::max()) return 0xFFFFFFFFu;
    const auto v = static_cast<std::uint32_t>(r.magnitude);
    // For example, "-1" gives 0xFFFFFFFF.
    return r.negative ? 0u - v : v;
}

std::string int32ToString(std::int32_t n) {
    return std::to_string(n);
}

}  // namespace velmira
