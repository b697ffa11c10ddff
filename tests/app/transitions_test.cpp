// Transitions as the player sees them: small 64 x 48 games run by the headless runner,
// checked through the pixels of screenshots taken at the frames the pacer's clock gives (frame
// 1 at tick 1, then 17, 34, 50, 67, 84, 100, ...; frame 31 at 500, frame 61 at 1000), and
// through their variables and logs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "render/png_image.h"
#include "render/surface.h"
#include "run_velmira.h"

namespace velmira {
namespace {

using test::RunResult;
using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

// Colours are 0xRRGGBB, compared with screenshot pixels whose top byte has been masked off.
constexpr std::uint32_t kRed = 0xFF0000u;
constexpr std::uint32_t kBlue = 0x0000FFu;
constexpr std::uint32_t kBlack = 0x000000u;

// A screenshot pixel and the colour expected there (RGB, each channel within the case's
// tolerance).
struct Probe {
    // The frame whose screenshot holds the probe, passed to --screenshot as "frame:path".
    int frame;
    int x, y;
    std::uint32_t rgb;
};

// Compares the blue, green and red bytes (shifts 0, 8 and 16) and ignores the top byte. For
// example, 0x80007E is within tolerance 2 of 0x7F007F, while tolerance 0 demands an exact match.
bool near(std::uint32_t actual, std::uint32_t expected, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) return false;
    }
    return true;
}

// An 8-bit gray image whose pixel (x, y) is value(x, y).
void writeRule(const TempDir& game, const std::string& name, int width, int height,
               const std::function<int(int, int)>& value) {
    CSurface rule;
    // create and CPng::save report failure with true, hence ASSERT_FALSE. Values are cast to one
    // byte, and both rules used here stay below 256: ramp 4x reaches 252, tile 16x reaches 240.
    ASSERT_FALSE(rule.create(width, height, kSurfaceFormatMask, false));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rule.row(y)[x] = static_cast<std::uint8_t>(value(x, y));
    COutputBuffer png(1024);
    ASSERT_FALSE(CPng().save(rule, png, -1));
    game.write(name, std::string(reinterpret_cast<const char*>(png.data()), png.size()));
}

// Blue shown, red made on the back page: the tags that follow change one to the other.
const std::string kBlueThenRed =
    "[lyc id=\"bg\" width=\"64\" height=\"48\" color=\"0000FF\"][flip]"
    "[lyc id=\"bg\" width=\"64\" height=\"48\" color=\"FF0000\"]";

// Worked example for the cross-fade case, whose clock starts at tick 17. Frame 5 is at tick 67,
// which is 50 of 100 ticks, giving 0x7F007F. Frame 7 is at tick 100, which is 83%, giving red 0xD3
// and blue 0x2B. For the ramp wipe at step 123, x=30 has rule 120 and is red, while x=31 has 124
// and is still blue. In the tiled rule, x=21 repeats x=5.
TEST(Transitions, PicturesAtThePacersFrames) {
    struct Case {
        const char* what;
        std::string scenario;
        std::string input;
        int frames;
        // Each channel may differ by this much, and 0 demands an exact match.
        int tolerance;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"a cross-fade blends the new picture in and shows it at the end",
         kBlueThenRed + "[trans type=\"1\" time=\"100\"][stop]",
         "",
         8,
         2,
         {{1, 5, 5, kBlue},
          {2, 5, 5, kBlue},
          {5, 5, 5, 0x7F007F},
          {7, 5, 5, 0xD3002B},
          {8, 5, 5, kRed}}},
        {"a rule wipe uncovers the dark rule pixels first (rule = 4x, step 123 at tick 500)",
         kBlueThenRed + "[trans type=\"2\" rule=\"ramp\" vague=\"0\" time=\"1000\"][stop]",
         "",
         62,
         1,  // the masked image's opaque pixels blend one step darker
         {{2, 1, 5, kBlue},
          {31, 30, 5, kRed},
          {31, 31, 5, kBlue},
          {61, 63, 5, kBlue},
          {62, 63, 5, kRed}}},
        {"a small rule is tiled, and vague softens the edge (step 122, edge 90 to 154)",
         kBlueThenRed + "[trans type=\"2\" rule=\"tile\" vague=\"32\" time=\"1000\"][stop]",
         "",
         31,
         3,
         {{31, 5, 40, kRed},
          {31, 21, 40, kRed},
          {31, 53, 3, kRed},
          {31, 8, 40, 0x670097},
          {31, 10, 40, kBlue},
          {31, 26, 40, kBlue}}},
        {"a click ends a transition at once",
         kBlueThenRed + "[trans type=\"1\" time=\"1000\"][stop]",
         "5 click 5 5\n",
         5,
         2,
         {{4, 5, 5, 0x0700F7}, {5, 5, 5, kRed}}},
        {"with input 0 a click does not shorten it",
         kBlueThenRed + "[trans type=\"1\" time=\"1000\" input=\"0\"][stop]",
         "5 click 5 5\n",
         7,
         2,
         {{5, 5, 5, 0x0C00F2}, {7, 5, 5, 0x1400EA}}},
        {"a fade to an empty tree fades to black, not to the last transition's picture",
         kBlueThenRed +
             "[trans type=\"1\" time=\"0\"][lydel id=\"bg\"][trans type=\"1\" time=\"100\"]"
             "[stop]",
         "",
         9,
         2,
         {{2, 5, 5, kRed}, {6, 5, 5, 0x7F0000}, {9, 5, 5, kBlack}}},
        {"a flip from a handler during the wait shows the new picture; the end commits again",
         kBlueThenRed +
             "[lytween id=\"bg\" param=\"top\" from=\"0\" to=\"0\" time=\"50\" label=\"flip\"]"
             "[trans type=\"1\" time=\"200\" input=\"0\"][var name=\"x\" data=\"1\"][stop]\n"
             "*flip\n[flip][lydel id=\"bg\"][wait time=\"1000\"]",
         "",
         14,
         0,
         {{1, 5, 5, kBlue}, {5, 5, 5, kRed}, {13, 5, 5, kRed}, {14, 5, 5, kBlack}}},
    };
    // Every case gets a fresh game and screenshot folder, and both rule images are written even
    // when the case does not use them.
    for (const Case& c : cases) {
        TempDir game, shots;
        game.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\nWIDTH=64\nHEIGHT=48\n");
        writeRule(game, "ramp.png", 64, 48, [](int x, int) { return x * 4; });
        writeRule(game, "tile.png", 16, 16, [](int x, int) { return x * 16; });
        game.write("main.iet", c.scenario);
        std::vector<std::string> options = {"--frames", std::to_string(c.frames)};
        // Probes on the same frame repeat the same --screenshot option and path, so one file
        // serves them all.
        for (const Probe& p : c.probes) {
            const std::string shot = std::to_string(p.frame) + ":" + shots.path() + "/" +
                                     std::to_string(p.frame) + ".png";
            options.insert(options.end(), {"--screenshot", shot});
        }
        const RunResult r = test::runGame(game, options, c.input);
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
        for (const Probe& p : c.probes) {
            CSurface shot;
            ASSERT_FALSE(test::readPng(shots.path() + "/" + std::to_string(p.frame) + ".png", shot))
                << c.what << ": frame " << p.frame;
            const std::uint32_t rgb = static_cast<std::uint32_t>(shot.pixel(p.x, p.y)) & 0xFFFFFFu;
            EXPECT_TRUE(near(rgb, p.rgb, c.tolerance))
                << c.what << ": frame " << p.frame << " at " << p.x << "," << p.y << " shows "
                << std::hex << rgb << ", expected " << p.rgb;
        }
    }
}

// Variables are looked for on stdout and the unreadable rule's report on stderr. The "\n" on both
// sides makes each match a whole dump line.
TEST(Transitions, ScriptsWaitForTheirEnd) {
    TempDir game;
    game.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\nWIDTH=64\nHEIGHT=48\n");
    // The fade's clock starts at tick 17, so it ends at tick 217 (frame 14); a rule that cannot
    // be read is reported and the script goes on.
    game.write("main.iet",
               "[trans type=\"1\" time=\"200\" input=\"0\"][var name=\"faded\" data=\"1\"]"
               "[trans type=\"2\" rule=\"missing\" time=\"200\"][var name=\"after\" data=\"1\"]"
               "[stop]");
    const struct {
        int frames;
        std::vector<const char*> present, absent;
    } cases[] = {
        {13, {}, {"\nfaded=1\n"}},
        {14, {"\nfaded=1\n", "\nafter=1\n"}, {}},
    };
    for (const auto& c : cases) {
        const RunResult r =
            test::runGame(game, {"--frames", std::to_string(c.frames), "--log", "-"});
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* p : c.present)
            EXPECT_THAT(r.out, HasSubstr(p)) << c.frames;
        for (const char* a : c.absent)
            EXPECT_THAT(r.out, Not(HasSubstr(a))) << c.frames;
    }
    // The report quotes the tag with its attributes in name order (rule, time, type), not in the
    // order the script wrote them.
    const RunResult r = test::runGame(game, {"--frames", "14", "--log", "-"});
    EXPECT_THAT(r.err, HasSubstr("[trans rule=\"missing\" time=\"200\" type=\"2\"] "
                                 "エクスターナルトランジション用のルール画像が読み込めません。"));
}

}  // namespace
}  // namespace velmira
