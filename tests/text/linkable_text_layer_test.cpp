/*
 * Drives CLinkableTextLayer through the TextLayerTest fixture, with a fake mouse source whose
 * position and one-shot click the tests set directly. Each pointAt call runs one update followed
 * by commitChanges. Links are opened and closed around addText calls, and their handlers record
 * the label attribute of the block they receive. The cases check per-line hit rectangles, hover
 * colours, disabling, a begin that ends an open link, characters dropped from the page, and
 * clearing.
 */
#include "text/linkable_text_layer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "text/text_layer_fixture.h"

namespace velmira::test {
namespace {

// Every position query returns `at`, and the button-state queries always return false.
class CPointer : public IMouseSource {
public:
    TPointI mousePosition() const override {
        return TPointI(static_cast<int>(at.x()), static_cast<int>(at.y()));
    }
    TPointF mousePositionF() const override { return at; }
    TPointF mouseTargetPosition() const override { return at; }
    // takeClick consumes the flag, so one pointAt click can be reported at most once;
    // clickTriggered reads it without clearing it.
    bool takeClick() override {
        const bool c = click;
        click = false;
        return c;
    }
    bool clickTriggered() override { return click; }
    bool leftButtonDown() const override { return false; }
    bool leftButtonPressed() const override { return false; }

    // The start position lies outside the layer, so no link is hovered before the first pointAt.
    TPointF at{-100, -100};
    bool click = false;
};

class LinkTest : public TextLayerTest {
protected:
    void SetUp() override {
        layer = makeLayer<CLinkableTextLayer>(100);
        layer->setMouseSource(pointer);
    }
    // One frame's update with the pointer at (x, y).
    void pointAt(float x, float y, bool click = false) {
        pointer->at = TPointF(x, y);
        pointer->click = click;
        // Hover and click results are checked only after both calls have run.
        layer->update(CMatrix2D(), 1.0f);
        layer->commitChanges();
    }
    CLinkableTextLayer::CLinkHandler recorder() {
        // The handler records only the block's label attribute, so the clicked vector lists which
        // link fired, in order.
        return [this](const CScriptBlock& record) { clicked.push_back(record.attribute("label")); };
    }
    static CScriptBlock record(const std::string& label) {
        return CScriptBlock("link", "label", label, 1);
    }
    static std::uint32_t colourOf(const CTextLayer::COneChar& c) {
        // This reads the top-left pixel of the glyph surface and drops the top byte to compare RGB
        // only.
        return static_cast<std::uint32_t>(c.glyph()->surface()->pixel(0, 0)) & 0xFFFFFFu;
    }

    std::shared_ptr<CPointer> pointer = std::make_shared<CPointer>();
    std::shared_ptr<CLinkableTextLayer> layer;
    std::vector<std::string> clicked;
};

TEST_F(LinkTest, HitRectanglesFollowTheLinksCharactersLineByLine) {
    layer->addText("あ");
    layer->beginLink(recorder(), record("*a"));
    layer->addText("いうえおかき");
    layer->endLink();
    layer->addText("く");
    ASSERT_EQ(layer->links().size(), 1u);
    const std::vector<TRectF> rects = layer->links()[0]->hitRects();
    ASSERT_EQ(rects.size(), 2u);
    // The box fits five characters 20 wide, so あ and four link characters fill the first line (x
    // 20 to 100), and か and き wrap to the next line. The result is one rectangle per line.
    EXPECT_EQ(rects[0], TRectF(20, 10, 80, 20));
    EXPECT_EQ(rects[1], TRectF(0, 40, 40, 20));
    EXPECT_EQ(layer->links()[0]->characters().size(), 6u);
}

TEST_F(LinkTest, HoverHighlightsAndClickReportsTheRecord) {
    CTextLayer::CProperty p = layer->property();
    p.color = 0xFFFFFF;
    layer->setProperty(p);
    layer->beginHighlightedLink(recorder(), record("*a"), 0x00FF00, 0, 0);
    layer->addText("あい");
    layer->endLink();
    layer->addText("う");
    const auto& chars = layer->links()[0]->characters();
    const auto& plain = *layer->lines()[0]->blocks()[2]->baseChars()[0];

    // (25, 15) falls on い, the link's second character, so the whole link is highlighted while う
    // stays plain.
    pointAt(25, 15);
    EXPECT_EQ(layer->hoveredLink(), layer->links()[0]);
    EXPECT_EQ(colourOf(*chars[0]), 0x00FF00u);
    EXPECT_EQ(colourOf(*chars[1]), 0x00FF00u);
    EXPECT_EQ(colourOf(plain), 0xFFFFFFu);

    pointAt(45, 15);  // over う, outside the link
    EXPECT_FALSE(layer->hoveredLink());
    EXPECT_EQ(colourOf(*chars[0]), 0xFFFFFFu);

    // (5, 25) lies inside the link rectangle over あ.
    pointAt(5, 25, true);
    EXPECT_EQ(clicked, (std::vector<std::string>{"*a"}));
    pointAt(45, 25, true);  // a click beside the link is not the link's
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(LinkTest, DisabledLinksDoNotReact) {
    layer->beginHighlightedLink(recorder(), record("*a"), 0x00FF00, 0, 0);
    layer->addText("あ");
    layer->endLink();
    pointAt(5, 15);
    // Disabling clears the hover at once, before any further update.
    layer->disableLinks();
    EXPECT_FALSE(layer->hoveredLink());
    pointAt(5, 15, true);
    EXPECT_TRUE(clicked.empty());
    EXPECT_FALSE(layer->hoveredLink());
    layer->enableLinks();
    // After enableLinks the same click reaches the handler again.
    pointAt(5, 15, true);
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(LinkTest, BeginningALinkEndsTheOpenOne) {
    layer->beginLink(recorder(), record("*a"));
    layer->addText("あ");
    layer->beginLink(recorder(), record("*b"));
    layer->addText("い");
    layer->endLink();
    EXPECT_FALSE(layer->linkOpen());
    ASSERT_EQ(layer->links().size(), 2u);
    EXPECT_EQ(layer->links()[0]->characters().size(), 1u);
    EXPECT_EQ(layer->links()[1]->characters().size(), 1u);
    // (25, 15) lies over い, which belongs to the second link, so only "*b" fires.
    pointAt(25, 15, true);
    EXPECT_EQ(clicked, (std::vector<std::string>{"*b"}));
}

TEST_F(LinkTest, OnlyCharactersOnThePageBelongToTheHitArea) {
    layer->beginLink(recorder(), record("*a"));
    layer->addText("ABCDEFGHIJK");  // too wide for the box: dropped
    EXPECT_TRUE(layer->links()[0]->characters().empty());
    EXPECT_TRUE(layer->links()[0]->hitRects().empty());
}

TEST_F(LinkTest, ClearingThePageForgetsTheLinks) {
    layer->beginLink(recorder(), record("*a"));
    layer->addText("あ");
    pointAt(5, 15);
    // Clearing drops the links, the open link and the hover together.
    layer->clearText();
    EXPECT_TRUE(layer->links().empty());
    EXPECT_FALSE(layer->linkOpen());
    EXPECT_FALSE(layer->hoveredLink());
    layer->addText("あ");
    pointAt(5, 15, true);
    EXPECT_TRUE(clicked.empty());
    // Characters made after the clear are plain.
    EXPECT_FALSE(std::dynamic_pointer_cast<CLinkableTextLayer::CLinkableOneChar>(
        layer->lines()[0]->blocks()[0]->baseChars()[0]));
}

}  // namespace
}  // namespace velmira::test
