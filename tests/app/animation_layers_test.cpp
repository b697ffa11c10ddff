// Flip-book animations as the player sees them: small games run by the
// headless runner, whose virtual clock gives frame N the time of the pacer's schedule (frames
// 1, 7, 8, 13, 14, 19, 20 at 1, 100, 117, 200, 217, 300, 317 ms), checked through the pixels
// of their screenshots.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "render/surface.h"
#include "run_velmira.h"

namespace velmira {
namespace {

using ::testing::HasSubstr;

constexpr std::uint32_t kBlack = 0x000000u;
constexpr std::uint32_t kRed = 0xFF0000u;
constexpr std::uint32_t kGreen = 0x00FF00u;
constexpr std::uint32_t kBlue = 0x0000FFu;

// What a screenshot shows at one point.
struct Probe {
    int x, y;
    std::uint32_t rgb;
};

// Each channel within 2: images with an alpha channel blend as d + (sa (s - d) >> 8), so an
// opaque 255 shows as 254.
bool near(std::uint32_t actual, std::uint32_t expected) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > 2) return false;
    }
    return true;
}

// A 64 x 48 game with 8 x 8 images r, g and b, run headless with screenshots.
class AnimationLayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeSolidPng(game, "r.png", 8, 8, 0xFFFF0000u);
        test::writeSolidPng(game, "g.png", 8, 8, 0xFF00FF00u);
        test::writeSolidPng(game, "b.png", 8, 8, 0xFF0000FFu);
    }

    // Runs `scenario` (after a black background, layer "0", below every named layer) for `frames`
    // frames and checks the probes of each frame's screenshot.
    test::RunResult play(const std::string& scenario, int frames,
                         const std::map<int, std::vector<Probe>>& expected, const std::string& what,
                         const std::string& settings = "") {
        game.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\nWIDTH=64\nHEIGHT=48\n" + settings);
        game.write("main.iet",
                   "[lyc id=\"0\" width=\"64\" height=\"48\" color=\"000000\"]" + scenario);
        std::vector<std::string> options = {"--frames", std::to_string(frames), "--log", "-"};
        for (const auto& [frame, probes] : expected)
            options.insert(options.end(),
                           {"--screenshot", std::to_string(frame) + ":" + shot(frame)});
        const test::RunResult r = test::runGame(game, options);
        EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
        for (const auto& [frame, probes] : expected) {
            CSurface picture;
            if (test::readPng(shot(frame), picture)) {
                ADD_FAILURE() << what << ": no screenshot of frame " << frame;
                continue;
            }
            for (const Probe& p : probes) {
                const auto rgb = static_cast<std::uint32_t>(picture.pixel(p.x, p.y)) & 0xFFFFFFu;
                EXPECT_TRUE(near(rgb, p.rgb)) << what << ": frame " << frame << " at " << p.x << ","
                                              << p.y << std::hex << " shows " << rgb;
            }
        }
        return r;
    }
    std::string shot(int frame) const {
        return shots.path() + "/" + std::to_string(frame) + ".png";
    }

    test::TempDir game, shots;
};

TEST_F(AnimationLayersTest, FramesFollowTheClockAndTheirLoops) {
    // Red from 0, green from 100, blue from 200 ms; the animation's clock starts with the
    // draw of frame 1 (tick 1).
    const std::string frames =
        "[anime id=\"a\" mode=\"add\" file=\"g\" time=\"100\"]"
        "[anime id=\"a\" mode=\"add\" file=\"b\" time=\"200\"]";
    const auto at = [](std::uint32_t rgb) { return std::vector<Probe>{{2, 2, rgb}}; };
    struct Case {
        const char* what;
        std::string scenario;
        std::map<int, std::vector<Probe>> expected;
        std::string settings;
    };
    const Case cases[] = {
        {"cycle of 300 ms, endless",
         "[anime id=\"a\" mode=\"init\" file=\"r\"]" + frames +
             "[anime id=\"a\" mode=\"end\" time=\"300\"][flip][stop]",
         {{1, at(kRed)},
          {7, at(kRed)},
          {8, at(kGreen)},
          {13, at(kGreen)},
          {14, at(kBlue)},
          {19, at(kBlue)},
          {20, at(kRed)},
          {26, at(kGreen)},
          {44, at(kGreen)}},
         ""},
        {"the same with power saving",
         "[anime id=\"a\" mode=\"init\" file=\"r\"]" + frames +
             "[anime id=\"a\" mode=\"end\" time=\"300\"][flip][stop]",
         {{7, at(kRed)}, {8, at(kGreen)}, {14, at(kBlue)}, {20, at(kRed)}},
         "POWER_SAVING=1\n"},
        {"one further cycle, then the last frame stays",
         "[anime id=\"a\" mode=\"init\" file=\"r\" loop=\"1\"]" + frames +
             "[anime id=\"a\" mode=\"end\" time=\"300\"][flip][stop]",
         {{20, at(kRed)}, {26, at(kGreen)}, {37, at(kBlue)}, {38, at(kBlue)}, {44, at(kBlue)}},
         ""},
        {"without an end marker the animation runs once",
         "[anime id=\"a\" mode=\"init\" file=\"r\"]" + frames + "[flip][stop]",
         {{7, at(kRed)}, {8, at(kGreen)}, {14, at(kBlue)}, {20, at(kBlue)}, {44, at(kBlue)}},
         ""},
        {"a frame at time 0 changes nothing",
         "[anime id=\"a\" mode=\"init\" file=\"r\"][anime id=\"a\" mode=\"add\" file=\"g\" "
         "time=\"0\"][anime id=\"a\" mode=\"end\" time=\"0\"][flip][stop]",
         {{1, at(kRed)}, {30, at(kRed)}},
         ""},
        {"shown after the commit, and timed from it",
         "[anime id=\"a\" mode=\"init\" file=\"r\"]" + frames +
             "[anime id=\"a\" mode=\"end\" time=\"300\"][wait time=\"100\"][flip][stop]",
         // The wait ends in frame 8 (tick 117): the first cycle runs from there.
         {{7, at(kBlack)}, {8, at(kRed)}, {13, at(kRed)}, {14, at(kGreen)}},
         ""},
    };
    for (const Case& c : cases)
        play(c.scenario, 44, c.expected, c.what, c.settings);
}

TEST_F(AnimationLayersTest, FramesKeepTheirPlacesInTheMovingLayer) {
    // Each frame's own left and top place it in the animation layer; lyprop moves them all.
    play(
        "[anime id=\"a\" mode=\"init\" file=\"r\" left=\"10\"]"
        "[anime id=\"a\" mode=\"add\" file=\"g\" time=\"100\" left=\"20\" top=\"5\"]"
        "[anime id=\"a\" mode=\"end\" time=\"200\"][lyprop id=\"a\" left=\"4\" top=\"3\"]"
        "[flip][stop]",
        8,
        {{7, {{14, 3, kRed}, {21, 10, kRed}, {13, 3, kBlack}, {22, 3, kBlack}}},
         {8, {{24, 8, kGreen}, {31, 15, kGreen}, {14, 3, kBlack}}}},
        "frame positions");
}

TEST_F(AnimationLayersTest, FramesAddedAfterAPropertyEditSurviveTheCommit) {
    // The lyprop makes the node's back page before the frames come; the flip makes that page
    // the front one. The tags run in frame 5 (tick 67, 66 ms into the animation).
    play(
        "[anime id=\"a\" mode=\"init\" file=\"r\"][flip][wait time=\"50\"]"
        "[lyprop id=\"a\" left=\"4\"][anime id=\"a\" mode=\"add\" file=\"g\" time=\"100\"]"
        "[anime id=\"a\" mode=\"end\" time=\"200\"][flip][stop]",
        20,
        {{4, {{1, 1, kRed}}},
         {7, {{5, 1, kRed}, {1, 1, kBlack}}},
         {8, {{5, 1, kGreen}}},
         {14, {{5, 1, kRed}}},
         {20, {{5, 1, kGreen}}}},
        "frames added to a split node");
}

}  // namespace
}  // namespace velmira
