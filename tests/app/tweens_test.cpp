// Tweens as the player sees them: small games run by the headless runner, checked through the
// pixels of screenshots taken at the frames the pacer's clock gives (frame 1 at tick 1, then
// 17, 34, 50, 67, 84, 100, ...; frame 13 at 200, frame 31 at 500) and through their variables.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/surface.h"
#include "run_velmira.h"

namespace velmira {
namespace {

using test::RunResult;
using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(Tweens, ALayerMovesAtThePacersTimes) {
    TempDir game, shots;
    game.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\nWIDTH=64\nHEIGHT=48\n");
    // The move's clock starts at tick 17: left = (tick - 17) / 10, shown without a commit.
    game.write("main.iet",
               "[lyc id=\"0\" width=\"64\" height=\"48\" color=\"000000\"]"
               "[lyc id=\"a\" width=\"8\" height=\"8\" color=\"FF0000\"][flip]"
               "[lytween id=\"a\" param=\"left\" to=\"400\" time=\"4000\"][stop]");
    const struct {
        int frame;
        int firstRed;  // the red 8 pixels start here
    } cases[] = {{1, 0}, {13, 18}, {31, 48}};
    std::vector<std::string> options = {"--frames", "31"};
    for (const auto& c : cases)
        options.insert(options.end(),
                       {"--screenshot", std::to_string(c.frame) + ":" + shots.path() + "/" +
                                            std::to_string(c.frame) + ".png"});
    const RunResult r = test::runGame(game, options);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& c : cases) {
        CSurface shot;
        ASSERT_FALSE(test::readPng(shots.path() + "/" + std::to_string(c.frame) + ".png", shot));
        for (int x = 0; x < 64; ++x) {
            const bool red = x >= c.firstRed && x < c.firstRed + 8;
            EXPECT_EQ(static_cast<std::uint32_t>(shot.pixel(x, 4)) & 0xFFFFFFu,
                      red ? 0xFF0000u : 0u)
                << "frame " << c.frame << " at " << x;
        }
    }
}

TEST(Tweens, ScriptsWaitForSyncTweensAndSequences) {
    TempDir game;
    game.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\nWIDTH=64\nHEIGHT=48\n");
    // A sync tween ends at tick 117 (frame 8); a chain of zero-length tweens, one of them
    // synced, ends in the frame after `/tweenset` (frame 9).
    game.write("main.iet",
               "[lyc id=\"a\" width=\"8\" height=\"8\" color=\"FF0000\"][flip]"
               "[lytween id=\"a\" param=\"left\" to=\"10\" time=\"100\" sync=\"1\"]"
               "[var name=\"synced\" data=\"1\"][tweenset]"
               "[lytween id=\"a\" param=\"top\" to=\"1\"][lytween id=\"a\" param=\"top\" to=\"2\" "
               "sync=\"1\"][/tweenset][var name=\"chained\" data=\"1\"][stop]");
    const struct {
        int frames;
        std::vector<const char*> present, absent;
    } cases[] = {
        {7, {}, {"\nsynced=1\n"}},
        {8, {"\nsynced=1\n"}, {"\nchained=1\n"}},
        {9, {"\nchained=1\n"}, {}},
    };
    for (const auto& c : cases) {
        const RunResult r = test::runGame(game, {"--frames", std::to_string(c.frames)});
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* p : c.present)
            EXPECT_THAT(r.out, HasSubstr(p)) << c.frames;
        for (const char* a : c.absent)
            EXPECT_THAT(r.out, Not(HasSubstr(a))) << c.frames;
    }
}

}  // namespace
}  // namespace velmira
