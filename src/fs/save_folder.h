#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/charset.h"

namespace velmira {

// The engine path of `relativePath` inside `saveFolder` (saveFolder + "\" + relativePath),
// or std::nullopt when the path could leave the folder or names nothing: an empty path or
// save folder, a leading slash or backslash, a drive letter ("C:"), an empty component, or a
// ".." component. Components are split at whole-character slashes and backslashes of
// `charset`, and also at every '/' byte, which no valid multi-byte character contains.
std::optional<std::string> resolveInSaveFolder(std::string_view saveFolder,
                                               std::string_view relativePath,
                                               int charset = processCharset());

}  // namespace velmira
