/*
 * Keeps a process-wide, mutex-guarded map from alias to folder, made on first use. setMagicPath
 * adds or replaces an entry, while an empty folder removes the alias instead, so no empty folder
 * is ever stored; findMagicPath returns a copy of the folder or std::nullopt.
 */
#include "fs/magic_paths.h"

#include <map>
#include <mutex>

namespace velmira {

namespace {

struct MagicPaths {
    std::mutex mutex;
    // std::less<> lets find() take the string_view alias without building a std::string.
    std::map<std::string, std::string, std::less<>> folders;
};

MagicPaths& magicPaths() {
    static MagicPaths paths;
    return paths;
}

}  // namespace

void setMagicPath(std::string_view alias, std::string_view folder) {
    MagicPaths& paths = magicPaths();
    const std::lock_guard lock(paths.mutex);
    if (folder.empty()) {
        const auto it = paths.folders.find(alias);
        if (it != paths.folders.end()) paths.folders.erase(it);
        return;
    }
    paths.folders.insert_or_assign(std::string(alias), std::string(folder));
}

std::optional<std::string> findMagicPath(std::string_view alias) {
    MagicPaths& paths = magicPaths();
    const std::lock_guard lock(paths.mutex);
    const auto it = paths.folders.find(alias);
    if (it == paths.folders.end()) return std::nullopt;
    return it->second;
}

}  // namespace velmira
