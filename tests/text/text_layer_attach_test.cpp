// A layer attached at the end of the current line (the click-wait glyph), and the page brought
// back to its resting look after a "hide" list.

#include <gtest/gtest.h>

#include "display/layer.h"
#include "text_layer_fixture.h"

namespace velmira {
namespace {

class TextLayerAttachTest : public test::TextLayerTest {};

TEST_F(TextLayerAttachTest, TheLayerFollowsTheLastBlockOfTheCurrentLine) {
    auto layer = makeLayer();
    auto glyph = std::make_shared<CLayer>();
    layer->addText("あい\nう");
    layer->attachAtLineEnd(glyph);
    const auto& blocks = layer->currentLine().blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks.back()->attached(), glyph);

    // Detached, it leaves no trace; attaching again to an empty line adds a spacer first,
    // which is no content for a conditional line break.
    layer->detachAttached();
    EXPECT_EQ(blocks.back()->attached(), nullptr);
    layer->newLine(false);
    layer->attachAtLineEnd(glyph);
    ASSERT_EQ(layer->currentLine().blocks().size(), 1u);
    EXPECT_TRUE(layer->currentLine().blocks().back()->spacer());
    EXPECT_EQ(layer->currentLine().blocks().back()->attached(), glyph);
    EXPECT_TRUE(layer->currentLine().empty());
    const std::size_t line = layer->lineIndex();
    layer->newLine(true);
    EXPECT_EQ(layer->lineIndex(), line);
}

TEST_F(TextLayerAttachTest, RestoringUndoesWhatAHideListLeft) {
    auto layer = makeLayer();
    layer->addText("あい");
    CTextLayer::CTweenInfo fadeOut;
    fadeOut.property = CTextLayer::CTweenInfo::kAlpha;
    fadeOut.change = -1;
    fadeOut.time = 100;
    fadeOut.direction = CTextLayer::CTweenInfo::kDisappearing;
    CTextLayer::CTweenInfo drop = fadeOut;
    drop.property = CTextLayer::CTweenInfo::kY;
    drop.change = 30;
    drop.wholeBlock = true;
    layer->runTweens({fadeOut, drop}, false);
    tweens.advanceTweens(1000);
    tweens.advanceTweens(1200);
    const auto& block = layer->currentLine().blocks().front();
    ASSERT_FLOAT_EQ(block->baseChars().front()->glyph()->alpha(), 0);
    ASSERT_FLOAT_EQ(block->offsetY(), 30);

    layer->restoreCharacters();
    for (const auto& b : layer->currentLine().blocks()) {
        EXPECT_FLOAT_EQ(b->offsetY(), 0);
        EXPECT_FLOAT_EQ(b->baseChars().front()->glyph()->alpha(), 1);
    }
}

}  // namespace
}  // namespace velmira
