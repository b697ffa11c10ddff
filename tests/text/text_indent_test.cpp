#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/text_layer_fixture.h"

namespace velmira::test {
namespace {

using Lines = std::vector<std::string>;

class IndentTest : public TextLayerTest {
protected:
    std::shared_ptr<CTextLayer> indented(bool nesting = true, int lineLimit = 0) {
        auto layer = makeLayer(100);
        layer->setIndentPairs({{"「", "」"}, {"『", "』"}}, nesting, lineLimit);
        return layer;
    }
};

TEST_F(IndentTest, LinesAfterAnOpenerStartUnderIt) {
    auto layer = indented();
    layer->addText("「あいうえおか");
    EXPECT_EQ(layer->openIndents(), 1);
    EXPECT_FLOAT_EQ(layer->indentPosition(), 20);
    EXPECT_EQ(lineTexts(*layer), (Lines{"「あいうえ", "_おか"}));
    EXPECT_EQ(blockXs(*layer->lines()[1]), (std::vector<float>{0, 20, 40}));
    // The closer ends the indent: the next line starts at the left again.
    layer->addText("」");
    EXPECT_EQ(layer->openIndents(), 0);
    layer->newLine(false);
    layer->addText("き");
    EXPECT_EQ(lineTexts(*layer).back(), "き");
}

TEST_F(IndentTest, NewLineStartsUnderTheInnermostIndent) {
    auto layer = indented();
    layer->addText("「あ『い");
    EXPECT_EQ(layer->openIndents(), 2);
    layer->newLine(false);
    EXPECT_EQ(lineTexts(*layer), (Lines{"「あ『い", "_"}));
    EXPECT_FLOAT_EQ(layer->currentLine().width(), 60);
    // A spacer alone is no content.
    layer->newLine(true);
    EXPECT_EQ(layer->lines().size(), 2u);
    layer->addText("う』");
    EXPECT_EQ(layer->openIndents(), 1);
    EXPECT_FLOAT_EQ(layer->indentPosition(), 20);
}

TEST_F(IndentTest, NestingAndLineLimit) {
    auto flat = indented(false);
    flat->addText("「あ『い");
    EXPECT_EQ(flat->openIndents(), 1);

    // A limit of 1: openers on the lines numbered 0 and 1 open indents, on line 2 not.
    auto limited = indented(true, 1);
    limited->addText("あいうえおか「き");
    EXPECT_EQ(limited->openIndents(), 1);
    limited->clearText();
    limited->addText("あいうえおかきくけこさ「し");
    EXPECT_EQ(limited->lineIndex(), 2u);
    EXPECT_EQ(limited->openIndents(), 0);
}

TEST_F(IndentTest, AnIndentWithNoRoomForTheNextBlockIsDropped) {
    auto layer = indented();
    layer->addText("あい「う");  // the indent stands at 60
    layer->addText("ABCDE");     // 50 wide: 60 + 50 leaves no room
    EXPECT_EQ(layer->openIndents(), 0);
    EXPECT_EQ(lineTexts(*layer), (Lines{"あい「う", "ABCDE"}));
}

TEST_F(IndentTest, AnOpenerMovedByTheFootRuleTakesItsIndentAlong) {
    auto layer = indented();
    // 「 ends the full first line, then goes down with か; its indent follows it.
    layer->addText("あいうえ「かきくけこさ");
    EXPECT_EQ(lineTexts(*layer), (Lines{"あいうえ", "「かきくけ", "_こさ"}));
    EXPECT_EQ(layer->openIndents(), 1);
    EXPECT_FLOAT_EQ(layer->indentPosition(), 20);
}

TEST_F(IndentTest, ClearingThePageClosesItsIndents) {
    auto layer = indented();
    layer->addText("「あ");
    layer->clearText();
    EXPECT_EQ(layer->openIndents(), 0);
    layer->newLine(false);
    EXPECT_EQ(lineTexts(*layer), (Lines{"", ""}));
}

}  // namespace
}  // namespace velmira::test
