#pragma once

#include <string>
#include <string_view>

namespace velmira {

// True when `s` is well-formed UTF-8: no stray continuation bytes, no truncated sequences,
// no overlong forms, no UTF-16 surrogates and nothing above U+10FFFF. NUL bytes are allowed.
bool isValidUtf8(std::string_view s);

// `s` with every ill-formed piece replaced by '?': a bad lead byte together with the
// continuation bytes it announced, or a stray continuation byte on its own.
std::string replaceInvalidUtf8(std::string_view s);

}  // namespace velmira
