// A text layer on the stand-in glyph source, with sizes that make layout numbers round: in
// UTF-8, base characters are 20 wide (ASCII 10), ruby characters 10 (ASCII 5), and a line of
// plain text is 30 tall (10 of ruby band and 20 of base).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/tween_registry.h"
#include "text/stand_in_glyph_source.h"
#include "text/text_layer.h"

namespace velmira::test {

class TextLayerTest : public ::testing::Test {
protected:
    template <typename Layer = CTextLayer>
    std::shared_ptr<Layer> makeLayer(float width = 100, float height = 300,
                                     std::shared_ptr<IGraphicsRenderer> renderer = nullptr) {
        auto layer = std::make_shared<Layer>(std::move(renderer), glyphs, 2, &tweens);
        CTextLayer::CProperty p = layer->property();
        p.width = width;
        p.height = height;
        p.size = 20;
        p.rubySize = 10;
        layer->setProperty(p);
        return layer;
    }

    // Each line's block texts, an indent spacer written as "_".
    static std::vector<std::string> lineTexts(const CTextLayer& layer) {
        std::vector<std::string> out;
        for (const auto& line : layer.lines()) {
            std::string text;
            for (const auto& block : line->blocks())
                text += block->spacer() ? "_" : block->text();
            out.push_back(text);
        }
        return out;
    }

    // The x of each block of a line, as laid out.
    static std::vector<float> blockXs(const CTextLayer::COneLine& line) {
        std::vector<float> out;
        for (const auto& block : line.blocks())
            out.push_back(block->layoutX());
        return out;
    }

    static void setHung(CTextLayer& layer, bool hung) {
        CTextLayer::CProperty p = layer.property();
        p.hung = hung;
        layer.setProperty(p);
    }

    std::shared_ptr<CStandInGlyphSource> glyphs = std::make_shared<CStandInGlyphSource>();
    CTweenRegistry tweens;
};

}  // namespace velmira::test
