#pragma once

#include <string>

namespace velmira {

class CScriptBlock;

// A tag as one line of text, the form the `tag` tag runs: the name, then for each attribute
// in ascending byte order of the keys ",key,value", with every ',' of a value (at a character
// boundary of `charset`) written as "\,".
std::string tagLineForm(const CScriptBlock& tag, int charset);

}  // namespace velmira
