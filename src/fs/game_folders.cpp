/*
 * Holds the system game and save folders in one function-local static made on first use, with a
 * mutex guarding both strings. The setter replaces both under one lock, and each getter returns a
 * copy taken under the lock, so the value a caller holds stays valid after the folders change.
 */
#include "fs/game_folders.h"

#include <mutex>

namespace velmira {

namespace {

struct GameFolders {
    std::mutex mutex;
    std::string game;
    std::string save;
};

GameFolders& gameFolders() {
    static GameFolders folders;
    return folders;
}

}  // namespace

std::string systemGameFolder() {
    GameFolders& folders = gameFolders();
    const std::lock_guard lock(folders.mutex);
    return folders.game;
}

std::string systemSaveFolder() {
    GameFolders& folders = gameFolders();
    const std::lock_guard lock(folders.mutex);
    return folders.save;
}

void setSystemGameFolders(std::string_view gameFolder, std::string_view saveFolder) {
    GameFolders& folders = gameFolders();
    const std::lock_guard lock(folders.mutex);
    folders.game = gameFolder;
    folders.save = saveFolder;
}

}  // namespace velmira
