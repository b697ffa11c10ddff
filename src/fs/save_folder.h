#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/charset.h"

namespace velmira {

// The system path (UTF-8, '/' separators) of `relativePath`, a name from game data in
// `charset`, inside `saveFolder`, the save folder as the system names it (see
// systemSaveFolder): saveFolder + "/" + the name converted to UTF-8. std::nullopt when the
// path could leave the folder or names nothing: an empty path or save folder, a leading slash
// or backslash, a drive letter ("C:"), an empty component, or a ".." component; and when the
// name is not valid in `charset`. Components are split at whole-character slashes and
// backslashes of `charset`, and also at every '/' byte, which no valid multi-byte character
// contains. The save folder itself is never converted.
std::optional<std::string> resolveInSaveFolder(std::string_view saveFolder,
                                               std::string_view relativePath,
                                               int charset = processCharset());

}  // namespace velmira
