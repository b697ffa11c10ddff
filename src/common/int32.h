#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmira {

// The engine's number parsing follows the C library of a 32-bit process, where `long` is 32
// bits wide. These functions give those results on any platform.

// strtol with a 32-bit long: leading white space, an optional sign, an optional 0x prefix
// for base 16 (or the prefix rules of base 0), then digits. Out-of-range values clamp to
// INT32_MAX or INT32_MIN. `*end` (when given) is the index just after the last digit used,
// or 0 when no number was read.
std::int32_t strtol32(std::string_view s, std::size_t* end = nullptr, int base = 10);

// strtoul with a 32-bit unsigned long: as strtol32, but out-of-range magnitudes give
// 0xFFFFFFFF and a leading minus negates the result modulo 2^32.
std::uint32_t strtoul32(std::string_view s, std::size_t* end = nullptr, int base = 10);

// atoi of a 32-bit C library: strtol32 in base 10, 0 when the text is not a number.
inline std::int32_t atoi32(std::string_view s) {
    return strtol32(s, nullptr, 10);
}

// Decimal text of a 32-bit integer.
std::string int32ToString(std::int32_t n);

}  // namespace velmira
