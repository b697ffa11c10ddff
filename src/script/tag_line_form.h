#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmira {

class CScriptBlock;

// A tag as one line of text, the form the `tag` tag runs: the name, then for each attribute
// in ascending byte order of the keys ",key,value", with every ',' of a value (at a character
// boundary of `charset`) written as "\,".
std::string tagLineForm(const CScriptBlock& tag, int charset);
// The reverse: the line split at each ',' that no backslash stands before (a backslash makes
// the next character literal; multi-byte characters are never split).
std::vector<std::string> splitTagLineForm(std::string_view line, int charset);

}  // namespace velmira
