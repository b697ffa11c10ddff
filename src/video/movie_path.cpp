// The game-folder check of movie paths.
#include "video/movie_path.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/system_path.h"

namespace velmira {
namespace {

// realpath resolves `.`, `..` and symbolic links and returns a malloc'd buffer, which the
// unique_ptr frees with std::free. Any failure, such as a missing component, gives nullopt.
std::optional<std::string> realPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real) return std::nullopt;
    return std::string(real.get());
}

}  // namespace

MoviePathCheck checkMoviePath(const std::string& gameFolder, const std::string& name,
                              std::string& resolved) {
    if (name.empty() || gameFolder.empty()) return MoviePathCheck::Missing;
    // A name starting with '/' is taken as absolute and is not joined to the game folder; the
    // containment test below still applies to it.
    const std::string joined = name.front() == '/' ? name : gameFolder + "/" + name;
    const std::optional<std::string> found = findPlainFile(joined);
    if (!found) return MoviePathCheck::Missing;
    const std::optional<std::string> file = realPath(*found);
    std::optional<std::string> folder = realPath(gameFolder);
    if (!file || !folder) return MoviePathCheck::Missing;
    // The trailing slash stops a sibling such as "/games/velm2" passing as inside "/games/velm".
    // The size test also refuses the folder itself.
    if (folder->back() != '/') folder->push_back('/');
    if (file->size() <= folder->size() || file->compare(0, folder->size(), *folder) != 0)
        return MoviePathCheck::Outside;
    resolved = *file;
    return MoviePathCheck::Inside;
}

}  // namespace velmira
