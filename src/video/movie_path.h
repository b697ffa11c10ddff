#pragma once

#include <string>

namespace velmira {

// Where a full-window movie is read from. Movies are opened by the media library from the
// file system, not through the game's archives, so the name is checked here: it must name a
// plain file inside the game folder once `..` and symbolic links are resolved.
enum class MoviePathCheck {
    Inside,   // `resolved` holds the real path of the file
    Missing,  // no such plain file
    Outside,  // the file resolves to a place outside the game folder
};

// `name` is a UTF-8 slash path, relative to `gameFolder` (a UTF-8 file-system path) or
// absolute; letter case is matched loosely as for other game files.
MoviePathCheck checkMoviePath(const std::string& gameFolder, const std::string& name,
                              std::string& resolved);

}  // namespace velmira
