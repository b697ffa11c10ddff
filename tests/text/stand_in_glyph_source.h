// A glyph source with exact, predictable tiles for layout tests and benchmarks: a code below
// 0x100 (ASCII, one-byte kana) is size / 2 wide, any other code size wide; every tile is size
// tall; shadow and twice the outline are added to both sides, as the font renderer does. A
// tile is a solid block of its colour. Tiles are made once per key and then come from a map.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "render/surface.h"
#include "text/glyph_source.h"

namespace velmira::test {

class CStandInGlyphSource : public IGlyphSource {
public:
    struct CFontChoice {
        std::string face;
        int size;
        bool bold;
        bool italic;
    };

    bool setFont(const std::string& face, int size, bool bold, bool italic) override {
        if (recordFonts) fonts.push_back({face, size, bold, italic});
        if (missingFaces.contains(face)) return true;
        size_ = size;
        open_ = true;
        return false;
    }
    void setShadow(int width) override { shadow = width; }
    void setOutline(int width) override { outline = width; }
    void setUnderline(bool on) override { underline = on; }
    void setStrikeout(bool on) override { strikeout = on; }

    CGlyphTile renderGlyph(std::uint16_t code, std::uint32_t colour, std::uint32_t shadowColour,
                           std::uint32_t outlineColour) override {
        ++renders;
        if (!open_ || code == 0 || emptyCodes.contains(code)) return {};
        const auto key =
            std::make_tuple(code, size_, shadow, outline, colour, shadowColour, outlineColour);
        if (auto it = tiles_.find(key); it != tiles_.end()) return it->second;
        const int advance = code < 0x100 ? size_ / 2 : size_;
        const int width = advance + shadow + 2 * outline;
        const int height = size_ + shadow + 2 * outline;
        auto surface = std::make_shared<CSurface>();
        surface->create(width, height, kSurfaceFormatAlpha, false);
        surface->fill(0xFF000000u | colour);
        CGlyphTile tile{surface,
                        TRectF(0, 0, static_cast<float>(width), static_cast<float>(height))};
        tiles_.emplace(key, tile);
        return tile;
    }

    // Faces that no font source opens, and codes whose tile is empty.
    std::set<std::string> missingFaces;
    std::set<std::uint16_t> emptyCodes;
    // What the layer asked for (benchmarks turn the record off).
    bool recordFonts = true;
    std::vector<CFontChoice> fonts;
    int shadow = 0;
    int outline = 0;
    bool underline = false;
    bool strikeout = false;
    int renders = 0;

private:
    using CKey =
        std::tuple<std::uint16_t, int, int, int, std::uint32_t, std::uint32_t, std::uint32_t>;
    std::map<CKey, CGlyphTile> tiles_;
    int size_ = 0;
    bool open_ = false;
};

}  // namespace velmira::test
