/*
 * Adds magic paths to CPackFile. A name starting with ':' has its alias swapped for a folder from
 * findMagicPath and the result goes to the normal open. Any other name goes straight to
 * CPackFile::open.
 */
#include "fs/velmira_pack_file.h"

#include <algorithm>
#include <optional>
#include <string>

#include "common/charset.h"
#include "fs/magic_paths.h"

namespace velmira {

std::shared_ptr<CFile> CVelmiraPackFile::clone(bool copyState) {
    auto copy = std::make_shared<CVelmiraPackFile>();
    if (copyState) moveStateTo(*copy);
    return copy;
}

bool CVelmiraPackFile::open(std::string_view name) {
    // An empty name has no front(), so it is tested first and passed through unchanged.
    if (name.empty() || name.front() != ':') return CPackFile::open(name);

    // A failed magic open still closes what was open, as every open does.
    auto fail = [this] {
        if (isOpen()) close();
        return true;
    };
    const std::string_view afterColon = name.substr(1);
    if (afterColon.empty() || afterColon.front() == '/' || afterColon.front() == '\\') {
        return fail();
    }
    const std::size_t slash = findFirstChar(afterColon, '/', encoding());
    const std::size_t backslash = findFirstChar(afterColon, '\\', encoding());
    // Both searches give npos when there is no separator, and the whole rest becomes the alias.
    // For example, ":bg\\a.png" gives aliasEnd 2 and alias "bg".
    const std::size_t aliasEnd = std::min(slash, backslash);
    const std::string_view alias = afterColon.substr(0, aliasEnd);
    const std::optional<std::string> folder = findMagicPath(alias);
    if (!folder) return fail();
    std::string resolved = *folder;
    // The separator is kept. For folder F, ":bg/a.png" opens F + "/a.png", and ":bg" opens F
    // alone.
    if (aliasEnd != std::string_view::npos) resolved += afterColon.substr(aliasEnd);
    return CPackFile::open(resolved);
}

}  // namespace velmira
