#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "render/png_image.h"
#include "render/surface.h"
#include "run_velmira.h"

namespace velmira {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::uint32_t pixelOf(const std::string& pngPath, int x, int y) {
    std::ifstream in(pngPath, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    CSurface image;
    CPng png;
    if (png.decode(image, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
        return 0;
    return static_cast<std::uint32_t>(image.pixel(x, y)) & 0xFFFFFFu;
}

// Opaque pixels of an alpha image blend as d + (255 (s - d) >> 8), a step below s at most.
bool nearColour(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -1 || d > 1) return false;
    }
    return true;
}

// Near-white pixels of the text inside the demo's message box.
int textPixels(const std::string& pngPath) {
    CSurface image;
    if (test::readPng(pngPath, image)) return -1;
    int count = 0;
    for (int y = 470; y < 575; ++y) {
        for (int x = 44; x < 545; ++x) {
            const auto p = static_cast<std::uint32_t>(image.pixel(x, y));
            if ((p & 0xF0F0F0u) == 0xF0F0F0u) ++count;
        }
    }
    return count;
}

// The demo game plays to its end with clicks and keys (a copy is run, so the source tree
// stays clean of save files): its scene fades in, a twinkle flips its frames, the greeting
// fades in character by character in the message box, the next page changes its font, the
// up arrow brings the first page back from the backlog, a link choice is clicked and the hero
// walks to the left.
TEST(DemoGame, PlaysToTheEndWithClicksAndKeys) {
    test::TempDir work;
    std::filesystem::copy(VELMIRA_SOURCE_DIR "/demo", work.path() + "/demo",
                          std::filesystem::copy_options::recursive);
    // The first click shows the rest of the greeting at once, the second goes on. On the
    // second page the up arrow opens the backlog and Escape closes it; a click goes on to the
    // choice, whose first link is clicked; Enter ends the last page.
    work.write("input.txt",
               "70 click 100 100\n75 click 100 100\n160 key 38 down\n161 key 38 up\n"
               "175 key 27 down\n176 key 27 up\n185 click 100 100\n230 click 110 527\n"
               "300 key 13 down\n301 key 13 up\n");
    std::vector<std::string> args = {"--headless", "--frames", "600", "--input",
                                     work.path() + "/input.txt"};
    for (const int frame : {25, 61, 66, 72, 79, 150, 170, 225, 280}) {
        args.push_back("--screenshot");
        args.push_back(std::to_string(frame) + ":" + work.path() + "/" + std::to_string(frame) +
                       ".png");
    }
    args.insert(args.end(), {"--dump-vars", "-", "--log", "-", "--audio-out",
                             work.path() + "/demo.wav", work.path() + "/demo"});
    const test::RunResult r = test::runVelmira(
        args, {"XDG_RUNTIME_DIR=" + work.path(), "HOME=" + work.path()}, work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\nt.greeting=プレイヤー\n"));
    EXPECT_THAT(r.out, HasSubstr("\nt.visits=1\n"));
    // The choice went through the demo's Lua function; its tag filter logged the chime
    // and the walk, which still ran.
    EXPECT_THAT(r.out, HasSubstr("\nt.choice=window\n"));
    EXPECT_THAT(r.err, HasSubstr("demo: tag with se\n"));
    EXPECT_THAT(r.err, HasSubstr("demo: tag with chara\n"));
    // The theme, the voice line and the chime all open, and the five seconds the demo runs
    // for (it exits after the walk) are heard.
    EXPECT_THAT(r.err, Not(HasSubstr("非対応形式")));
    std::ifstream recording(work.path() + "/demo.wav", std::ios::binary);
    const std::string pcm{std::istreambuf_iterator<char>(recording), {}};
    ASSERT_GT(pcm.size(), 44u + 4u * 44100u * 4u);
    int loud = 0;
    for (std::size_t at = 44; at + 2 <= pcm.size(); at += 4 * 441) {
        std::int16_t v;
        std::memcpy(&v, pcm.data() + at, 2);
        if (v > 500 || v < -500) ++loud;
    }
    EXPECT_GT(loud, 250);
    const auto shot = [&](int frame, int x, int y) {
        return pixelOf(work.path() + "/" + std::to_string(frame) + ".png", x, y);
    };
    // The hero's face (a skin-coloured disc) is at x 400, half faded in at frame 25 and whole
    // at frame 61; after the choice the hero has walked 130 pixels to the left.
    constexpr std::uint32_t kSkin = 0xFADCC3;
    const std::uint32_t fading = shot(25, 400, 170);
    EXPECT_GT(fading & 0xFF, 0x40u);
    EXPECT_LT(fading & 0xFF, 0xA0u);
    EXPECT_TRUE(nearColour(shot(61, 400, 170), kSkin));
    EXPECT_TRUE(nearColour(shot(225, 400, 170), kSkin));
    EXPECT_TRUE(nearColour(shot(280, 270, 170), kSkin));
    EXPECT_FALSE(nearColour(shot(280, 400, 170), kSkin));
    // No text before the scene has faded in; then the greeting, in Japanese and Latin letters
    // with its ruby, fades in character by character, and the first click shows all of it.
    EXPECT_EQ(textPixels(work.path() + "/25.png"), 0);
    const int appearing = textPixels(work.path() + "/66.png");
    EXPECT_GT(appearing, 0);
    EXPECT_LT(appearing, 1000);
    const int firstPage = textPixels(work.path() + "/72.png");
    EXPECT_GT(firstPage, 1000);
    // The second page differs; the backlog shows the first page again, whole and at once.
    const int secondPage = textPixels(work.path() + "/150.png");
    EXPECT_GT(secondPage, 500);
    EXPECT_NE(secondPage, firstPage);
    EXPECT_EQ(textPixels(work.path() + "/170.png"), firstPage);
    // The choice page shows its two links.
    EXPECT_GT(textPixels(work.path() + "/225.png"), 300);
    // The twinkle beside the window grows from its first frame to its third.
    constexpr std::uint32_t kTwinkle = 0xFEF4C7;
    EXPECT_FALSE(nearColour(shot(61, 752, 72), kTwinkle));
    EXPECT_TRUE(nearColour(shot(79, 752, 72), kTwinkle));
    // The screen on the wall plays its movie: yellow 1.2 s in (movie frame 17), green after
    // its first loop (2.5 s, frame 37 = frame 7).
    const auto nearRgb = [](std::uint32_t a, std::uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int d =
                static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            if (d < -16 || d > 16) return false;
        }
        return true;
    };
    EXPECT_TRUE(nearRgb(shot(72, 50, 100), 0xFFFF00)) << std::hex << shot(72, 50, 100);
    EXPECT_TRUE(nearRgb(shot(150, 50, 100), 0x00FF00)) << std::hex << shot(150, 50, 100);
}

// The choice page saves the game and loads it again: the loaded game goes on right after
// its save tag (which brings the choice back), with the scene as it was, and plays on to the
// end from there.
TEST(DemoGame, SavesAndLoadsAtTheChoice) {
    test::TempDir work;
    std::filesystem::copy(VELMIRA_SOURCE_DIR "/demo", work.path() + "/demo",
                          std::filesystem::copy_options::recursive);
    // The line of the save tag in the demo's script, whose next line a load resumes at.
    std::ifstream script(work.path() + "/demo/main.iet");
    int line = 0, saveLine = 0;
    for (std::string text; std::getline(script, text);) {
        ++line;
        if (text.find("[save file=\"demo.dat\"]") != std::string::npos) saveLine = line;
    }
    ASSERT_GT(saveLine, 0);
    // To the choice as in the play-through; then "セーブ", "ロード", and the first choice.
    work.write("input.txt",
               "70 click 100 100\n75 click 100 100\n185 click 100 100\n230 click 365 494\n"
               "260 click 475 494\n380 click 110 527\n460 key 13 down\n461 key 13 up\n");
    const test::RunResult r =
        test::runVelmira({"--headless", "--frames", "600", "--input", work.path() + "/input.txt",
                          "--screenshot", "370:" + work.path() + "/370.png", "--dump-vars", "-",
                          "--log", "-", work.path() + "/demo"},
                         {"XDG_RUNTIME_DIR=" + work.path(), "HOME=" + work.path()}, work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(work.path() + "/demo/save/demo.dat"));
    EXPECT_THAT(r.err, HasSubstr("[load file=\"demo.dat\""));
    EXPECT_THAT(r.err, Not(HasSubstr("was not loaded")));
    // Once after the save, once after the load.
    const std::string resumed = "main.iet(" + std::to_string(saveLine + 1) + "): [rp";
    const std::size_t first = r.err.find(resumed);
    ASSERT_NE(first, std::string::npos);
    EXPECT_GT(r.err.find(resumed, r.err.find("[load file=")), r.err.find("[load file="));
    EXPECT_THAT(r.out, HasSubstr("\nt.choice=window\n"));
    // After the load (its transition, then the choice fading in again character by character
    // with the tween settings the save brought back) the hero stands where it stood and the
    // choice is shown again.
    EXPECT_TRUE(nearColour(pixelOf(work.path() + "/370.png", 400, 170), 0xFADCC3));
    EXPECT_GT(textPixels(work.path() + "/370.png"), 300);
}

}  // namespace
}  // namespace velmira
