#pragma once

#include <string>
#include <string_view>

namespace velmira {

// The game folder and the save folder as the system names them: UTF-8 paths with '/'
// separators, set by start-up. Paths the system gave us are never converted to the game's
// charset and back (a folder name may hold characters it cannot represent, or represents
// only one way); engine paths into these folders join them with a relative name from game
// data converted to UTF-8. The published `GameDataPath` and `SaveDataPath` are the game's
// view of them, for display only. Both are empty until set. Safe to use from any thread.
std::string systemGameFolder();
std::string systemSaveFolder();
void setSystemGameFolders(std::string_view gameFolder, std::string_view saveFolder);

}  // namespace velmira
