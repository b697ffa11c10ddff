#include <gtest/gtest.h>

#include <vector>

#include "text/text_layer_fixture.h"

namespace velmira::test {
namespace {

using Xs = std::vector<float>;
using LineLayoutTest = TextLayerTest;

// setProperty takes a whole property value, so the current one is copied first and only the
// alignment changes.
void setAlign(CTextLayer& layer, int align) {
    CTextLayer::CProperty p = layer.property();
    p.align = align;
    layer.setProperty(p);
}

TEST_F(LineLayoutTest, Alignments) {
    struct Case {
        const char* name;
        int align;
        float width;
        const char* text;
        Xs line0, line1;
    };
    // Worked numbers: two 20-wide characters in a 100 box leave 60, so center puts them at 30 and
    // 50 and right at 60 and 80. Equalize at width 110 fits five characters in 100 and spreads the
    // 10 left over across four gaps of 2.5. At width 105 the hanging 。 sits at 105, and the other
    // five share 5 over four gaps of 1.25.
    const Case cases[] = {
        {"left", 0, 100, "あい", {0, 20}, {}},
        {"center", 1, 100, "あい", {30, 50}, {}},
        {"right", 2, 100, "あい", {60, 80}, {}},
        // Equalize spreads an ended line; the line still filling stays left.
        {"equalize", 3, 110, "あいうえおか", {0, 22.5f, 45, 67.5f, 90}, {0}},
        {"equalize a line ended by a line feed", 3, 110, "あいう\nえお", {0, 45, 90}, {0, 20}},
        {"equalize with a single block", 3, 90, "ABCDEFGHあ", {0}, {0}},
        // A character hanging past the edge takes no part: the others reach the edge.
        {"equalize around a hanging 。",
         3,
         105,
         "あいうえお。か",
         {0, 21.25f, 42.5f, 63.75f, 85, 105},
         {0}},
        {"right around a hanging 。", 2, 105, "あいうえお。", {5, 25, 45, 65, 85, 105}, {}},
        {"an unknown alignment keeps the pen positions", 7, 100, "あいう", {0, 20, 40}, {}},
    };
    for (const Case& c : cases) {
        auto layer = makeLayer(c.width);
        setAlign(*layer, c.align);
        layer->addText(c.text);
        // A second line is required only when the case expects one.
        ASSERT_GE(layer->lines().size(), c.line1.empty() ? 1u : 2u) << c.name;
        EXPECT_EQ(blockXs(*layer->lines()[0]), c.line0) << c.name;
        if (!c.line1.empty()) {
            EXPECT_EQ(blockXs(*layer->lines()[1]), c.line1) << c.name;
        }
    }
}

// Size 40 gives a 50-tall block and the default size a 30-tall one, so the line is 50 tall and the
// smaller block's top is 50 - 30 = 20.
TEST_F(LineLayoutTest, BlocksStandOnTheLineBottom) {
    auto layer = makeLayer(200);
    layer->addText("あ");
    CTextLayer::CProperty p = layer->property();
    p.size = 40;
    layer->setProperty(p);
    layer->addText("い");
    const CTextLayer::COneLine& line = *layer->lines()[0];
    EXPECT_FLOAT_EQ(line.height(), 50);
    EXPECT_FLOAT_EQ(line.blocks()[0]->top(), 20);
    EXPECT_FLOAT_EQ(line.blocks()[1]->top(), 0);
}

// The empty line's height is the default 30 plus the 6 of spaceBottom, and the pen moves down by
// that much.
TEST_F(LineLayoutTest, AnEmptyLineTakesThePropertysLineHeight) {
    auto layer = makeLayer(100);
    CTextLayer::CProperty p = layer->property();
    p.spaceBottom = 6;
    layer->setProperty(p);
    layer->newLine(false);
    EXPECT_FLOAT_EQ(layer->lines()[0]->height(), 36);
    EXPECT_FLOAT_EQ(layer->currentY(), 36);
}

// Five 20-wide characters fill the 100 length of a turned line, so six characters make two lines.
// Each 30-tall line is placed leftward from the right edge.
TEST_F(LineLayoutTest, VerticalWritingTurnsEachLine) {
    auto layer = makeLayer(100, 90);
    CTextLayer::CProperty p = layer->property();
    p.vertical = true;
    layer->setProperty(p);
    layer->addText("あいうえおか");
    ASSERT_EQ(layer->lines().size(), 2u);
    // The turned box: 90 wide, 100 tall.
    EXPECT_FLOAT_EQ(layer->width(), 90);
    EXPECT_FLOAT_EQ(layer->height(), 100);
    for (std::size_t i = 0; i < 2; ++i) {
        const CTextLayer::COneLine& line = *layer->lines()[i];
        EXPECT_FLOAT_EQ(line.rotate(), 90);
        EXPECT_FLOAT_EQ(line.left(), 90 - 30.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(line.top(), 0);
    }
    // The second character of the first line: x = 20 along the line, base 10 below the
    // line's top, so it lands 20 down and left of the right edge by its ruby band.
    layer->draw(CMatrix2D(), 1.0f);
    // The world matrix is read only after draw has run.
    const CMatrix2D& m = layer->lines()[0]->blocks()[1]->baseChars()[0]->worldMatrix();
    EXPECT_FLOAT_EQ(m.mapX(0, 0), 80);
    EXPECT_FLOAT_EQ(m.mapY(0, 0), 20);
}

}  // namespace
}  // namespace velmira::test
