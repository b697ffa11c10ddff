#pragma once

#include <cstdint>

#include "text/font.h"

namespace velmira {

// How a glyph is drawn into its tile: colours (0xRRGGBB), the outline width N and shadow
// offset k in pixels, and the rows of the underline and the strike-out line (counted from
// the tile's top; no rows when the line is off).
struct CGlyphStyle {
    std::uint32_t colour = 0xFFFFFF;
    std::uint32_t shadowColour = 0;
    std::uint32_t outlineColour = 0;
    int outline = 0;
    int shadow = 0;
    int underlineTop = 0;
    int underlineRows = 0;
    int strikeoutTop = 0;
    int strikeoutRows = 0;
};

// Draws `glyph` into a tile of `width` x `height` 32-bit pixels (blue, green, red, alpha),
// whose first row starts at `tile` and whose rows are `pitch` bytes apart. The bitmap sits
// at (outline + left, outline + top); every pixel of the tile is written:
// - on underline and strike-out rows, the colour, opaque;
// - without outline, the colour (a colour glyph's own) with the glyph's coverage as alpha;
// - with outline N, fully covered pixels take the colour, partly covered ones the colour
//   blended over the outline colour by coverage, both opaque; uncovered ones the outline
//   colour with the largest coverage within N pixels (a square; line rows count as full) as
//   alpha;
// - then a shadow k: each pixel with alpha is laid under the pixel k right and k down, where
//   that one is not opaque.
void composeGlyph(const CGlyphBitmap& glyph, const CGlyphStyle& style, std::uint8_t* tile,
                  int pitch, int width, int height);

// out(x, y) = the largest in(x', y') with |x' - x| <= radius and |y' - y| <= radius, over a
// `width` x `height` map of bytes (rows `width` apart; nothing outside the map counts). Done
// as a horizontal then a vertical pass: the square's maximum is the maximum of its rows'
// maxima. `out` must not be `in`.
void squareMaxFilter(const std::uint8_t* in, int width, int height, int radius, std::uint8_t* out);

}  // namespace velmira
