#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/text_layer_fixture.h"

namespace velmira::test {
namespace {

using Lines = std::vector<std::string>;
using LineBreakingTest = TextLayerTest;

TEST_F(LineBreakingTest, LineBreakingRules) {
    // A box five full-width characters wide.
    struct Case {
        const char* name;
        const char* text;
        bool hung;
        Lines lines;
    };
    const Case cases[] = {
        {"wraps", "あいうえおかき", true, {"あいうえお", "かき"}},
        {"。 on a full line hangs", "あいうえお。か", true, {"あいうえお。", "か"}},
        {"without hung the character before it comes down",
         "あいうえお。か",
         false,
         {"あいうえ", "お。か"}},
        {"「 at a line end goes down with the next character",
         "あいうえ「か",
         true,
         {"あいうえ", "「か"}},
        {"several foot-set characters go down together",
         "あいう「（か",
         true,
         {"あいう", "「（か"}},
        {"an English word moves down whole", "あいうHello", true, {"あいう", "Hello"}},
        {"a line feed on an empty line still makes a line", "あ\n\nい", true, {"あ", "", "い"}},
        {"a head-set character after a line feed does not pull",
         "あいうえお\n。",
         false,
         {"あいうえお", "。"}},
    };
    for (const Case& c : cases) {
        auto layer = makeLayer(100);
        setHung(*layer, c.hung);
        const CTextLayer::CAddResult result = layer->addText(c.text);
        EXPECT_FALSE(result.full) << c.name;
        EXPECT_EQ(lineTexts(*layer), c.lines) << c.name;
    }
}

TEST_F(LineBreakingTest, DamagedTextIsLaidOutWhole) {
    // Truncated and invalid sequences, NUL bytes and lead bytes at the very end: every byte
    // ends up in a block, each character made once, and nothing is read past the text.
    struct Case {
        std::string text;
        int encoding;
        std::size_t characters;
    };
    const Case cases[] = {
        // UTF-8: a truncated sequence, bytes that start none, a NUL, a sequence cut by a
        // letter and a lead byte at the end.
        {"\xE3\x80", 2, 1},
        {"a\xFF\xC0\xAFz", 2, 4},
        {std::string("a\0b", 3), 2, 3},
        {"\xF0\x9F\x98", 2, 1},
        {"\xE3z\xE3", 2, 3},
        // Shift_JIS and EUC-JP: a lead byte at the very end.
        {"\x82\xA0\x82", 0, 2},
        {"x\xA4", 1, 2},
    };
    for (const Case& c : cases) {
        auto layer = std::make_shared<CTextLayer>(nullptr, glyphs, c.encoding, &tweens);
        const CTextLayer::CAddResult result = layer->addText(c.text);
        EXPECT_FALSE(result.full);
        EXPECT_TRUE(result.dropped.empty());
        EXPECT_EQ(result.placed, c.text.size());
        std::string laidOut;
        std::size_t characters = 0;
        for (const auto& block : layer->currentLine().blocks()) {
            laidOut += block->text();
            characters += block->baseChars().size();
        }
        EXPECT_EQ(laidOut, c.text);
        EXPECT_EQ(characters, c.characters);
    }
}

TEST_F(LineBreakingTest, LinesStackByTheirHeights) {
    auto layer = makeLayer(100);
    layer->addText("あ\n\nいうえおかき");
    ASSERT_EQ(layer->lines().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(layer->lines()[i]->top(), 30.0f * static_cast<float>(i)) << i;
    EXPECT_FLOAT_EQ(layer->currentY(), 90);
    EXPECT_EQ(layer->lineIndex(), 3u);
}

TEST_F(LineBreakingTest, NewLineOnlyIfContent) {
    auto layer = makeLayer(100);
    layer->newLine(true);
    EXPECT_EQ(layer->lines().size(), 1u);
    layer->newLine(false);
    EXPECT_EQ(layer->lines().size(), 2u);
    layer->addText("あ");
    layer->newLine(true);
    EXPECT_EQ(lineTexts(*layer), (Lines{"", "あ", ""}));
}

TEST_F(LineBreakingTest, UnitsLargerThanTheBoxAreDropped) {
    auto layer = makeLayer(100, 300);
    // Eleven letters are 110 wide: the word is dropped and the text goes on.
    CTextLayer::CAddResult result = layer->addText("ABCDEFGHIJK あ");
    EXPECT_FALSE(result.full);
    EXPECT_EQ(result.placed, std::string("ABCDEFGHIJK あ").size());
    EXPECT_EQ(result.dropped, (std::vector<std::string>{"ABCDEFGHIJK"}));
    EXPECT_EQ(lineTexts(*layer), (Lines{" あ"}));

    // A box lower than one line: every unit is too tall for it. Reporting the box full instead
    // would carry the same unit to a new page again and again.
    auto low = makeLayer(100, 20);
    result = low->addText("あ");
    EXPECT_FALSE(result.full);
    EXPECT_EQ(result.dropped, (std::vector<std::string>{"あ"}));
    EXPECT_EQ(low->addUnit("い"), CTextLayer::kDropped);

    // Placed directly, such a block changes nothing.
    EXPECT_EQ(layer->placeBlock(layer->makeBlock("ABCDEFGHIJK", "")), CTextLayer::kDropped);
    EXPECT_EQ(lineTexts(*layer), (Lines{" あ"}));
}

TEST_F(LineBreakingTest, FullBoxStopsAtTheFirstUnitThatDoesNotFit) {
    auto layer = makeLayer(100, 60);
    const std::string text = "あいうえおかきくけこさし";
    const CTextLayer::CAddResult result = layer->addText(text);
    EXPECT_TRUE(result.full);
    EXPECT_EQ(text.substr(result.placed), "さし");
    EXPECT_EQ(lineTexts(*layer), (Lines{"あいうえお", "かきくけこ", ""}));
    EXPECT_EQ(layer->addUnit("す"), CTextLayer::kBoxFull);
    EXPECT_TRUE(layer->carriedBlocks().empty());
}

TEST_F(LineBreakingTest, BlocksMovingDownIntoAFullBoxGoToTheNextPage) {
    auto layer = makeLayer(100, 60);
    const std::string text = "あいうえおかきくけ「こ";
    const CTextLayer::CAddResult result = layer->addText(text);
    ASSERT_TRUE(result.full);
    EXPECT_EQ(text.substr(result.placed), "こ");
    // 「 left its line to go down with こ, but there is no room below.
    EXPECT_EQ(lineTexts(*layer)[1], "かきくけ");
    EXPECT_EQ(layer->carriedText(), "「");

    layer->clearText();
    EXPECT_TRUE(layer->carriedBlocks().empty());
    EXPECT_EQ(layer->addText("こ").placed, std::string("こ").size());
    EXPECT_EQ(lineTexts(*layer), (Lines{"「こ"}));
    // The carried character is numbered with the new page.
    EXPECT_EQ(layer->lines()[0]->blocks()[0]->firstSequence(), 0);

    // When overflowing text is dropped, the carried blocks go too.
    layer->clearText();
    layer->addText(text);
    layer->dropCarried();
    layer->clearText();
    EXPECT_EQ(lineTexts(*layer), (Lines{""}));
}

TEST_F(LineBreakingTest, ABlockPulledDownByTheHeadRuleIntoAFullBoxGoesToTheNextPage) {
    // Six characters a line; the second line ends in two tall characters.
    auto layer = makeLayer(120, 110);
    setHung(*layer, false);
    layer->addText("あいうえおかきく");
    CTextLayer::CProperty p = layer->property();
    p.size = 40;
    layer->setProperty(p);
    layer->addText("けこ");  // 40 wide, 50 tall each
    p.size = 20;
    layer->setProperty(p);
    // 。 fits below (80 + 30 <= 110) and pulls こ down, which does not (80 + 50 > 110).
    const CTextLayer::CAddResult result = layer->addText("。");
    ASSERT_TRUE(result.full);
    EXPECT_EQ(result.placed, 0u);
    EXPECT_EQ(lineTexts(*layer), (Lines{"あいうえおか", "きくけ", ""}));
    EXPECT_EQ(layer->carriedText(), "こ");
    layer->clearText(CTextLayer::CTweenList{});
    layer->addText("。");
    EXPECT_EQ(lineTexts(*layer), (Lines{"こ。"}));
}

TEST_F(LineBreakingTest, ALineThatLosesItsTallestBlockToTheHeadRuleShrinks) {
    auto layer = makeLayer(100);
    setHung(*layer, false);
    layer->addText("あいう");
    CTextLayer::CProperty p = layer->property();
    p.size = 40;
    layer->setProperty(p);
    layer->addText("え");  // 40 wide and 50 tall: the line is full and 50 tall
    p.size = 20;
    layer->setProperty(p);
    layer->addText("。");
    EXPECT_EQ(lineTexts(*layer), (Lines{"あいう", "え。"}));
    EXPECT_FLOAT_EQ(layer->lines()[0]->height(), 30);
    // The second line starts right below the first, not where the first used to end.
    EXPECT_FLOAT_EQ(layer->lines()[1]->top(), 30);
    EXPECT_FLOAT_EQ(layer->currentY(), 30);
}

TEST_F(LineBreakingTest, ProhibitSetsAreReplacedOrRestored) {
    auto layer = makeLayer(100);
    setHung(*layer, false);
    layer->setProhibit({"X"}, {});
    layer->addText("あいうえおX。");
    EXPECT_EQ(lineTexts(*layer), (Lines{"あいうえ", "おX。"}));
    EXPECT_EQ(layer->headSet(), (CCharacterSet{"X"}));
    EXPECT_EQ(layer->footSet(), defaultFootSet(2));
    layer->setProhibit({}, {});
    EXPECT_EQ(layer->headSet(), defaultHeadSet(2));
}

TEST_F(LineBreakingTest, WordPartsHoldTogether) {
    auto layer = makeLayer(100);
    layer->setWordParts({"か", "な"});
    layer->addText("あいうえかな");
    EXPECT_EQ(lineTexts(*layer), (Lines{"あいうえ", "かな"}));
}

}  // namespace
}  // namespace velmira::test
