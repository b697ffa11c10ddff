#include "render/scaled_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

#include "display/layer.h"
#include "platform/headless/headless_window.h"
#include "render/stage.h"

namespace velmira {
namespace {

constexpr std::uint32_t kStageGray = 0xFF808080u;

std::uint32_t pixelAt(const ISurface& s, int x, int y) {
    return static_cast<std::uint32_t>(s.pixel(x, y));
}

// A captured frame: black bars `barX` wide on the left and right and `barY` high above and
// below, the stage between them one gray.
std::shared_ptr<CSurface> frameWithBars(int width, int height, int barX, int barY) {
    auto s = std::make_shared<CSurface>();
    EXPECT_FALSE(s->create(width, height, kSurfaceFormatOpaque, false));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool bar = x < barX || x >= width - barX || y < barY || y >= height - barY;
            std::uint8_t* p = s->row(y) + x * 4;
            const std::uint8_t v = bar ? 0 : 0x80;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    return s;
}

TEST(ScaledCapture, ReadsOnlyTheStagePartOfThePicture) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        int width, height, barX, barY;
        float offsetX, offsetY;
        int targetWidth, targetHeight;
    };
    const Case cases[] = {
        // A 1280 x 720 stage at 1.5 in 1920 x 1200: halved twice, then sampled to 320 x 180.
        {"bars above and below", 1920, 1200, 0, 60, 0, 60, 320, 180},
        {"bars beside", 1280, 720, 160, 0, 160, 0, 100, 75},
        {"side cut: the stage is cropped", 1280, 720, 0, 0, 0, -120, 200, 150},
        {"side cut the other way", 720, 1280, 0, 0, -300.5f, 0, 37, 61},
        {"odd size, half-pixel bars", 7, 5, 1, 0, 0.5f, 0, 3, 2},
        {"odd size, scaled up", 7, 5, 1, 0, 0.5f, 0, 13, 11},
        {"offsets beyond the picture", 10, 10, 0, 0, 25, 40, 4, 4},
        {"offsets beyond the picture, negative", 10, 10, 0, 0, -2e9f, -25, 3, 30},
        {"offsets that are no numbers", 9, 6, 0, 0, kNaN, kInf, 5, 5},
        {"one pixel from many", 640, 480, 0, 0, 0, 0, 1, 1},
        {"a strip", 640, 480, 0, 0, 0, 0, 600, 1},
        {"one pixel wide", 1, 300, 0, 0, 0, 0, 16, 3},
    };
    for (const Case& c : cases) {
        const auto picture = frameWithBars(c.width, c.height, c.barX, c.barY);
        const auto out =
            scaledCapture(*picture, c.offsetX, c.offsetY, c.targetWidth, c.targetHeight);
        ASSERT_TRUE(out) << c.what;
        EXPECT_EQ(out->format(), kSurfaceFormatOpaque) << c.what;
        ASSERT_EQ(out->width(), c.targetWidth) << c.what;
        ASSERT_EQ(out->height(), c.targetHeight) << c.what;
        // A bar pixel taking any part in a sample would darken it.
        int wrong = 0;
        for (int y = 0; y < out->height(); ++y)
            for (int x = 0; x < out->width(); ++x)
                wrong += pixelAt(*out, x, y) != kStageGray;
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

TEST(ScaledCapture, SamplesFromTheTopLeftWithClampedNeighbours) {
    // Red 0, 100, 200, 255 in one row: two target pixels step 4 * 65535 / 2 source pixels,
    // so the second lies just short of the third source pixel.
    CSurface ramp;
    ASSERT_FALSE(ramp.create(4, 1, kSurfaceFormatOpaque, false));
    const std::uint8_t reds[4] = {0, 100, 200, 255};
    for (int x = 0; x < 4; ++x)
        ramp.row(0)[x * 4 + 2] = reds[x];
    const auto half = scaledCapture(ramp, 0, 0, 2, 1);
    ASSERT_TRUE(half);
    EXPECT_EQ(pixelAt(*half, 0, 0), 0xFF000000u);
    EXPECT_EQ(pixelAt(*half, 1, 0), 0xFFC70000u);  // (100 + 200 * 255) / 256 = 199

    // Scaled up, the last source pixel's right neighbour is itself.
    const auto wide = scaledCapture(ramp, 0, 0, 8, 3);
    ASSERT_TRUE(wide);
    EXPECT_EQ(pixelAt(*wide, 7, 2), 0xFFFF0000u);
    EXPECT_EQ(pixelAt(*wide, 1, 1), 0xFF310000u);  // half-way to 100, rounded down
}

TEST(ScaledCapture, NothingToScale) {
    CSurface none, gray;
    ASSERT_FALSE(gray.create(4, 4, kSurfaceFormatMask, false));
    const auto picture = frameWithBars(4, 4, 0, 0);
    EXPECT_FALSE(scaledCapture(none, 0, 0, 2, 2));
    EXPECT_FALSE(scaledCapture(gray, 0, 0, 2, 2));
    EXPECT_FALSE(scaledCapture(*picture, 0, 0, 0, 2));
    EXPECT_FALSE(scaledCapture(*picture, 0, 0, 2, -1));
    EXPECT_FALSE(CScreenshot().scaled(2, 2));
}

TEST(StageScreenshot, KeepsTheWholeFrameAndScalesOnlyTheStage) {
    // A 1280 x 720 stage shown at 1.5 in a 1920 x 1200 window: bars of 60 rows above and below.
    CHeadlessWindow window(1920, 1200);
    CStage::Settings settings;
    settings.stageWidth = 1280;
    settings.stageHeight = 720;
    CStage stage(window, settings, nullptr, nullptr);
    ASSERT_FLOAT_EQ(stage.offsetY(), 60.0f);
    auto surface = stage.renderer()->createSurface();
    ASSERT_FALSE(surface->create(1280, 720, kSurfaceFormatOpaque, false));
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
            reinterpret_cast<std::uint32_t*>(surface->row(y))[x] =
                y < 72 ? 0xFF00FF00u : 0xFFFF0000u;
    auto layer = stage.renderer()->createLayer();
    layer->setSurface(surface);
    stage.root()->setChild("bg", std::make_shared<CVelmiraLayer>(layer, 0));
    stage.commit();
    stage.update();
    ASSERT_TRUE(stage.draw());

    EXPECT_FALSE(stage.scaledCapture(320, 180));
    stage.takeScreenshot();
    const CScreenshot& shot = stage.screenshot();
    ASSERT_TRUE(shot.picture());
    EXPECT_EQ(shot.picture()->width(), 1920);
    EXPECT_EQ(shot.picture()->height(), 1200);
    EXPECT_EQ(pixelAt(*shot.picture(), 5, 5) & 0xFFFFFFu, 0u);  // a bar is in the picture
    EXPECT_FLOAT_EQ(shot.offsetY(), 60.0f);

    // Later frames do not change the kept picture.
    layer->setVisible(false);
    stage.update();
    stage.draw();
    const auto thumb = stage.scaledCapture(320, 180);
    ASSERT_TRUE(thumb);
    // The compositor's own scaling of the layer may leave a channel one short of 255.
    const auto near = [&](int x, int y, std::uint32_t rgb) {
        const std::uint32_t p = pixelAt(*thumb, x, y);
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = static_cast<int>((p >> shift) & 0xFF);
            const int e = static_cast<int>((rgb >> shift) & 0xFF);
            if (std::abs(a - e) > 2) return false;
        }
        return true;
    };
    EXPECT_TRUE(near(0, 0, 0x00FF00u));     // the stage's top, not the bar
    EXPECT_TRUE(near(319, 15, 0x00FF00u));  // the green tenth ends near row 18
    EXPECT_TRUE(near(0, 21, 0xFF0000u));
    EXPECT_TRUE(near(319, 179, 0xFF0000u));  // the stage's bottom, not the bar
}

}  // namespace
}  // namespace velmira
