#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmira {

// The process-wide aliases of magic paths: a name ":alias\rest" opens the alias's folder
// followed by "\rest". Aliases are compared bytewise and case-sensitively. Safe to use from
// any thread.

// Stores or replaces the folder of `alias`; an empty `folder` removes the alias.
void setMagicPath(std::string_view alias, std::string_view folder);

// The folder of `alias`, or std::nullopt when it has none.
std::optional<std::string> findMagicPath(std::string_view alias);

}  // namespace velmira
