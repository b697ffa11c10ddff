#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "text/text_layer_fixture.h"

namespace velmira::test {
namespace {

using CTweenInfo = CTextLayer::CTweenInfo;
using Delays = std::vector<int>;

CTweenInfo entry(int property, float change, int time, int delayStep, int direction = 0) {
    CTweenInfo info;
    info.property = property;
    info.change = change;
    info.time = time;
    info.delayStep = delayStep;
    info.direction = direction;
    return info;
}

// A fade-in over 100 ms with `delayStep` ms between ordinals.
CTextLayer::CTweenList fadeIn(int delayStep) {
    return {entry(CTweenInfo::kAlpha, -1, 100, delayStep)};
}

class TextTweensTest : public TextLayerTest {
protected:
    // Every glyph of the page, base characters of a block before its ruby.
    static std::vector<std::shared_ptr<ILayer>> glyphLayers(const CTextLayer& layer) {
        std::vector<std::shared_ptr<ILayer>> out;
        for (const auto& line : layer.lines()) {
            for (const auto& block : line->blocks()) {
                for (const auto& c : block->baseChars())
                    out.push_back(c->glyph());
                for (const auto& c : block->rubyChars())
                    out.push_back(c->glyph());
            }
        }
        return out;
    }

    // The start delays of fade-ins of 100 ms running on the glyphs: at 50 ms into their clock a
    // glyph's alpha is (50 - delay) / 100. Delays above 50 read as 50.
    Delays fadeDelays(const std::vector<std::shared_ptr<ILayer>>& layers) {
        tweens.advanceTweens(1000);
        tweens.advanceTweens(1050);
        Delays out;
        for (const auto& l : layers)
            out.push_back(static_cast<int>(std::lround(50 - 100 * l->alpha())));
        return out;
    }
};

TEST_F(TextTweensTest, AppearingCharactersFadeInOneAfterAnother) {
    auto layer = makeLayer();
    layer->addText("あいう");
    layer->runTweens(fadeIn(10), true);
    const auto layers = glyphLayers(*layer);
    for (const auto& l : layers)
        EXPECT_FLOAT_EQ(l->alpha(), 0);  // transparent at once
    EXPECT_FALSE(layer->isTextComplete());
    EXPECT_EQ(fadeDelays(layers), (Delays{0, 10, 20}));
    tweens.advanceTweens(1200);
    EXPECT_TRUE(layer->isTextComplete());
    for (const auto& l : layers)
        EXPECT_FLOAT_EQ(l->alpha(), 1);
    EXPECT_EQ(layer->tweenMark(), 3);
}

TEST_F(TextTweensTest, KeepMarkAnimatesOnlyTheNewCharacters) {
    auto layer = makeLayer();
    layer->addText("あい");
    layer->runTweens({}, true);  // shown at once; the mark moves on
    EXPECT_EQ(layer->tweenMark(), 2);
    layer->addText("うえ");
    layer->runTweens(fadeIn(10), true);
    EXPECT_EQ(fadeDelays(glyphLayers(*layer)), (Delays{-50, -50, 0, 10}));

    // Without keep-mark the whole page takes part again.
    layer->finishTweens();
    layer->runTweens(fadeIn(10), false);
    EXPECT_EQ(fadeDelays(glyphLayers(*layer)), (Delays{0, 10, 20, 30}));
}

TEST_F(TextTweensTest, RubyShareOutTheirBlocksOrdinals) {
    auto layer = makeLayer(300);
    layer->addText("あ");
    layer->addText("漢字", "かなかな");  // base ordinals 1, 2; ruby 1, 1.5, 2, 2.5
    layer->addText("い");
    layer->runTweens(fadeIn(10), true);
    // Glyphs: あ, 漢, 字, the four ruby characters, い.
    EXPECT_EQ(fadeDelays(glyphLayers(*layer)), (Delays{0, 10, 20, 10, 15, 20, 25, 30}));
}

TEST_F(TextTweensTest, RubyDelaysAreTruncated) {
    auto layer = makeLayer(300);
    layer->addText("漢字", "かなかな");
    layer->runTweens(fadeIn(3), true);  // ruby ordinals 0, 0.5, 1, 1.5: delays 0, 1, 3, 4
    EXPECT_EQ(fadeDelays(glyphLayers(*layer)), (Delays{0, 3, 0, 1, 3, 4}));
}

TEST_F(TextTweensTest, WholeBlocksMoveByTheirOffset) {
    auto layer = makeLayer(300);
    layer->addText("漢字", "かな");
    layer->addText("あ");
    CTweenInfo info = entry(CTweenInfo::kX, 10, 100, 10);
    info.wholeBlock = true;
    layer->runTweens({info}, true);
    const auto& blocks = layer->lines()[0]->blocks();
    // Appearing: each block jumps 10 to the right and slides back; glyphs stay put.
    EXPECT_FLOAT_EQ(blocks[0]->left(), 10);
    EXPECT_FLOAT_EQ(blocks[1]->left(), 50);
    EXPECT_FLOAT_EQ(blocks[1]->baseChars()[0]->glyph()->left(), 0);
    // Block ordinals count the base characters before: 0 and 2, so delays 0 and 20.
    tweens.advanceTweens(1000);
    tweens.advanceTweens(1050);
    EXPECT_FLOAT_EQ(blocks[0]->left(), 5);
    EXPECT_FLOAT_EQ(blocks[1]->left(), 40 + 10 * (1 - 0.3f));
    // The line may lay the block out again meanwhile; the tween's offset stays on top.
    blocks[1]->setLayoutPosition(41, 0);
    EXPECT_FLOAT_EQ(blocks[1]->left(), 41 + 7);
    tweens.advanceTweens(1200);
    EXPECT_FLOAT_EQ(blocks[1]->left(), 41);
}

TEST_F(TextTweensTest, RandomDelaysComeFromTheGivenGenerator) {
    auto layer = makeLayer(300);
    int calls = 0;
    // Always 0: the shuffle turns 0 1 2 3 into 1 2 3 0.
    layer->setRandom([&](std::uint32_t) {
        ++calls;
        return 0u;
    });
    layer->addText("あいうえ");
    CTextLayer::CTweenList list = fadeIn(10);
    list[0].random = true;
    list.push_back(entry(CTweenInfo::kY, 5, 100, 10));
    list.back().random = true;
    layer->runTweens(list, true);
    EXPECT_EQ(fadeDelays(glyphLayers(*layer)), (Delays{10, 20, 30, 0}));
    // Each random entry shuffles its lists afresh: three draws for the four base ordinals and
    // three for the four blocks, per entry.
    EXPECT_EQ(calls, 12);
}

TEST_F(TextTweensTest, DisappearingAndOtherProperties) {
    auto layer = makeLayer(300);
    layer->addText("あ");
    const std::shared_ptr<ILayer> glyph = glyphLayers(*layer)[0];
    layer->runTweens({entry(CTweenInfo::kAlpha, -1, 100, 0, CTweenInfo::kDisappearing),
                      entry(CTweenInfo::kXScale, 1, 100, 0, CTweenInfo::kDisappearing),
                      entry(CTweenInfo::kRotate, 90, 100, 0), entry(CTweenInfo::kNone, 5, 100, 0)},
                     true);
    EXPECT_FLOAT_EQ(glyph->alpha(), 1);  // a disappearing tween starts where the value is
    EXPECT_FLOAT_EQ(glyph->rotate(), 90);
    tweens.advanceTweens(1000);
    tweens.advanceTweens(1050);
    EXPECT_FLOAT_EQ(glyph->alpha(), 0.5f);
    EXPECT_FLOAT_EQ(glyph->xScale(), 1.5f);
    EXPECT_FLOAT_EQ(glyph->rotate(), 45);
    EXPECT_EQ(tweens.size(), 3u);  // none for the entry without a property
}

TEST_F(TextTweensTest, FinishTweensCompletesTheText) {
    auto layer = makeLayer();
    layer->addText("あいう");
    layer->runTweens(fadeIn(10), true);
    layer->finishTweens();
    EXPECT_TRUE(layer->isTextComplete());
    for (const auto& l : glyphLayers(*layer))
        EXPECT_FLOAT_EQ(l->alpha(), 1);
}

TEST_F(TextTweensTest, WithoutRegistryOrListTextShowsAtOnce) {
    auto layer = makeLayer();
    layer->addText("あ");
    layer->runTweens({}, true);
    EXPECT_TRUE(layer->isTextComplete());
    layer->setTweenRegistry(nullptr);
    layer->runTweens(fadeIn(10), false);
    EXPECT_FLOAT_EQ(glyphLayers(*layer)[0]->alpha(), 1);
    EXPECT_TRUE(layer->isTextComplete());
    EXPECT_TRUE(layer->isClearComplete());
    EXPECT_EQ(tweens.size(), 0u);
}

TEST_F(TextTweensTest, ClearingWithTweensLetsTheLinesDisappear) {
    auto layer = makeLayer(100);
    layer->addText("あいうえおか");
    layer->runTweens(fadeIn(0), true);  // still fading in when the page is cleared
    const auto layers = glyphLayers(*layer);
    layer->clearText({entry(CTweenInfo::kAlpha, -1, 100, 10, CTweenInfo::kDisappearing)});
    // The fade-in was finished first, so the fade-out starts from 1.
    EXPECT_TRUE(layer->isTextComplete());
    EXPECT_FLOAT_EQ(layers[0]->alpha(), 1);
    EXPECT_EQ(layer->disappearingLines().size(), 2u);
    EXPECT_FALSE(layer->isClearComplete());
    // A fresh page.
    EXPECT_EQ(layer->lines().size(), 1u);
    EXPECT_FALSE(layer->hasText());
    EXPECT_EQ(layer->characterCounter(), 0);
    EXPECT_EQ(layer->lineIndex(), 0u);
    EXPECT_FLOAT_EQ(layer->currentY(), 0);

    tweens.advanceTweens(1000);
    tweens.advanceTweens(1050);
    EXPECT_FLOAT_EQ(layers[0]->alpha(), 0.5f);
    EXPECT_FLOAT_EQ(layers[5]->alpha(), 1);  // its delay is 50
    tweens.advanceTweens(1200);
    EXPECT_TRUE(layer->isClearComplete());
    layer->update(CMatrix2D(), 1.0f);
    EXPECT_TRUE(layer->disappearingLines().empty());
}

TEST_F(TextTweensTest, AnotherClearEndsTheEarlierOneAtOnce) {
    auto layer = makeLayer(100);
    const CTextLayer::CTweenList out = {
        entry(CTweenInfo::kAlpha, -1, 100, 0, CTweenInfo::kDisappearing)};
    layer->addText("あ");
    const auto first = glyphLayers(*layer);
    layer->clearText(out);
    layer->addText("い");
    layer->clearText(out);
    EXPECT_FLOAT_EQ(first[0]->alpha(), 0);  // finished
    EXPECT_EQ(layer->disappearingLines().size(), 1u);
    EXPECT_EQ(layer->disappearingLines()[0]->blocks()[0]->text(), "い");

    // The immediate form leaves nothing behind.
    layer->clearText();
    EXPECT_TRUE(layer->disappearingLines().empty());
    EXPECT_TRUE(layer->isClearComplete());
    // An empty page is cleared without tweens.
    layer->clearText(out);
    EXPECT_TRUE(layer->disappearingLines().empty());
}

}  // namespace
}  // namespace velmira::test
