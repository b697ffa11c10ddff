#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_velmira.h"

namespace velmira {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Keys and clicks as a player gives them, through the headless runner's input script.
struct InputCase {
    const char* what;
    const char* input;
    const char* frames;
    std::vector<const char*> present;
    std::vector<const char*> absent;
};

// Three click waits; the right-click menu counts how often it opens and returns at once.
void writeGame(const test::TempDir& game) {
    game.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
    game.write("main.iet",
               "[var name=\"opened\" data=\"0\"]\n"
               "一@\n[var name=\"one\" data=\"1\"]\n"
               "二@\n[var name=\"two\" data=\"1\"]\n"
               "三@\n[var name=\"three\" data=\"1\"]\n[stop]\n");
    game.write("rclick.iet", "[var name=\"opened\" data=\"$opened+1\"]\n[return]\n");
}

TEST(InputModes, HeldKeysAndModeExits) {
    const InputCase cases[] = {
        {"a held Enter repeats advancing the click waits",
         "5 key 13 down\n80 key 13 up\n",
         "90",
         {"\none=1\n", "\ntwo=1\n", "\nthree=1\n"},
         {}},
        {"a held Escape opens the right-click menu once",
         "5 key 27 down\n80 key 27 up\n",
         "90",
         {"\nopened=1\n"},
         {"\none=1\n"}},
        {"the key that leaves hide mode does not also end the click wait",
         "5 key 32 down\n6 key 32 up\n10 key 13 down\n11 key 13 up\n",
         "15",
         {"\nopened=0\n"},
         {"\none=1\n"}},
        {"the next press after leaving hide mode ends the click wait",
         "5 key 32 down\n6 key 32 up\n10 key 13 down\n11 key 13 up\n20 key 13 down\n",
         "25",
         {"\none=1\n"},
         {"\ntwo=1\n"}},
        {"the right click that leaves hide mode does not also open the menu",
         "5 key 32 down\n6 key 32 up\n10 click 5 5 right\n",
         "15",
         {"\nopened=0\n"},
         {}},
    };
    for (const InputCase& c : cases) {
        test::TempDir game;
        writeGame(game);
        const test::RunResult r = test::runGame(game, {"--frames", c.frames}, c.input);
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
        for (const char* p : c.present)
            EXPECT_THAT(r.out, HasSubstr(p)) << c.what;
        for (const char* a : c.absent)
            EXPECT_THAT(r.out, Not(HasSubstr(a))) << c.what;
    }
}

}  // namespace
}  // namespace velmira
