#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

// A set of characters, each entry one whole character in the engine's encoding (its bytes).
// Lookups take string views, so a character can be looked up where it stands in a text.
using CCharacterSet = std::set<std::string, std::less<>>;

// The characters of `text` in `encoding` (0 Shift_JIS, 1 EUC-JP, 2 UTF-8), one string each, in
// order. A lead byte at the very end of the text is a character of its own.
std::vector<std::string> splitCharacters(std::string_view text, int encoding);

// The set of the characters of `text`.
CCharacterSet characterSet(std::string_view text, int encoding);

// Characters that may not start a line: the ASCII ! ? % ) ] } , . : ; and, in Shift_JIS and
// UTF-8, the full-width 、 。 ， ． ・ ： ； ！ ？ 」 』 ） ｝ 〕 ］ 】.
CCharacterSet defaultHeadSet(int encoding);
// Characters that may not end a line: ( [ { and, in Shift_JIS and UTF-8, 「 『 （ ｛ 〔 ［ 【.
CCharacterSet defaultFootSet(int encoding);

}  // namespace velmira
