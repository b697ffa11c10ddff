#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/text_layer_fixture.h"

namespace velmira::test {
namespace {

using CProperty = CTextLayer::CProperty;

// Left edge of each character in order, as placed within its block.
std::vector<float> xs(const std::vector<std::shared_ptr<CTextLayer::COneChar>>& chars) {
    std::vector<float> out;
    for (const auto& c : chars)
        out.push_back(c->left());
    return out;
}

using BlockTest = TextLayerTest;

TEST_F(BlockTest, WidthsAndRubyPlacement) {
    struct Case {
        const char* name;
        const char* base;
        const char* ruby;
        float kerning, rubyKerning;
        float width;
        std::vector<float> baseXs, rubyXs;
    };
    const float g3 = 20.0f / 3;  // (40 - 20) / 3
    // Worked cases: 漢字 is 40 over かん 20, so the spare 20 is split into three gaps of g3 (before,
    // between, after), giving ruby x of g3 and g3 + 10 + g3; かんじ is 30 over 字 20, so 字 is centred
    // at 5.
    const Case cases[] = {
        {"plain", "あい", "", 0, 0, 40, {0, 20}, {}},
        {"ruby narrower: spread over the base",
         "漢字",
         "かん",
         0,
         0,
         40,
         {0, 20},
         {g3, 2 * g3 + 10}},
        {"ruby as wide: side by side", "字", "かな", 0, 0, 20, {0}, {0, 10}},
        {"ruby wider: base spread", "字", "かんじ", 0, 0, 30, {5}, {0, 10, 20}},
        // Advances 22 and 11: B = 44 - 2 = 42, R = 44 - 1 = 43, so the base is spread by 1/3.
        {"kerning", "あい", "かなかな", 2, 1, 44, {1.0f / 3, 22 + 2.0f / 3}, {0, 11, 22, 33}},
    };
    // A fresh layer per case, so kerning set in one case never reaches the next.
    for (const Case& c : cases) {
        auto layer = makeLayer();
        CProperty p = layer->property();
        p.kerning = c.kerning;
        p.rubyKerning = c.rubyKerning;
        layer->setProperty(p);
        auto block = layer->makeBlock(c.base, c.ruby);
        EXPECT_FLOAT_EQ(block->width(), c.width) << c.name;
        const std::vector<float> baseXs = xs(block->baseChars());
        const std::vector<float> rubyXs = xs(block->rubyChars());
        ASSERT_EQ(baseXs.size(), c.baseXs.size()) << c.name;
        ASSERT_EQ(rubyXs.size(), c.rubyXs.size()) << c.name;
        for (std::size_t i = 0; i < baseXs.size(); ++i)
            EXPECT_NEAR(baseXs[i], c.baseXs[i], 1e-4) << c.name << " base " << i;
        for (std::size_t i = 0; i < rubyXs.size(); ++i)
            EXPECT_NEAR(rubyXs[i], c.rubyXs[i], 1e-4) << c.name << " ruby " << i;
    }
}

TEST_F(BlockTest, ARubyBaseIsOneUnitUpToTheUnitLimit) {
    auto layer = makeLayer(20000);
    layer->addText("漢字", "かんじ");
    // 600 three-byte characters: 341 of them (1023 bytes) carry the ruby, the rest follow
    // one unit each.
    std::string base;
    for (int i = 0; i < 600; ++i)
        base += "あ";
    // placed counts bytes: all 1800 are placed although the ruby covers only the first 1023.
    const CTextLayer::CAddResult result = layer->addText(base, "る");
    EXPECT_EQ(result.placed, base.size());
    const auto& blocks = layer->lines()[0]->blocks();
    // The first ruby block, the 341-character ruby block, and 600 - 341 = 259 single blocks.
    ASSERT_EQ(blocks.size(), 2u + 259u);
    EXPECT_EQ(blocks[0]->text(), "漢字");
    EXPECT_EQ(blocks[0]->rubyText(), "かんじ");
    EXPECT_EQ(blocks[1]->text().size(), 1023u);
    EXPECT_EQ(blocks[1]->rubyText(), "る");
    EXPECT_EQ(blocks[2]->text(), "あ");
    EXPECT_TRUE(blocks[2]->rubyText().empty());
}

TEST_F(BlockTest, HeightStacksRubyBandAndBase) {
    auto layer = makeLayer();
    CProperty p = layer->property();
    p.spaceTop = 1;
    p.spaceMiddle = 2;
    p.spaceBottom = 3;
    p.shadow = 1;
    p.outline = 2;
    p.rubyShadow = 1;
    p.rubyOutline = 1;
    layer->setProperty(p);
    auto block = layer->makeBlock("あ", "か");
    // 10 + 1 + 1 + 2 + 2 ruby band, 20 + 1 + 4 + 3 base.
    EXPECT_FLOAT_EQ(block->height(), 44);
    // The base starts where the 16-high ruby band ends; the ruby sits 1 down, below spaceTop.
    EXPECT_FLOAT_EQ(block->baseChars()[0]->top(), 16);
    EXPECT_FLOAT_EQ(block->rubyChars()[0]->top(), 1);
    // The tile grows by the shadow and both outlines, and the advance with it.
    EXPECT_FLOAT_EQ(block->baseChars()[0]->advance(), 25);
    EXPECT_FLOAT_EQ(block->rubyChars()[0]->advance(), 13);
    EXPECT_FLOAT_EQ(block->width(), 25);
}

TEST_F(BlockTest, ChoosesFontsAndStylesForBaseAndRuby) {
    auto layer = makeLayer();
    CProperty p = layer->property();
    p.face = "base";
    p.rubyFace = "ruby";
    p.style = CProperty::kStyleBold | CProperty::kStyleItalic | CProperty::kStyleUnderline;
    p.shadow = 2;
    p.rubyShadow = 1;
    layer->setProperty(p);
    layer->makeBlock("字", "じ");
    // One setFont per font in use, base first, then ruby; the sizes are the fixture's 20 and 10.
    ASSERT_EQ(glyphs->fonts.size(), 2u);
    EXPECT_EQ(glyphs->fonts[0].face, "base");
    EXPECT_EQ(glyphs->fonts[0].size, 20);
    EXPECT_TRUE(glyphs->fonts[0].bold);
    EXPECT_TRUE(glyphs->fonts[0].italic);
    EXPECT_EQ(glyphs->fonts[1].face, "ruby");
    EXPECT_EQ(glyphs->fonts[1].size, 10);
    EXPECT_EQ(glyphs->shadow, 1);  // the ruby's, set last
    EXPECT_TRUE(glyphs->underline);
    EXPECT_FALSE(glyphs->strikeout);
}

TEST_F(BlockTest, FaceThatDoesNotOpenGivesNoBaseCharacters) {
    glyphs->missingFaces.insert("nowhere");
    auto layer = makeLayer();
    CProperty p = layer->property();
    p.face = "nowhere";
    layer->setProperty(p);
    auto block = layer->makeBlock("あい", "か");
    EXPECT_TRUE(block->baseChars().empty());
    ASSERT_EQ(block->rubyChars().size(), 1u);
    EXPECT_FLOAT_EQ(block->width(), 10);
}

TEST_F(BlockTest, CharactersTakeTheirLookFromTheProperty) {
    auto layer = makeLayer();
    CProperty p = layer->property();
    p.color = 0x112233;
    p.layerMode = 1;
    p.alpha = 0.5f;
    p.xScale = 2;
    p.yScale = 3;
    p.rotate = 45;
    layer->setProperty(p);
    glyphs->emptyCodes.insert(u'い');
    auto block = layer->makeBlock("あい", "");
    const auto& glyph = block->baseChars()[0]->glyph();
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->surface()->pixel(0, 0), static_cast<std::int32_t>(0xFF112233u));
    EXPECT_FLOAT_EQ(glyph->clipRect().width(), 20);
    // Matches the centre of the 20 x 20 tile.
    EXPECT_FLOAT_EQ(glyph->anchorX(), 10);
    EXPECT_FLOAT_EQ(glyph->anchorY(), 10);
    EXPECT_EQ(glyph->layerMode(), 1);
    EXPECT_FLOAT_EQ(glyph->alpha(), 0.5f);
    EXPECT_FLOAT_EQ(glyph->xScale(), 2);
    EXPECT_FLOAT_EQ(glyph->yScale(), 3);
    EXPECT_FLOAT_EQ(glyph->rotate(), 45);
    // An empty tile: no glyph layer and no width, but the character still takes a number.
    EXPECT_FALSE(block->baseChars()[1]->glyph());
    EXPECT_FLOAT_EQ(block->baseChars()[1]->advance(), 0);
    EXPECT_EQ(block->baseChars()[1]->sequence(), 1);
    EXPECT_EQ(layer->characterCounter(), 2);
}

TEST_F(BlockTest, FlagsOfSingleCharacters) {
    struct Case {
        const char* text;
        bool lineStart;
        int flags;
    };
    // kFlagHead and kFlagFoot are dropped when the block would be first on a fresh line, while the
    // indent flags stay; a two-character text gets no flags.
    const Case cases[] = {
        {"。", false, CTextLayer::kFlagHead},
        {"。", true, 0},
        {"「", false, CTextLayer::kFlagFoot | CTextLayer::kFlagOpensIndent},
        {"「", true, CTextLayer::kFlagOpensIndent},
        {"」", false, CTextLayer::kFlagHead | CTextLayer::kFlagClosesIndent},
        {"あ。", false, 0},  // two characters
    };
    for (const Case& c : cases) {
        auto layer = makeLayer();
        // Each case gets a new layer with 「 and 」 as its only indent pair.
        layer->setIndentPairs({{"「", "」"}}, true, 0);
        layer->addText("「");  // an open indent, and the line no longer at its start
        if (c.lineStart) layer->newLine(false);
        EXPECT_EQ(layer->makeBlock(c.text, "")->flags(), c.flags) << c.text << c.lineStart;
    }
}

}  // namespace
}  // namespace velmira::test
