#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "render/png_image.h"
#include "render/surface.h"
#include "run_velmira.h"
#include "support/sound_fixtures.h"

namespace velmira {
namespace {

using test::RunResult;
using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs a one-file UTF-8 game headless with the given extra launcher options.
class HeadlessRunnerTest : public ::testing::Test {
protected:
    TempDir game, home;
    RunResult run(const std::string& scenario, std::vector<std::string> options,
                  const std::string& input = "") {
        game.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
        game.write("main.iet", scenario);
        return test::runGame(game, options, input);
    }
};

TEST_F(HeadlessRunnerTest, TheGameEndsAtTheEndOfItsBootFile) {
    // No --frames: the run lasts until the game ends.
    const RunResult r = run("[var name=\"x\" data=\"1\"]\n[var name=\"s.k\" data=\"a\\b\"]\n", {});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\nx=1\n"));
    EXPECT_THAT(r.out, HasSubstr("\ns.engineversion=2920\n"));
    EXPECT_THAT(r.out, HasSubstr("\nini.Charset=UTF-8\n"));
}

TEST_F(HeadlessRunnerTest, ClickWaitsEndOnScriptedInput) {
    const std::string scenario = "ここで待つ@\n[var name=\"after\" data=\"1\"]\n[stop]\n";
    const RunResult idle = run(scenario, {"--frames", "30"});
    EXPECT_EQ(idle.status, 0) << idle.err;
    EXPECT_THAT(idle.out, Not(HasSubstr("\nafter=1\n")));

    // Enter (virtual-key 13), and a left click, each end a click wait.
    EXPECT_THAT(run(scenario, {"--frames", "30"}, "5 key 13 down\n6 key 13 up\n").out,
                HasSubstr("\nafter=1\n"));
    EXPECT_THAT(run(scenario, {"--frames", "30"}, "# a click\n5 click 10 10\n").out,
                HasSubstr("\nafter=1\n"));
}

TEST_F(HeadlessRunnerTest, CloseButtonEndsTheGame) {
    const RunResult r = run("[stop]\n", {"--frames", "1000000"}, "3 close\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(HeadlessRunnerTest, LogGoesToTheRequestedFileInUtf8) {
    const RunResult r =
        run("[nosuchtag a=\"1\"]\n[debugprint level=\"2\" data=\"こんにちは\"]\n", {"--log", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("未知のタグ、または未定義のマクロです。"));
    EXPECT_THAT(r.err, HasSubstr("こんにちは"));
    const RunResult quiet = run("[nosuchtag]\n[debugprint level=\"2\" data=\"hello\"]\n",
                                {"--log", "-", "--log-level", "1"});
    EXPECT_THAT(quiet.err, HasSubstr("未知のタグ"));
    EXPECT_THAT(quiet.err, Not(HasSubstr("hello")));
}

TEST_F(HeadlessRunnerTest, AMalformedInputScriptIsRefused) {
    const RunResult r = run("x@\n", {"--frames", "5"}, "5 key 13 sideways\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("line 1"));
}

TEST_F(HeadlessRunnerTest, ScreenshotsAreWrittenAfterTheirFramesDraw) {
    const std::string shot1 = home.path() + "/shots/one.png";
    const std::string shot2 = home.path() + "/two.png";
    const RunResult r =
        run("待つ@\n", {"--frames", "4", "--screenshot", "1:" + shot1, "--screenshot=4:" + shot2});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& path : {shot1, shot2}) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        CSurface image;
        CPng png;
        ASSERT_FALSE(
            png.decode(image, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
            << path;
        // The client area unscaled, opaque RGB; a stage without layers is cleared to black.
        EXPECT_EQ(image.width(), 800);
        EXPECT_EQ(image.height(), 600);
        EXPECT_EQ(image.format(), kSurfaceFormatOpaque);
        EXPECT_EQ(static_cast<std::uint32_t>(image.pixel(400, 300)), 0xFF000000u);
    }
    // A place that cannot be written is reported and fails the run.
    game.write("blocker", "a file");
    const RunResult bad =
        run("待つ@\n", {"--frames", "2", "--screenshot", "1:" + game.path() + "/blocker/x.png"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_THAT(bad.err, HasSubstr("screenshot of frame 1"));
}

// The executable loads SDL at its first SDL call, and FFmpeg and libtheoradec at their first
// movie; a headless run of a game with text, sound tags and a screenshot makes none of those
// calls, so the loader never maps them.
TEST_F(HeadlessRunnerTest, AHeadlessRunNeverLoadsSdlNorFfmpeg) {
    game.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
    game.write("se/chime.wav", test::waveFile({}, test::pcm16Ramp(2205, 1)));
    game.write("main.iet", "[seplay id=\"se\" file=\"se/chime.wav\"]文字を表示する@\n");
    const std::string shot = home.path() + "/text.png";
    const RunResult r =
        test::runVelmira({"--headless", "--frames", "3", "--screenshot", "2:" + shot, game.path()},
                         {"LD_DEBUG=libs", "XDG_RUNTIME_DIR=" + home.path(),
                          "XDG_DATA_HOME=" + home.path() + "/data", "HOME=" + home.path()},
                         home.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("libc.so"));  // the loader's account is there
    EXPECT_THAT(r.err, Not(HasSubstr("libSDL2")));
    EXPECT_THAT(r.err, Not(HasSubstr("libavformat")));
    EXPECT_THAT(r.err, Not(HasSubstr("libavcodec")));
    EXPECT_THAT(r.err, Not(HasSubstr("libtheoradec")));
}

TEST_F(HeadlessRunnerTest, TheWindowFitsTheDesktopAndTheStageFitsTheWindow) {
    // The headless desktop is 1920 x 1080 without decorations. A stage-sized red layer
    // shows where the stage landed in the window.
    struct Case {
        const char* size;   // WIDTH and HEIGHT lines of system.ini
        int width, height;  // the window
        bool filled;        // the stage covers the whole window
    } cases[] = {
        {"WIDTH=640\nHEIGHT=480\n", 640, 480, true},
        {"WIDTH=2560\nHEIGHT=1440\n", 1920, 1080, true},
        {"WIDTH=3000\nHEIGHT=1000\n", 1920, 640, true},
        {"WIDTH=1000\nHEIGHT=2000\n", 540, 1080, true},
        {"WIDTH=1920\nHEIGHT=1081\n", 1918, 1080, true},
        {"WIDTH=0\nHEIGHT=0\n", 1920, 1080, true},  // the stage takes the window's size
        // The stage is 1920 x 600 (its zero side is the window's), letterboxed.
        {"WIDTH=0\nHEIGHT=600\n", 1920, 1080, false},
    };
    for (const auto& c : cases) {
        TempDir g;
        g.write("system.ini", std::string("[WINDOWS]\nCHARSET=UTF-8\n") + c.size);
        g.write("main.iet",
                "[lyc id=\"bg\" width=\"3000\" height=\"2000\" color=\"FFFF0000\"]\n"
                "[flip]\n待つ@\n");
        const std::string shot = home.path() + "/fit.png";
        const RunResult r =
            test::runVelmira({"--headless", "--frames", "2", "--screenshot", "2:" + shot, g.path()},
                             {"XDG_RUNTIME_DIR=" + home.path(),
                              "XDG_DATA_HOME=" + home.path() + "/data", "HOME=" + home.path()},
                             home.path());
        ASSERT_EQ(r.status, 0) << c.size << r.err;
        std::ifstream in(shot, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        CSurface image;
        ASSERT_FALSE(
            CPng().decode(image, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
            << c.size;
        EXPECT_EQ(image.width(), c.width) << c.size;
        EXPECT_EQ(image.height(), c.height) << c.size;
        if (image.width() != c.width || image.height() != c.height) continue;
        // The stage fills the fitted window: no bars at the corners.
        if (!c.filled) continue;
        for (auto [x, y] : {std::pair{0, 0}, std::pair{c.width - 1, c.height - 1}}) {
            const auto pixel = static_cast<std::uint32_t>(image.pixel(x, y));
            EXPECT_GE(pixel >> 16 & 0xFF, 0xF0u) << c.size << " at " << x << "," << y;
            EXPECT_EQ(pixel & 0xFFFF, 0u) << c.size << " at " << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace velmira
