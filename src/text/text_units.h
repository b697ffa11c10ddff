#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "text/character_sets.h"

namespace velmira {

// A unit of text: the bytes a text layer lays out as one block.
struct CTextUnit {
    std::size_t pos = 0;
    std::size_t length = 0;
};

// The most bytes one unit takes. A longer run is cut, always between two characters.
inline constexpr std::size_t kMaxUnitBytes = 1023;

// Splits text in `encoding` into units. Without word parts: every multi-byte character is a
// unit, a run of the ASCII letters A-Z and a-z is one unit (an English word is never broken),
// and any other byte is a unit. With word parts: a run of consecutive characters that are
// all in the set is one unit, and every other character is a unit of its own. In both cases a
// line feed, with a carriage return just before it, is one unit.
std::vector<CTextUnit> splitTextUnits(std::string_view text, int encoding,
                                      const CCharacterSet& wordParts);

// The length of the longest start of `text` that is at most kMaxUnitBytes and ends between two
// characters (the whole text when it is short enough). A unit given whole, such as a ruby base,
// is cut here.
std::size_t unitPrefixLength(std::string_view text, int encoding);

}  // namespace velmira
