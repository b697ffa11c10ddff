/*
 * Plays a small game of three click waits through the headless runner with a scripted list of key
 * and click events, then checks the variables it dumps. One group of cases covers held keys and
 * hide mode, and another checks that avoid covers the screen with its image. Each case gets a
 * fresh game folder, so no variable or mode carries over from one case to the next.
 */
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
    // Labels each failure message with the case it came from.
    const char* what;
    const char* input;
    // The --frames value, kept as text because it goes straight into the option list.
    const char* frames;
    // Substrings the dump must hold; absent lists the ones it must not hold.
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
    // The menu file only counts up and returns, so opened tells how many times the menu opened.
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
        // Each needle is wrapped in newlines, so "one=1" cannot match inside another variable's
        // line.
        for (const char* p : c.present)
            EXPECT_THAT(r.out, HasSubstr(p)) << c.what;
        for (const char* a : c.absent)
            EXPECT_THAT(r.out, Not(HasSubstr(a))) << c.what;
    }
}

TEST(InputModes, AvoidShowsItsImageOverTheWholeScreen) {
    test::TempDir game, shots;
    game.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\nWIDTH=320\nHEIGHT=240\n");
    // A 4 x 3 red image that avoid has to stretch to fill the 320 x 240 window.
    test::writeSolidPng(game, "room.png", 4, 3, 0xFFFF0000u);
    // B turns avoid on, C off; the scenario waits meanwhile.
    game.write("main.iet",
               "[keyconfig role=\"15\" keys=\"66\"]\n[keyconfig role=\"16\" keys=\"67\"]\n"
               "[avoid file=\"room\"]\n待つ@\n");
    const std::string on = shots.path() + "/on.png", off = shots.path() + "/off.png";
    // Frame 10 falls between the B press at 5 and the C press at 15, and frame 20 comes after C.
    const test::RunResult r = test::runGame(
        game, {"--frames", "20", "--screenshot", "10:" + on, "--screenshot", "20:" + off},
        "5 key 66 down\n6 key 66 up\n15 key 67 down\n16 key 67 up\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\ns.status.avoid=0\n"));
    CSurface image;
    ASSERT_FALSE(test::readPng(on, image));
    // Red everywhere (the stretched image may come out a step or two darker).
    for (const auto& [x, y] : {std::pair{0, 0}, {160, 120}, {319, 239}}) {
        const auto pixel = static_cast<std::uint32_t>(image.pixel(x, y));
        // The red channel may dip slightly, but green and blue must be zero; alpha is not checked.
        EXPECT_GE((pixel >> 16) & 0xFF, 0xF0u) << x << "," << y;
        EXPECT_EQ(pixel & 0xFFFF, 0u) << x << "," << y;
    }
    ASSERT_FALSE(test::readPng(off, image));
    // The scenario draws no layers, so once avoid is off the stage is cleared to opaque black.
    EXPECT_EQ(static_cast<std::uint32_t>(image.pixel(160, 120)), 0xFF000000u);
}

}  // namespace
}  // namespace velmira
