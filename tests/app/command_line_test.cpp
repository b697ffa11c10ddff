/*
 * Tests the command-line parsers: parseApplicationArguments turns one command-line string into a
 * map of named options and numbered positionals, joinCommandLine builds a string that parses back
 * to the same arguments, and parseLauncherOptions splits a launcher argument vector into its own
 * options, the game path and the game's arguments, or reports an error.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmira {
namespace {

using Args = std::map<std::string, std::string>;

// The cases pin the rules: an option starts with - or / and takes the next token as its value
// unless that token is an option; positionals are keyed "0", "1" and so on; single or double
// quotes group spaces; an unterminated quote runs to the end; a repeated option keeps its last
// value; a lone "-" gives an option with an empty name.
TEST(ApplicationArguments, ParsesOptionsAndPositionals) {
    struct Case {
        const char* line;
        Args expected;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"-fsr /s \"C:\\a b\" x", {{"fsr", ""}, {"s", "C:\\a b"}, {"0", "x"}}},
        {"-a -b 5", {{"a", ""}, {"b", "5"}}},
        {"x y", {{"0", "x"}, {"1", "y"}}},
        {"-t 'a b'", {{"t", "a b"}}},
        {"-t \"unterminated value", {{"t", "unterminated value"}}},
        {"-k 1 -k 2", {{"k", "2"}}},
        {"/p 1234", {{"p", "1234"}}},
        {"-x   ", {{"x", ""}}},
        {"'a b'   c", {{"0", "a b"}, {"1", "c"}}},
        {"-", {{"", ""}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseApplicationArguments(c.line), c.expected) << c.line;
}

TEST(ApplicationArguments, JoinedArgumentVectorsKeepTheirSpaces) {
    // The quotes inside "say \"x\" now" must survive the join and come back unchanged.
    const Args parsed = parseApplicationArguments(joinCommandLine({"-s", "a b", "say \"x\" now"}));
    EXPECT_EQ(parsed, (Args{{"s", "a b"}, {"0", "say \"x\" now"}}));
}

TEST(LauncherOptions, SeparatesLauncherOptionsGameAndGameArguments) {
    // A launcher option such as --dump-vars is recognised even after the game; unrecognised tokens
    // after the game become game arguments in order.
    const auto r = parseLauncherOptions(
        {"--headless", "--frames=3", "mygame", "-fsr", "--dump-vars", "-", "/s", "x"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.frames, 3);
    EXPECT_EQ(r.options.dumpVars, "-");
    EXPECT_EQ(r.options.game, "mygame");
    EXPECT_EQ(r.options.gameArguments, (std::vector<std::string>{"-fsr", "/s", "x"}));

    // A path-like game name is stored as given, without checking that it exists.
    const auto abs = parseLauncherOptions({"/no/such/game"});
    EXPECT_EQ(abs.options.game, "/no/such/game");
    // After "--" nothing is a launcher option or GAME: the game is looked for beside the
    // executable and gets every argument.
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> game;
        std::vector<std::string> gameArguments;
    } cases[] = {
        {{"--", "--headless"}, std::nullopt, {"--headless"}},
        {{"--", "x"}, std::nullopt, {"x"}},
        {{"--", "/no/such/game", "y"}, std::nullopt, {"/no/such/game", "y"}},
        {{"mygame", "--", "x"}, "mygame", {"x"}},
        {{"--headless", "--", "--", "x"}, std::nullopt, {"--", "x"}},
    };
    for (const auto& c : cases) {
        const auto after = parseLauncherOptions(c.args);
        ASSERT_EQ(after.error, "");
        // c.args[1] labels a failing case, since each case's second argument tells them apart.
        EXPECT_EQ(after.options.game, c.game) << c.args[1];
        EXPECT_EQ(after.options.gameArguments, c.gameArguments) << c.args[1];
    }
}

TEST(LauncherOptions, ReportsMistakes) {
    EXPECT_NE(parseLauncherOptions({"--frobnicate"}).error, "");
    EXPECT_NE(parseLauncherOptions({"--frames"}).error, "");
    EXPECT_NE(parseLauncherOptions({"--frames", "ten"}).error, "");
    EXPECT_NE(parseLauncherOptions({"--frames=-1"}).error, "");
    EXPECT_NE(parseLauncherOptions({"--headless=yes"}).error, "");
    EXPECT_NE(parseLauncherOptions({"--input="}).error, "");
    EXPECT_NE(parseLauncherOptions({"--log-level", "x"}).error, "");
    // A screenshot spec needs a frame of at least 1, a colon and a non-empty path.
    for (const char* bad : {"5", "0:a.png", "x:a.png", ":a.png", "5:", "-1:a.png"})
        EXPECT_NE(parseLauncherOptions({"--screenshot", bad}).error, "") << bad;
    const auto ok = parseLauncherOptions({"--input", "in.txt", "--log=-", "--log-level=1"});
    EXPECT_EQ(ok.options.input, "in.txt");
    EXPECT_EQ(ok.options.log, "-");
    EXPECT_EQ(ok.options.logLevel, 1);

    // Repeatable; the path keeps any further colons.
    const auto shots = parseLauncherOptions({"--screenshot", "3:a.png", "--screenshot=10:b:c.png"});
    ASSERT_EQ(shots.error, "");
    ASSERT_EQ(shots.options.screenshots.size(), 2u);
    EXPECT_EQ(shots.options.screenshots[1].frame, 10);
    EXPECT_EQ(shots.options.screenshots[1].path, "b:c.png");
}

}  // namespace
}  // namespace velmira
