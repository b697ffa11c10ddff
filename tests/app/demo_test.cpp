#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "render/png_image.h"
#include "render/surface.h"
#include "run_velmira.h"

namespace velmira {
namespace {

using ::testing::HasSubstr;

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

// The demo game plays to its end with two clicks (a copy is run, so the source tree stays
// clean of save files).
TEST(DemoGame, PlaysToTheEndWithTwoClicks) {
    test::TempDir work;
    std::filesystem::copy(VELMIRA_SOURCE_DIR "/demo", work.path() + "/demo",
                          std::filesystem::copy_options::recursive);
    work.write("input.txt", "20 click 100 100\n40 key 13 down\n41 key 13 up\n");
    const test::RunResult r = test::runVelmira(
        {"--headless", "--frames", "600", "--input", work.path() + "/input.txt", "--screenshot",
         "5:" + work.path() + "/first.png", "--screenshot", "30:" + work.path() + "/moved.png",
         "--dump-vars", "-", work.path() + "/demo"},
        {"XDG_RUNTIME_DIR=" + work.path(), "HOME=" + work.path()}, work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\nt.greeting=プレイヤー\n"));
    EXPECT_THAT(r.out, HasSubstr("\nt.visits=1\n"));
    // The hero's face (a skin-coloured disc) is at x 400 until the first click moves the hero
    // 130 pixels to the left; the room shows where it was.
    constexpr std::uint32_t kSkin = 0xFADCC3;
    EXPECT_TRUE(nearColour(pixelOf(work.path() + "/first.png", 400, 170), kSkin));
    EXPECT_TRUE(nearColour(pixelOf(work.path() + "/moved.png", 270, 170), kSkin));
    EXPECT_FALSE(nearColour(pixelOf(work.path() + "/moved.png", 400, 170), kSkin));
}

}  // namespace
}  // namespace velmira
