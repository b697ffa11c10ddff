#include <gtest/gtest.h>

#include "app/startup.h"
#include "common/charset.h"
#include "platform/headless/fake_system_folders.h"

namespace velmira {
namespace {

TEST(SaveFolderChoice, FollowsTheSettingsAndFallsBackSafely) {
    setProcessCharset(kCharsetUtf8);
    const GameLocation game{"/games/tale", "/opt/velmira", "tale", "/games/tale/root.pfs"};
    CFakeSystemFolders folders;
    folders.specialFolders[26] = "/home/p/.local/share";

    struct Case {
        bool gameWritable;
        const char* savePath;
        int csidl;
        const char* expected;
    } cases[] = {
        {true, "", -1, "/games/tale"},
        {true, "Save\\Data", -1, "/games/tale/Save/Data"},
        {true, "Tale\\Saves", 26, "/home/p/.local/share/Tale/Saves"},
        // A special folder that cannot be found never leads to the root of the file system.
        {true, "Saves", 37, "/games/tale/Saves"},
        // An installed, read-only game keeps its saves under the user's data folder.
        {false, "", -1, "/home/player/.local/share/velmira/tale"},
        {false, "Saves", -1, "/home/player/.local/share/velmira/tale/Saves"},
        {false, "Saves", 99, "/home/player/.local/share/velmira/tale/Saves"},
        {false, "Tale", 26, "/home/p/.local/share/Tale"},
    };
    for (const auto& c : cases) {
        folders.writableDirectories.clear();
        if (c.gameWritable) folders.writableDirectories.insert(game.folder);
        EXPECT_EQ(chooseSaveFolder(game, c.savePath, c.csidl, folders), c.expected)
            << c.savePath << " " << c.csidl << " writable=" << c.gameWritable;
    }

    folders.userData.clear();  // no home at all: stay with the game folder
    EXPECT_EQ(chooseSaveFolder(game, "S", -1, folders), "/games/tale/S");
}

}  // namespace
}  // namespace velmira
