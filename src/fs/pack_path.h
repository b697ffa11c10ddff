#pragma once

#include <string>
#include <string_view>

namespace velmira {

// The process-wide pack path: the root archive chosen at start-up, or the executable's path
// when none was found. It is a system path (UTF-8), never converted to the game's charset.
// Safe to use from any thread. Setting it also makes it the root archive of the archive
// lookup (see CPackFile).
std::string packPath();
void setPackPath(std::string_view path);

}  // namespace velmira
