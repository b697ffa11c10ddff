#include "display/layer_set.h"

#include "common/charset.h"
#include "render/gdi_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace velmira {
namespace {

// An opaque pixel of a group image (format 2, alpha 255) blends as d + (255 (s - d) >> 8):
// 255 over 0 gives 254, 0 over 255 gives 0.
constexpr std::uint32_t kRedOverGreen = 0xFE0000u;
constexpr std::uint32_t kBlueOverGreen = 0x0000FEu;
constexpr std::uint32_t kWhiteOverGreen = 0xFEFFFEu;

// An image layer that counts how often it is painted.
class CountingLayer : public CLayer {
public:
    void onDraw(const CMatrix2D& m, float alpha, int changes) override {
        ++draws;
        CLayer::onDraw(m, alpha, changes);
    }
    int draws = 0;
};

class GroupRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(renderer->create(32, 32, kSurfaceFormatOpaque, true));
        renderer->fill(0x0000FF00u);  // green
    }
    std::shared_ptr<CLayerSet> group() {
        return std::make_shared<CLayerSet>(renderer, kCharsetUtf8);
    }
    // A leaf holding a w x h opaque image of one colour at (x, y).
    std::shared_ptr<CLayerSet> image(int w, int h, std::uint32_t rgb, float x, float y,
                                     std::shared_ptr<CountingLayer>* out = nullptr) {
        auto surface = std::make_shared<CSurface>();
        EXPECT_FALSE(surface->create(w, h, kSurfaceFormatOpaque, false));
        surface->fill(rgb);
        auto layer = std::make_shared<CountingLayer>();
        layer->setRenderer(renderer);
        layer->setSurface(surface);
        layer->setLeft(x);
        layer->setTop(y);
        if (out != nullptr) *out = layer;
        return std::make_shared<CLayerSet>(layer, kCharsetUtf8);
    }
    // One stage frame: update, then draw.
    void frame() {
        root.update(CMatrix2D(), 1);
        root.commitChanges();
        root.draw(CMatrix2D(), 1);
        root.commitChanges();
    }
    std::uint32_t px(int x, int y) const {
        return static_cast<std::uint32_t>(renderer->pixel(x, y)) & 0xFFFFFFu;
    }

    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    CLayerSet root{renderer, kCharsetUtf8};
};

TEST_F(GroupRenderTest, ImageIsRepaintedOnlyWhenSomethingBelowChanged) {
    auto g = group();
    g->setGroupRendering(true);
    ASSERT_TRUE(g->groupRendering());
    std::shared_ptr<CountingLayer> child;
    g->setChild("a", image(2, 2, 0xFF0000u, 2, 3, &child));
    g->setLeft(10);
    root.setChild("g", g);
    root.commit();

    frame();
    EXPECT_EQ(child->draws, 1);
    // The image spans the children's bounds and sits where they are.
    auto target = g->groupTarget();
    ASSERT_TRUE(target && target->surface());
    EXPECT_EQ(target->surface()->width(), 2);
    EXPECT_EQ(target->left(), 2);
    EXPECT_EQ(px(12, 3), kRedOverGreen);
    EXPECT_EQ(px(13, 4), kRedOverGreen);
    EXPECT_EQ(px(14, 4), 0x00FF00u);
    EXPECT_EQ(px(12, 5), 0x00FF00u);
    EXPECT_EQ(&renderer->renderTarget(), static_cast<ISurface*>(renderer.get()));

    frame();
    frame();
    EXPECT_EQ(child->draws, 1);  // nothing changed: the old image is drawn again

    g->setLeft(0);  // the group moves: the image moves, its content stays
    frame();
    EXPECT_EQ(child->draws, 1);
    EXPECT_EQ(px(2, 3), kRedOverGreen);

    child->setAlpha(0.5f);  // a child changes: repaint
    frame();
    EXPECT_EQ(child->draws, 2);
    frame();
    EXPECT_EQ(child->draws, 2);
}

TEST_F(GroupRenderTest, GroupAlphaAppliesOnceToTheWholeImage) {
    auto g = group();
    g->setGroupRendering(true);
    g->setChild("1", image(4, 1, 0xFF0000u, 0, 0));
    g->setChild("2", image(2, 1, 0x0000FFu, 2, 0));  // overlaps the right half
    g->setAlpha(0.5f);
    root.setChild("g", g);
    root.commit();
    frame();
    // Blue over red inside the image (alpha 255), then the image at A = 128 over green,
    // d + (sa (A (s - d) >> 8) >> 8): its own channel 255 * 127 >> 8 = 126, green
    // 255 + (255 * -128 >> 8) = 127.
    EXPECT_EQ(px(0, 0), 0x7E7F00u);
    EXPECT_EQ(px(3, 0), 0x007F7Eu);  // no red shows through the blue
}

TEST_F(GroupRenderTest, ClipRectShowsPartOfTheGroupAtItsOrigin) {
    auto g = group();
    g->setGroupRendering(true);
    g->setChild("a", image(4, 4, 0xFF0000u, 0, 0));
    g->setChild("b", image(1, 1, 0x0000FFu, 2, 2));
    g->setClipRect(TRectF(2, 2, 2, 2));
    g->setLeft(20);
    g->setTop(20);
    root.setChild("g", g);
    root.commit();
    frame();
    EXPECT_EQ(px(20, 20), kBlueOverGreen);
    EXPECT_EQ(px(21, 21), kRedOverGreen);
    EXPECT_EQ(px(22, 22), 0x00FF00u);
    EXPECT_EQ(px(19, 19), 0x00FF00u);
}

TEST_F(GroupRenderTest, NestedGroupsRestoreTheOuterTarget) {
    auto outer = group();
    auto inner = group();
    outer->setGroupRendering(true);
    inner->setGroupRendering(true);
    inner->setChild("a", image(1, 1, 0x0000FFu, 1, 0));
    outer->setChild("a", image(3, 1, 0xFF0000u, 0, 0));
    outer->setChild("b", inner);
    outer->setChild("c", image(1, 1, 0xFFFFFFu, 2, 0));  // drawn after the inner group
    root.setChild("o", outer);
    root.commit();
    frame();
    EXPECT_EQ(px(0, 0), kRedOverGreen);
    EXPECT_EQ(px(1, 0), kBlueOverGreen);
    EXPECT_EQ(px(2, 0), kWhiteOverGreen);
    EXPECT_EQ(&renderer->renderTarget(), static_cast<ISurface*>(renderer.get()));
    EXPECT_FALSE(renderer->replaceNextDraw());
}

TEST_F(GroupRenderTest, BackStateGetsItsOwnImageUntilCommit) {
    auto g = group();
    g->setGroupRendering(true);
    g->setChild("a", image(2, 2, 0xFF0000u, 0, 0));
    root.setChild("g", g);
    root.commit();
    frame();
    const auto front = g->groupTarget();
    EXPECT_EQ(g->groupTargetBack(), front);

    g->setChild("a", image(2, 2, 0x0000FFu, 0, 0));  // edits the back state
    auto shot = renderer->createSurface();
    ASSERT_FALSE(shot->create(32, 32, kSurfaceFormatOpaque, true));
    renderer->setRenderTarget(shot);
    renderer->setReplaceNextDraw(true);
    root.drawBack(CMatrix2D(), 1);
    renderer->setRenderTarget(nullptr);
    root.commitChanges();
    // The group image has alpha: on the opaque shot it is blended onto the cleared (black)
    // shot rather than copied, as it is on the frame (255 over 0 gives 254).
    EXPECT_EQ(static_cast<std::uint32_t>(shot->pixel(0, 0)) & 0xFFFFFFu, 0x0000FEu);
    ASSERT_NE(g->groupTargetBack(), front);
    frame();
    EXPECT_EQ(px(0, 0), kRedOverGreen);  // the front still shows the old state

    root.commit();
    EXPECT_EQ(g->groupTarget(), g->groupTargetBack());
    frame();
    EXPECT_EQ(px(0, 0), kBlueOverGreen);
}

TEST_F(GroupRenderTest, GroupFormatEmptiesTheImagesAndOffDropsThem) {
    auto g = group();
    g->setGroupRendering(true);
    g->setChild("a", image(2, 2, 0xFF0000u, 0, 0));
    root.setChild("g", g);
    root.commit();
    frame();
    ASSERT_TRUE(g->groupTarget()->surface());
    g->setGroupFormat(kSurfaceFormatOpaque);
    EXPECT_FALSE(g->groupTarget()->surface());
    EXPECT_NE(g->changes() & kChangeContent, 0);
    frame();
    EXPECT_EQ(g->groupTarget()->surface()->format(), kSurfaceFormatOpaque);
    EXPECT_EQ(px(1, 1), 0xFF0000u);

    g->setGroupRendering(false);
    EXPECT_FALSE(g->groupTarget());
    EXPECT_FALSE(g->groupTargetBack());
    renderer->fill(0);
    frame();  // children are drawn directly again
    EXPECT_EQ(px(1, 1), 0xFF0000u);
}

}  // namespace
}  // namespace velmira
