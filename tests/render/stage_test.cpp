/*
 * Tests CStage on a headless window that keeps its frames: how an 800 x 600 stage is fitted into
 * windows of other sizes (scale, offsets, bars, or a side-cut crop), what the stage reports
 * through its callback, how a side picture tiles into the bars, what reaches the frame after
 * draws, power saving, and resizing. The fixture owns the current window and records the last
 * transform the stage reported, and framePixel reads that window's last kept frame.
 */
#include "render/stage.h"

#include <gtest/gtest.h>

#include "display/layer.h"
#include "platform/headless/headless_window.h"
#include "render/surface.h"

namespace velmira {
namespace {

// Every field starts at -1, so a test can tell whether the callback has written it.
struct StageTransform {
    float scale = -1, offsetX = -1, offsetY = -1;
};

class StageTest : public ::testing::Test {
protected:
    // Replaces the fixture's window with a new headless one of the given size that keeps its
    // frames, and gives the stage a callback that stores each reported (scale, x, y) into
    // transform.
    std::unique_ptr<CStage> makeStage(int windowWidth, int windowHeight, bool sideCut = false,
                                      int powerSaving = 0) {
        window = std::make_unique<CHeadlessWindow>(windowWidth, windowHeight);
        window->setKeepFrames(true);
        CStage::Settings settings;
        settings.stageWidth = 800;
        settings.stageHeight = 600;
        settings.sideCut = sideCut;
        settings.powerSaving = powerSaving;
        return std::make_unique<CStage>(*window, settings, nullptr,
                                        [this](float s, float x, float y) {
                                            transform = {s, x, y};
                                        });
    }
    // Indexes the last frame as rows of lastFrameWidth pixels, using size_t arithmetic throughout.
    std::uint32_t framePixel(int x, int y) const {
        return window->lastFrame()[static_cast<std::size_t>(y) *
                                       static_cast<std::size_t>(window->lastFrameWidth()) +
                                   static_cast<std::size_t>(x)];
    }
    // A layer of the stage's renderer showing a w x h opaque surface of one colour.
    std::shared_ptr<ILayer> solidLayer(CStage& stage, int w, int h, std::uint32_t colour) {
        auto surface = stage.renderer()->createSurface();
        surface->create(w, h, kSurfaceFormatOpaque, false);
        surface->fill(colour);
        auto layer = stage.renderer()->createLayer();
        layer->setSurface(surface);
        return layer;
    }

    std::unique_ptr<CHeadlessWindow> window;
    StageTransform transform;
};

TEST_F(StageTest, WindowOfTheStageSizeShowsNoBarsAndMapsOneToOne) {
    auto stage = makeStage(800, 600);
    EXPECT_FLOAT_EQ(stage->scale(), 1.0f);
    EXPECT_FALSE(stage->sideBar(0)->visible());
    EXPECT_FLOAT_EQ(transform.scale, 1.0f);
    EXPECT_FLOAT_EQ(transform.offsetX, 0.0f);
    EXPECT_FLOAT_EQ(transform.offsetY, 0.0f);
}

TEST_F(StageTest, WideWindowLetterboxesOrCropsWithSideCut) {
    auto stage = makeStage(1280, 720);
    // The factors are 1280 / 800 = 1.6 and 720 / 600 = 1.2; the smaller one is used, leaving (1280
    // - 800 * 1.2) / 2 = 160 pixels on each side.
    EXPECT_FLOAT_EQ(stage->scale(), 1.2f);
    EXPECT_FLOAT_EQ(stage->offsetX(), 160.0f);
    // The callback reports the reciprocal of the stage scale, 1 / 1.2, with the same offset.
    EXPECT_FLOAT_EQ(transform.scale, 600.0f / 720.0f);
    EXPECT_FLOAT_EQ(transform.offsetX, 160.0f);
    ASSERT_TRUE(stage->sideBar(0)->visible());
    // One bar surface, 160 x 720, serves both bars; the second bar starts at 1280 - 160 = 1120.
    EXPECT_EQ(stage->sideBarSurface()->width(), 160);
    EXPECT_EQ(stage->sideBarSurface()->height(), 720);
    EXPECT_FLOAT_EQ(stage->sideBar(0)->left(), 0.0f);
    EXPECT_FLOAT_EQ(stage->sideBar(1)->left(), 1120.0f);
    // The stage's top-left pixel lands at (160, 0), scaled 1.2.
    EXPECT_FLOAT_EQ(stage->screenMatrix().mapX(10, 10), 172.0f);

    auto cut = makeStage(1280, 720, true);
    // With sideCut the larger factor, 1.6, is used, so the 960-pixel-high stage overflows 720 by
    // 240 and is cut by 120 above and below.
    EXPECT_FLOAT_EQ(cut->scale(), 1.6f);
    EXPECT_FLOAT_EQ(cut->offsetY(), -120.0f);
    EXPECT_FALSE(cut->sideBar(0)->visible());
    // transform now holds the second stage's report, 1 / 1.6.
    EXPECT_FLOAT_EQ(transform.scale, 800.0f / 1280.0f);
}

TEST_F(StageTest, TallWindowGetsBarsAboveAndBelow) {
    auto stage = makeStage(800, 700);
    EXPECT_FLOAT_EQ(stage->scale(), 1.0f);
    // At 800 x 700 the factors are 1 and 7/6, so the scale is 1 and the 100 spare rows split into
    // 50 above and 50 below.
    EXPECT_FLOAT_EQ(stage->offsetY(), 50.0f);
    EXPECT_EQ(stage->sideBarSurface()->width(), 800);
    EXPECT_EQ(stage->sideBarSurface()->height(), 50);
    EXPECT_FLOAT_EQ(stage->sideBar(1)->top(), 650.0f);
    stage->root()->setChild("bg", solidLayer(*stage, 800, 600, 0xFF336699));
    stage->commit();
    stage->update();
    ASSERT_TRUE(stage->draw());
    // Row 10 lies in the top bar, row 60 in the stage's first rows, and row 690 in the bottom bar,
    // which starts at 650.
    EXPECT_EQ(framePixel(400, 10) & 0xFFFFFF, 0u);  // bar
    EXPECT_EQ(framePixel(400, 60) & 0xFFFFFF, 0x336699u);
    EXPECT_EQ(framePixel(400, 690) & 0xFFFFFF, 0u);
}

TEST_F(StageTest, SidePictureIsTiledIntoTheBars) {
    auto stage = makeStage(1280, 720);
    auto picture = std::make_shared<CSurface>();
    picture->create(100, 2, kSurfaceFormatAlpha, false);
    // Row 0 holds x and row 1 holds 0x10000 + x, all with alpha zero, so the 0xFF alpha expected
    // in the bar comes from the stage.
    for (int x = 0; x < 100; ++x) {
        reinterpret_cast<std::uint32_t*>(picture->row(0))[x] =
            0x00000000u + static_cast<std::uint32_t>(x);
        reinterpret_cast<std::uint32_t*>(picture->row(1))[x] =
            0x00010000u + static_cast<std::uint32_t>(x);
    }
    stage->setSidePicture(picture);
    ISurface& bar = *stage->sideBarSurface();
    // Rows wrap to the first picture row, columns repeat and the last copy is cut short;
    // the bar stays opaque.
    EXPECT_EQ(static_cast<std::uint32_t>(bar.pixel(0, 0)), 0xFF000000u);
    // Column 105 is column 5 of the second picture copy, and row 1 is picture row 1: 0x10005 with
    // alpha 255.
    EXPECT_EQ(static_cast<std::uint32_t>(bar.pixel(105, 1)), 0xFF010005u);
    // Row 2 wraps to picture row 0; column 159 is column 59 (0x3B) of the second copy, which ends
    // after 60 columns of the 160-wide bar.
    EXPECT_EQ(static_cast<std::uint32_t>(bar.pixel(159, 2)), 0xFF00003Bu);
}

TEST_F(StageTest, RootWithoutChildrenClearsEveryFrameOtherwiseUncoveredPixelsStay) {
    auto stage = makeStage(800, 600);
    stage->update();
    stage->draw();
    EXPECT_EQ(framePixel(5, 5) & 0xFFFFFF, 0u);

    auto layer = solidLayer(*stage, 100, 100, 0xFFFF0000);
    stage->root()->setChild("a", layer);
    stage->commit();
    for (int i = 0; i < 3; ++i) {
        stage->update();
        stage->draw();
    }
    EXPECT_EQ(framePixel(5, 5) & 0xFFFFFF, 0xFF0000u);
    // Moving the layer leaves its old pixels where nothing else draws.
    layer->setLeft(200);
    stage->update();
    stage->draw();
    EXPECT_EQ(framePixel(5, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(framePixel(205, 5) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(StageTest, PowerSavingDrawsOnlyWhenSomethingChanged) {
    auto stage = makeStage(800, 600, false, 1);
    auto layer = solidLayer(*stage, 100, 100, 0xFF00FF00);
    stage->root()->setChild("a", layer);
    stage->commit();  // a commit always asks for the next frame
    stage->update();
    EXPECT_TRUE(stage->draw());
    EXPECT_EQ(stage->powerSaving(), 1);
    stage->update();
    EXPECT_FALSE(stage->draw());  // a still screen costs nothing
    // Taken after the skipped draw, so the check below shows exactly one present for the move.
    const int presents = window->presentCount();

    // A move is seen by the update pass, which consumes its transform bit before the draw
    // asks: it must still be drawn.
    layer->setLeft(300);
    stage->update();
    EXPECT_TRUE(stage->draw());
    EXPECT_EQ(framePixel(305, 5) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(window->presentCount(), presents + 1);
    stage->update();
    EXPECT_FALSE(stage->draw());

    stage->requestRedraw();  // the window lost its content
    stage->update();
    EXPECT_TRUE(stage->draw());
}

TEST_F(StageTest, ResizingTheWindowRefitsTheStage) {
    auto stage = makeStage(800, 600);
    window->setClientSize(1200, 900);
    stage->onWindowResized();
    EXPECT_EQ(stage->renderer()->width(), 1200);
    // 1200 / 800 and 900 / 600 are both 1.5.
    EXPECT_FLOAT_EQ(stage->scale(), 1.5f);
    EXPECT_FALSE(stage->sideBar(0)->visible());  // equal factors: no bars
    CSurface shot;
    // The capture has the window's size, not the stage's, and is opaque.
    stage->capture(shot);
    EXPECT_EQ(shot.width(), 1200);
    EXPECT_EQ(shot.format(), kSurfaceFormatOpaque);
}

}  // namespace
}  // namespace velmira
