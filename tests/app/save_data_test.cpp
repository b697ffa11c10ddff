// Saved games through the real engine: headless games that save and load with the tags, and
// are checked through --dump-vars, screenshots, the log and the files in the save folder.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "message_game.h"
#include "render/surface.h"
#include "run_velmira.h"
#include "save/save_container.h"
#include "saved_games.h"

namespace velmira {
namespace {

using message_game::kBackground;
using message_game::kSystemIni;
using message_game::messageLayer;
using message_game::squares;
using test::RunResult;
using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

std::vector<std::string> saveFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "system.ini" && entry.path().extension() != ".iet") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool sameImage(const CSurface& a, const CSurface& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

// The scene every game below builds before it saves: the background, a red square, a page of
// text, a variable, a font set by `fontdefault`.
const std::string kScene = kBackground +
                           "[lyc id=\"fg\" width=\"40\" height=\"40\" color=\"FF0000\"]"
                           "[lyprop id=\"fg\" left=\"150\" top=\"70\"][flip]\n" +
                           messageLayer("msg") + squares(2) + "\n[var name=\"a\" data=\"1\"]\n";

// The game saves, changes everything, loads, and the position runs on after the save with the
// scene as it was saved: the same variables, the same picture as a game that never changed.
TEST(SavedGames, LoadBringsBackVariablesPositionLayersAndPage) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write("main.iet", kScene +
                               "[save file=\"slot.dat\"]\n"
                               "[var name=\"g.passes\" data=\"$g.passes+1\"]\n"
                               "[if estimate=\"$g.passes==1\"]\n"
                               "[lydel id=\"fg\"][flip][var name=\"a\" data=\"2\"][rp]" +
                               squares(1) +
                               "[var name=\"b\" data=\"x\"]\n"
                               "[load file=\"slot.dat\"]\n"
                               "[/if]\n"
                               "[var name=\"resumed\" data=\"$g.passes\"]\n[@]\n");
    TempDir control;
    control.write("system.ini", kSystemIni);
    control.write("main.iet", kScene + "[@]\n");

    TempDir shots;
    const RunResult loaded =
        test::runGame(game, {"--frames", "20", "--screenshot", "20:" + shots.path() + "/a.png"});
    const RunResult plain =
        test::runGame(control, {"--frames", "20", "--screenshot", "20:" + shots.path() + "/b.png"});
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_THAT(loaded.out, HasSubstr("\na=1\n"));
    EXPECT_THAT(loaded.out, HasSubstr("\nresumed=2\n"));
    EXPECT_THAT(loaded.out, Not(HasSubstr("\nb=")));

    CSurface a, b;
    ASSERT_FALSE(test::readPng(shots.path() + "/a.png", a));
    ASSERT_FALSE(test::readPng(shots.path() + "/b.png", b));
    EXPECT_TRUE(sameImage(a, b)) << "the loaded scene differs from the scene as saved";
    // The square and the text are really there.
    EXPECT_TRUE(message_game::isColour(message_game::rgb(a, 170, 90), message_game::kRed));
    EXPECT_TRUE(message_game::isColour(
        message_game::rgb(a, message_game::charMiddle(1), message_game::lineMiddle(0)),
        message_game::kRed));
}

// Saving what was loaded gives the same body, byte for byte: nothing is lost or added on the
// way through a load, and bodies do not depend on hash order. The second save is made by the
// same `save` tag, reached again by a jump after the load.
TEST(SavedGames, SaveLoadSaveGivesTheSameBody) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write("main.iet", kScene +
                               "[var name=\"z\" data=\"last\"][var name=\"m\" data=\"mid\"]"
                               "[alreadyread mode=\"1\"][autosave allow=\"1\"]"
                               "[prohibit head=\"、\"]\n" +
                               test::kSaveLoadSaveLines);
    const RunResult run = test::runGame(game, {"--frames", "5"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string first = test::saveBodyOf(game.path() + "/first.dat");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(test::saveBodyOf(game.path() + "/second.dat"), first);
}

TEST(SavedGames, GlobalAndSystemVariablesSurviveARestart) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write(
        "main.iet",
        "[var name=\"g.runs\" data=\"$g.runs+1\"][var name=\"s.volume\" data=\"$s.volume+5\"]"
        "[var name=\"plain\" data=\"$plain+1\"]\n");
    for (int run = 1; run <= 3; ++run) {
        const RunResult result = test::runGame(game, {"--frames", "3"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_THAT(result.out, HasSubstr("\ng.runs=" + std::to_string(run) + "\n"));
        EXPECT_THAT(result.out, HasSubstr("\ns.volume=" + std::to_string(5 * run) + "\n"));
        // Game variables belong to saved games, not to the global files.
        EXPECT_THAT(result.out, HasSubstr("\nplain=1\n"));
    }
    // The built-in system variables show the running engine, whatever the file held.
    EXPECT_THAT(test::runGame(game, {"--frames", "1"}).out, HasSubstr("\ns.bgmvol=1000\n"));
}

TEST(SavedGames, NoSaveWritesNothing) {
    TempDir game;
    game.write("system.ini", kSystemIni + "NO_SAVE=1\n");
    game.write("main.iet", kScene +
                               "[var name=\"g.x\" data=\"1\"][autosave allow=\"2\"]"
                               "[save file=\"slot.dat\"]@[stop]\n");
    const RunResult run = test::runGame(game, {"--frames", "10"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(saveFiles(game.path()), std::vector<std::string>{});
}

TEST(SavedGames, ABadSaveFileLeavesTheGameRunningWithALogLine) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write("broken.dat", "BOWS" + std::string(40, '\x01'));
    game.write("main.iet", kScene +
                               "[load file=\"broken.dat\"]\n[load file=\"missing.dat\"]\n"
                               "[load file=\"../outside.dat\"]\n"
                               "[var name=\"went_on\" data=\"1\"]\n[@]\n");
    const RunResult run = test::runGame(game, {"--frames", "5", "--log", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("\nwent_on=1\n"));
    EXPECT_THAT(run.out, HasSubstr("\na=1\n"));
    EXPECT_THAT(run.err, HasSubstr("\"broken.dat\" was not loaded"));
    EXPECT_THAT(run.err, HasSubstr("\"missing.dat\" does not exist"));
    EXPECT_THAT(run.err, HasSubstr("\"../outside.dat\" is not a name inside the save folder"));
}

// Autosave mode 2 saves at every click wait; modes 1 and 2 save on the way out (the run cut
// short), not when the scenario ends by itself. The autosave loads at the click wait it was
// made at.
TEST(SavedGames, AutosavesFollowTheirMode) {
    const std::string waits = "[var name=\"v\" data=\"1\"]\n[@]\n[var name=\"v\" data=\"2\"]\n";
    struct Case {
        const char* mode;
        const char* ending;  // after the click wait
        const char* input;
        bool saved;
    };
    const Case cases[] = {
        {"0", "[@]\n", "", false},                  // cut short, mode 0
        {"1", "[@]\n", "", true},                   // cut short, mode 1: on the way out
        {"1", "[exit]\n", "3 click 5 5\n", false},  // ended by itself, mode 1
        {"2", "[exit]\n", "3 click 5 5\n", true},   // ended, but saved at the click wait
    };
    for (const Case& c : cases) {
        TempDir game;
        game.write("system.ini", kSystemIni);
        game.write("main.iet",
                   std::string("[autosave allow=\"") + c.mode + "\"]" + waits + c.ending);
        const RunResult run = test::runGame(game, {"--frames", "6"}, c.input);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(std::filesystem::exists(game.path() + "/autosave.dat"), c.saved)
            << c.mode << c.ending;
        if (!c.saved) continue;
        // Loaded by another boot file, the game waits at the first click wait: v is 1 until a
        // click.
        game.write("system.ini", kSystemIni + "BOOT=loader.iet\n");
        game.write("loader.iet", "[load file=\"autosave.dat\"]\n");
        EXPECT_THAT(test::runGame(game, {"--frames", "4"}).out, HasSubstr("\nv=1\n")) << c.mode;
        EXPECT_THAT(test::runGame(game, {"--frames", "8"}, "4 click 5 5\n").out,
                    HasSubstr("\nv=2\n"))
            << c.mode;
    }
}

// A scenario saving in a loop is killed at random moments; after every kill the save folder
// holds a save that loads whole (the old one or the new one), and no temporary file of the
// killed writer is left once the engine has started again.
// When the save at `path` was last replaced; the minimum when there is none.
std::filesystem::file_time_type savedAt(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_time_type time = std::filesystem::last_write_time(path, error);
    return error ? std::filesystem::file_time_type::min() : time;
}

TEST(SavedGames, KilledWhileSavingLeavesAWholeSave) {
    TempDir game;
    std::string loop = kScene;
    for (int i = 0; i < 40; ++i)
        loop +=
            "[var name=\"filler" + std::to_string(i) + "\" data=\"" + std::string(200, 'x') + "\"]";
    loop +=
        "\n[var name=\"n\" data=\"0\"]\n*again\n[var name=\"n\" data=\"$n+1\"]"
        "[save file=\"slot.dat\"]\n[if estimate=\"$g.check==1\"][exit][/if]\n"
        "[if estimate=\"$n<1000\"][jump label=\"again\"][/if]\n";
    game.write("main.iet", loop);
    // The check: a fresh engine loads the save and stops right after its save tag.
    game.write("check.iet", "[var name=\"g.check\" data=\"1\"][load file=\"slot.dat\"]\n");

    std::mt19937 random(12345);
    int saves = 0;
    for (int kill = 0; kill < 4; ++kill) {
        game.write("system.ini", kSystemIni);
        const std::filesystem::file_time_type before = savedAt(game.path() + "/slot.dat");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setenv("XDG_RUNTIME_DIR", game.path().c_str(), 1);
            ::setenv("HOME", game.path().c_str(), 1);
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            ::execl(VELMIRA_BINARY, VELMIRA_BINARY, "--headless", "--frames", "100000",
                    game.path().c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Somewhere in the loop of saves: once the first save is there (a loaded machine may
        // take seconds to start the engine), at a random moment of the next few saves.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (savedAt(game.path() + "/slot.dat") == before &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the engine ended before it was killed";
        if (!std::filesystem::exists(game.path() + "/slot.dat")) continue;  // killed before any
        ++saves;
        EXPECT_FALSE(test::saveBodyOf(game.path() + "/slot.dat").empty())
            << "kill " << kill << ": slot.dat does not read whole";

        game.write("system.ini", kSystemIni + "BOOT=check.iet\n");
        const RunResult check = test::runGame(game, {"--frames", "2", "--log", "-"});
        EXPECT_THAT(check.err, Not(HasSubstr("was not loaded"))) << kill;
        EXPECT_THAT(check.err, HasSubstr("[exit]")) << kill;
        for (const std::string& name : saveFiles(game.path()))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << "left behind: " << name;
        game.write("main.iet", loop);
        std::filesystem::remove(game.path() + "/saveg.dat");
    }
    EXPECT_GT(saves, 0) << "no kill came after a save";
}

}  // namespace
}  // namespace velmira
