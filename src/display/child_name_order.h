#pragma once

#include <cstdint>
#include <string_view>

namespace velmira {

// The order of the children of a layer set, which is also their drawing order (the first
// child is drawn at the bottom).
//
// A name is integer-like when every byte is a decimal digit, except that the first may be
// '-' (the empty name counts too); its value is its 32-bit strtol value. Integer-like names
// come first, ordered by value, and names with equal values are the same key ("01" and "1").
// All other names follow, compared byte by byte as unsigned bytes, a proper prefix first.
//
// Comparing an integer-like name with any other name bytewise, as a value/bytewise mix would,
// is not a strict weak order ("10" < "1a" < "9" < "10" goes round in a circle), and an ordered
// map built on it can lose or duplicate keys. Keeping the two kinds in two separate blocks
// gives a total order on keys that agrees with the numeric order among numbers and with the
// byte order among the other names.
struct CChildNameLess {
    bool operator()(std::string_view p, std::string_view q) const;
};

bool isIntegerLikeName(std::string_view name);
std::int32_t integerNameValue(std::string_view name);

}  // namespace velmira
