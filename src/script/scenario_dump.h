#pragma once

#include <string>
#include <string_view>

#include "script/scenario.h"

namespace velmira {

// A readable listing of a scenario, in UTF-8: one line per block (index, line, and the tag
// written as [name key="value" ...]), then the labels ordered by index and name. The hidden
// jump tag and index attribute show as <goto> and <index>; in names and values a backslash,
// a double quote and control bytes are written as escapes (\\, \", \n, \r, \t, \xNN).
// Text is converted from `charset`.
std::string dumpScenario(const CScenario& scenario, int charset);

// `text` in `charset` as UTF-8 with the escapes above (hidden names shown readably).
std::string readableText(std::string_view text, int charset);

}  // namespace velmira
