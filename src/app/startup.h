#pragma once

#include <memory>
#include <string>

#include "app/command_line.h"
#include "platform/instance_lock.h"

namespace velmira {

class ISystemFolders;
class IMessageBox;

// The platform services start-up works through; tests pass doubles.
struct StartupServices {
    ISystemFolders* folders = nullptr;
    IMessageBox* messageBox = nullptr;
    // The single-instance lock, kept for the life of the process; a lock file in the
    // runtime folder unless one is given.
    std::unique_ptr<IInstanceLock> instanceLock;
};

enum class StartupOutcome {
    Run,          // everything is published and the boot scenario can be opened
    QuietExit,    // another instance runs, or a screen-saver preview or settings request
    BootFailed,   // the boot scenario cannot be opened; the diagnostic has been shown
    BadGamePath,  // GAME names nothing usable; `error` says why
};

struct StartupResult {
    StartupOutcome outcome = StartupOutcome::Run;
    bool published = false;  // the application variables are in place
    std::string error;
};

// Where the game is, from GAME (absolute or relative to the working directory) or, without
// it, from the executable's folder. Paths are UTF-8.
struct GameLocation {
    std::string folder;    // the game folder, no trailing slash
    std::string packPath;  // the root archive, or the executable's path when there is none
    std::string name;      // a short name for the game's own data folders
    // The pack the boot-failure text names: the root archive, or without one the last
    // candidate looked for (root.pfs in the game folder).
    std::string reportedPack;
};

// Finds the game data: a folder GAME, a .pfs GAME, or the executable's folder with
// `<executable>.pfs` and then `root.pfs` as root archive candidates.
bool locateGame(const std::string& executablePath, const std::string* game, GameLocation& out,
                std::string& error);

// The save folder from the `ini.SavePath` and `ini.SavePathCSIDL` settings, as a system path
// (UTF-8): the base folder as the system names it, joined with `savePath` (game data in the
// process charset) converted to UTF-8. The game folder is the base unless a special folder
// is named; a special folder
// that cannot be found falls back to the game folder, and a game folder this process cannot
// write to falls back to the game's own folder under the user data folder.
std::string chooseSaveFolder(const GameLocation& game, const std::string& savePath, int csidl,
                             ISystemFolders& folders);

// The boot-failure diagnostic text (UTF-8), listing the root archive (or, in game-folder
// mode, the root archive looked for, marked <NG>), its numbered patch archives that exist,
// and the data, save and boot paths.
std::string bootFailureText();

// Runs start-up up to the point where the engine would take over: publishes the command
// line, the paths and the `system.ini` settings, fixes the process charset and the save
// folder, enforces the single-instance rule and the screen-saver protocol, and checks that
// the boot scenario can be opened.
StartupResult startUp(const LauncherOptions& options, StartupServices& services);

}  // namespace velmira
