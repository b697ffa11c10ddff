/*
 * Tests that text layer content reaches pixels through CVelmiraLayer and a GDI renderer, that
 * clones copy settings without text, and that the property places the whole layer. Before each
 * test the fixture creates a 64 x 48 opaque frame cleared to black; frame() reads a pixel with its
 * alpha byte masked off. A frame is made by committing the root, drawing it with a default matrix
 * and committing changes, and the layer's changes() tells whether another frame is due.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "display/velmira_layer.h"
#include "render/gdi_renderer.h"
#include "text/text_layer_fixture.h"

namespace velmira::test {
namespace {

class TextDrawTest : public TextLayerTest {
protected:
    void SetUp() override {
        // create returns false on success.
        ASSERT_FALSE(renderer->create(64, 48, kSurfaceFormatOpaque, true));
        renderer->fill(0);
    }
    std::uint32_t frame(int x, int y) const {
        return static_cast<std::uint32_t>(renderer->pixel(x, y)) & 0xFFFFFFu;
    }

    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
};

TEST_F(TextDrawTest, GlyphsAreDrawnThroughTheLayerTree) {
    // Glyph tiles have per-pixel alpha: the straight-alpha blend makes 255 over black 254.
    constexpr std::uint32_t kRed = 0xFE0000u;
    auto layer = makeLayer(60, 60, renderer);
    CTextLayer::CProperty p = layer->property();
    p.color = 0xFF0000;
    p.left = 2;
    p.top = 1;
    layer->setProperty(p);
    layer->addText("あA");

    CVelmiraLayer root(renderer, 2);
    root.setChild("message", std::make_shared<CVelmiraLayer>(layer, 2));
    root.commit();
    root.draw(CMatrix2D(), 1.0f);
    root.commitChanges();
    // あ is 20 x 20 below the ruby band, at (2, 11); A is 10 wide after it.
    EXPECT_EQ(frame(2, 11), kRed);
    EXPECT_EQ(frame(21, 30), kRed);
    EXPECT_EQ(frame(31, 30), kRed);
    EXPECT_EQ(frame(32, 11), 0u);
    EXPECT_EQ(frame(2, 10), 0u);
    EXPECT_EQ(frame(1, 11), 0u);
    // A committed frame leaves no pending changes.
    EXPECT_EQ(layer->changes(), 0);

    // A character tween's change asks for a new frame, which shows it.
    layer->runTweens({{CTextLayer::CTweenInfo::kAlpha, false, 0, -1, 100, 0, false, 0, 0}}, true);
    EXPECT_NE(layer->changes(), 0);
    renderer->fill(0);
    root.draw(CMatrix2D(), 1.0f);
    root.commitChanges();
    EXPECT_EQ(frame(2, 11), 0u);

    // Text added later shows in the next frame too.
    layer->finishTweens();
    layer->newLine(false);
    layer->addText("B");
    EXPECT_NE(layer->changes(), 0);
    root.draw(CMatrix2D(), 1.0f);
    // The new line is 30 lower: B starts at top 1 + 30 + 10 = 41.
    EXPECT_EQ(frame(2, 41), kRed);
}

TEST_F(TextDrawTest, ACloneKeepsTheSettingsButNotTheText) {
    auto layer = makeLayer(60, 40, renderer);
    layer->setProhibit({"X"}, {"Y"});
    layer->setIndentPairs({{"(", ")"}}, false, 2);
    layer->addText("あ");
    // clone(true) keeps the property, prohibit sets, indent pairs, renderer and tween registry,
    // but no text.
    auto copy = std::dynamic_pointer_cast<CTextLayer>(layer->clone(true));
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->hasText());
    EXPECT_FLOAT_EQ(copy->property().width, 60);
    EXPECT_EQ(copy->headSet(), (CCharacterSet{"X"}));
    EXPECT_EQ(copy->footSet(), (CCharacterSet{"Y"}));
    copy->addText("(");
    EXPECT_EQ(copy->openIndents(), 1);
    EXPECT_EQ(copy->renderer(), renderer);
    EXPECT_EQ(copy->tweenRegistry(), &tweens);

    // clone(false) falls back to the default width and the default face for encoding 2.
    auto bare = std::dynamic_pointer_cast<CTextLayer>(layer->clone(false));
    EXPECT_FLOAT_EQ(bare->property().width, 640);
    EXPECT_EQ(bare->property().face, CTextLayer::CProperty::defaultFace(2));
}

TEST_F(TextDrawTest, ThePropertyPlacesTheLayer) {
    auto layer = makeLayer(60, 40, renderer);
    CTextLayer::CProperty p = layer->property();
    p.left = 5;
    p.top = 6;
    p.entireAlpha = 0.5f;
    p.entireXScale = 2;
    p.entireRotate = 30;
    p.visible = false;
    layer->setProperty(p);
    EXPECT_FLOAT_EQ(layer->left(), 5);
    EXPECT_FLOAT_EQ(layer->top(), 6);
    // With the anchor centred, the 60 x 40 box gives (30, 20); once anchorCenter is cleared,
    // entireAnchorX and entireAnchorY are used.
    EXPECT_FLOAT_EQ(layer->anchorX(), 30);
    EXPECT_FLOAT_EQ(layer->anchorY(), 20);
    EXPECT_FLOAT_EQ(layer->alpha(), 0.5f);
    EXPECT_FLOAT_EQ(layer->xScale(), 2);
    EXPECT_FLOAT_EQ(layer->rotate(), 30);
    EXPECT_FALSE(layer->visible());
    p.anchorCenter = false;
    p.entireAnchorX = 7;
    p.entireAnchorY = 8;
    layer->setProperty(p);
    EXPECT_FLOAT_EQ(layer->anchorX(), 7);
    EXPECT_FLOAT_EQ(layer->anchorY(), 8);
}

TEST(TextLayerDefaults, DefaultFaceAndBoxFollowTheEncoding) {
    auto glyphs = std::make_shared<CStandInGlyphSource>();
    for (int encoding : {0, 1, 2}) {
        // Built directly without the fixture's property, the layer has a 640 x 480 box and one
        // line; the face follows the encoding and the ruby face copies it.
        CTextLayer layer(nullptr, glyphs, encoding);
        EXPECT_EQ(layer.property().face, CTextLayer::CProperty::defaultFace(encoding));
        EXPECT_EQ(layer.property().rubyFace, layer.property().face);
        EXPECT_FLOAT_EQ(layer.width(), 640);
        EXPECT_FLOAT_EQ(layer.height(), 480);
        EXPECT_EQ(layer.lines().size(), 1u);
    }
    EXPECT_EQ(CTextLayer::CProperty::defaultFace(2), "ＭＳ ゴシック");
    EXPECT_EQ(CTextLayer::CProperty().face, CTextLayer::CProperty::defaultFace(0));
}

}  // namespace
}  // namespace velmira::test
