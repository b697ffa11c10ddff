/*
 * Checks a relative name from game data for anything that could leave the save folder or name
 * nothing, and then joins its UTF-8 form onto that folder. The component checks run on the raw
 * bytes in the game's charset before any conversion. toSystemPath is only reached by a name that
 * passed them.
 */
#include "fs/save_folder.h"

#include "platform/system_path.h"

namespace velmira {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAcceptableComponent(std::string_view component) {
    return !component.empty() && component != "..";
}

// True when every component of `path` is acceptable.
bool componentsAreSafe(std::string_view path, int charset) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size();) {
        // charLength moves by whole characters, so a trail byte equal to a slash or backslash
        // inside a multi-byte character is never taken for a separator.
        const std::size_t length = charLength(path, i, charset);
        if (path[i] == '\\' || path[i] == '/') {
            if (!isAcceptableComponent(path.substr(start, i - start))) return false;
            start = i + 1;
        } else if (path.substr(i, length).find('/') != std::string_view::npos) {
            // A malformed character that swallowed a '/': the system still splits there.
            return false;
        }
        // A zero length still moves one byte forward, so the loop cannot stall on a bad byte.
        i += length == 0 ? 1 : length;
    }
    // The last component is checked as well: "a/" leaves an empty final component and fails, and
    // so does "a/..".
    return isAcceptableComponent(path.substr(start));
}

}  // namespace

std::optional<std::string> resolveInSaveFolder(std::string_view saveFolder,
                                               std::string_view relativePath, int charset) {
    if (saveFolder.empty() || relativePath.empty()) return std::nullopt;
    if (relativePath.front() == '/' || relativePath.front() == '\\') return std::nullopt;
    // A drive prefix such as "C:x" or "d:" is refused, so an absolute Windows path never gets past
    // this point.
    if (relativePath.size() >= 2 && isAsciiLetter(relativePath[0]) && relativePath[1] == ':') {
        return std::nullopt;
    }
    if (!componentsAreSafe(relativePath, charset)) return std::nullopt;
    const std::optional<std::string> relative = toSystemPath(relativePath, charset);
    if (!relative) return std::nullopt;
    std::string resolved(saveFolder);
    // saveFolder is not empty here, so back() is valid. A folder that already ends in '/' gets no
    // second slash.
    if (resolved.back() != '/') resolved += '/';
    resolved += *relative;
    return resolved;
}

}  // namespace velmira
