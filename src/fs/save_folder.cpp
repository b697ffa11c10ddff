#include "fs/save_folder.h"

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
        const std::size_t length = charLength(path, i, charset);
        if (path[i] == '\\' || path[i] == '/') {
            if (!isAcceptableComponent(path.substr(start, i - start))) return false;
            start = i + 1;
        } else if (path.substr(i, length).find('/') != std::string_view::npos) {
            // A malformed character that swallowed a '/': the system still splits there.
            return false;
        }
        i += length == 0 ? 1 : length;
    }
    return isAcceptableComponent(path.substr(start));
}

// True when a character starts exactly at `offset` of `text`.
bool startsCharacterAt(std::string_view text, std::size_t offset, int charset) {
    std::size_t i = 0;
    while (i < offset) {
        const std::size_t length = charLength(text, i, charset);
        i += length == 0 ? 1 : length;
    }
    return i == offset;
}

}  // namespace

std::optional<std::string> resolveInSaveFolder(std::string_view saveFolder,
                                               std::string_view relativePath, int charset) {
    if (saveFolder.empty() || relativePath.empty()) return std::nullopt;
    if (relativePath.front() == '/' || relativePath.front() == '\\') return std::nullopt;
    if (relativePath.size() >= 2 && isAsciiLetter(relativePath[0]) && relativePath[1] == ':') {
        return std::nullopt;
    }
    if (!componentsAreSafe(relativePath, charset)) return std::nullopt;
    std::string resolved(saveFolder);
    resolved += '\\';
    // A save folder ending in a dangling lead byte would swallow the separator and shift the
    // character boundaries of the relative path.
    if (!startsCharacterAt(resolved, resolved.size() - 1, charset)) return std::nullopt;
    resolved += relativePath;
    return resolved;
}

}  // namespace velmira
