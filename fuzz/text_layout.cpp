// Scenario text of arbitrary bytes laid out on a text layer. The first byte picks the encoding,
// the alignment, hanging, vertical writing, word parts and indents; the second the box size.
// The rest is the text; from the first 0x01 byte on it is a ruby text for the whole text.
// Checks that units cover the text in whole characters of at most 1023 bytes, that nothing
// added is lost (what is not on the page is reported dropped, carried or beyond `placed`), that
// lines stay inside the box, and that clearing with tweens and finishing them leaves a clean
// page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "display/tween_registry.h"
#include "render/surface.h"
#include "text/character_code.h"
#include "text/glyph_source.h"
#include "text/text_layer.h"
#include "text/text_units.h"

namespace {

using namespace velmira;

// Tiles of one shared surface: 8 wide below code 0x100, 16 wide otherwise, 16 tall.
class CFuzzGlyphs : public IGlyphSource {
public:
    CFuzzGlyphs() { surface_->create(16, 16, kSurfaceFormatAlpha, false); }
    bool setFont(const std::string& face, int, bool, bool) override { return face == "none"; }
    void setShadow(int) override {}
    void setOutline(int) override {}
    void setUnderline(bool) override {}
    void setStrikeout(bool) override {}
    CGlyphTile renderGlyph(std::uint16_t code, std::uint32_t, std::uint32_t,
                           std::uint32_t) override {
        if (code == 0 || code == ' ') return {};
        return {surface_, TRectF(0, 0, code < 0x100 ? 8.0f : 16.0f, 16)};
    }

private:
    std::shared_ptr<CSurface> surface_ = std::make_shared<CSurface>();
};

void checkUnits(std::string_view text, int encoding, const CCharacterSet& parts) {
    std::size_t pos = 0;
    for (const CTextUnit& unit : splitTextUnits(text, encoding, parts)) {
        if (unit.pos != pos || unit.length == 0 || unit.length > kMaxUnitBytes) std::abort();
        // The unit is whole characters: stepping through it lands on its end.
        std::size_t at = unit.pos;
        while (at < unit.pos + unit.length) {
            std::size_t n = 0;
            characterCode(text, at, encoding, &n);
            if (n == 0) std::abort();
            at += n;
        }
        if (at != unit.pos + unit.length) std::abort();
        pos += unit.length;
    }
    if (pos != text.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t mode = data[0];
    const std::uint8_t box = data[1];
    const int encoding = mode % 3;
    std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    std::string_view ruby;
    if (const std::size_t split = text.find('\x01'); split != std::string_view::npos) {
        ruby = text.substr(split + 1);
        text = text.substr(0, split);
    }

    CTweenRegistry tweens;
    auto layer =
        std::make_shared<CTextLayer>(nullptr, std::make_shared<CFuzzGlyphs>(), encoding, &tweens);
    CTextLayer::CProperty p = layer->property();
    p.width = static_cast<float>(8 + (box & 0x0F) * 12);
    p.height = static_cast<float>(8 + (box >> 4) * 12);
    p.size = 16;
    p.rubySize = 8;
    p.align = (mode / 3) % 5;
    p.hung = (mode & 0x10) != 0;
    p.vertical = (mode & 0x20) != 0;
    if (mode & 0x80) p.face = "none";
    layer->setProperty(p);
    if (mode & 0x40) layer->setWordParts(characterSet(text.substr(0, 8), encoding));
    layer->setIndentPairs({{"(", ")"}, {"[", "]"}}, (mode & 0x08) != 0, box % 3);

    checkUnits(text, encoding, layer->wordParts());
    const CTextLayer::CAddResult result = layer->addText(text, ruby);
    if (result.placed > text.size() || (!result.full && result.placed != text.size())) std::abort();
    // Units dropped before the box filled up were dealt with: placed moved past them.
    if (result.full && !result.dropped.empty() && result.placed == 0) std::abort();
    for (const auto& line : layer->lines()) {
        if (line->characterCount() == 0) continue;
        if (line->layoutTop() + line->height() > p.height + 0.01f) std::abort();
    }

    const CTextLayer::CTweenList list = {
        {CTextLayer::CTweenInfo::kAlpha, false, 0, -1, 100, 10, (mode & 1) != 0, 0, 0},
        {CTextLayer::CTweenInfo::kY, true, 3, 8, 50, 5, (mode & 2) != 0, 0, 1},
    };
    layer->runTweens(list, (mode & 4) != 0);
    tweens.advanceTweens(30);
    layer->clearText(list);
    layer->finishTweens();
    // A tween's clock starts at its first advance; the second lets every delay run out.
    tweens.advanceTweens(1000000);
    tweens.advanceTweens(3000000);
    if (!layer->isTextComplete() || !layer->isClearComplete()) std::abort();
    layer->clearText();
    if (layer->lines().size() != 1 || layer->characterCounter() < 0) std::abort();
    return 0;
}
