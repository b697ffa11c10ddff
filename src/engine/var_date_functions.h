#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace velmira {

// The format used when a `var` file time has none.
constexpr std::string_view kDefaultFileTimeFormat = "yyyy/MM/dd hh:mm:ss";

// `format` with the fields of `time` substituted, in this order, at every occurrence that
// begins at a character boundary of `charset`: the year ("yyyy" four digits; only when
// "yyyy" does not occur, "yy" two digits), the month ("MM" zero-padded, else "M"), the day
// ("dd", else "d"), the hour 0-23 ("hh", else "h"), the minute ("mm", else "m") and the
// second ("ss", else "s"). Matching is case-sensitive.
std::string formatDateTime(std::string_view format, const std::tm& time, int charset);

}  // namespace velmira
