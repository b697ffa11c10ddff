#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "display/geometry.h"
#include "render/surface.h"

namespace velmira {

// A finished glyph tile: a rectangle of a shared atlas page (32-bit, blue, green, red,
// alpha). Empty for code 0, a missing glyph, or when no font is chosen.
struct CGlyphTile {
    std::shared_ptr<ISurface> surface;
    TRectF rect;
    bool empty() const { return !surface || rect.width() <= 0.0f || rect.height() <= 0.0f; }
};

// What text layout needs of fonts: a current face and style, and tiles of characters in it.
// The font renderer is the engine's implementation; layout tests use simple stand-ins.
class IGlyphSource {
public:
    virtual ~IGlyphSource() = default;
    // Chooses the face (a font file, a pre-rendered font or an installed face, in that
    // order), its size in pixels and weight. True when no source can open the face; the
    // previous font then stays.
    virtual bool setFont(const std::string& face, int size, bool bold, bool italic) = 0;
    virtual void setShadow(int width) = 0;
    virtual void setOutline(int width) = 0;
    virtual void setUnderline(bool on) = 0;
    virtual void setStrikeout(bool on) = 0;
    // The tile of `code` in the current font and style, with the colours given as 0xRRGGBB.
    virtual CGlyphTile renderGlyph(std::uint16_t code, std::uint32_t colour,
                                   std::uint32_t shadowColour, std::uint32_t outlineColour) = 0;
};

}  // namespace velmira
