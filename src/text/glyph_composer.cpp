/*
 * Composes one glyph into a 32-bit blue, green, red, alpha tile in stages. First it builds a byte
 * coverage map from the glyph bitmap, with underline and strike-out rows as full coverage. With an
 * outline, squareMaxFilter dilates that map into the outline's alpha. Every tile pixel is then
 * written from coverage, glyph colour and outline colour. castShadow runs last, in place, because
 * it reads the alpha that pass wrote.
 */
#include "text/glyph_composer.h"

#include <algorithm>
#include <vector>

namespace velmira {

namespace {

struct Bgr {
    std::uint8_t b, g, r;
};

// Splits 0xRRGGBB into bytes and drops any top byte: 0x112233 gives b 0x33, g 0x22, r 0x11.
Bgr bgrOf(std::uint32_t rgb) {
    return {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
            static_cast<std::uint8_t>(rgb >> 16)};
}

void put(std::uint8_t* p, Bgr c, std::uint8_t alpha) {
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
    p[3] = alpha;
}

// a x c / 255 + b x (255 - c) / 255, to the nearest.
std::uint8_t mix(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    // The +127 rounds to nearest instead of truncating: mix(255, 0, 128) is (32640 + 127) / 255 =
    // 128. c = 255 yields a and c = 0 yields b.
    return static_cast<std::uint8_t>((a * c + b * (255 - c) + 127) / 255);
}

bool inRows(int y, int top, int rows) {
    // A half-open range, so a row count of 0 or less matches no row; that is how an off line
    // reaches this code.
    return y >= top && y < top + rows;
}

// The tile's shadow: pixels laid under the ones k right and k down, bottom row first, so
// every source pixel is read before anything is laid over it.
void castShadow(std::uint8_t* tile, int pitch, int width, int height, int k, Bgr shadow) {
    // Starting at height - k - 1 keeps the target row y + k inside the tile. Going upward, every
    // row already written lies at y + k or below. The source row y is therefore still unshadowed
    // when read.
    for (int y = height - k - 1; y >= 0; --y) {
        const std::uint8_t* source = tile + static_cast<std::ptrdiff_t>(y) * pitch;
        std::uint8_t* target = tile + static_cast<std::ptrdiff_t>(y + k) * pitch;
        for (int x = 0; x + k < width; ++x) {
            const std::uint8_t a = source[x * 4 + 3];
            std::uint8_t* p = target + (x + k) * 4;
            // A transparent source casts nothing, and an opaque target would hide the shadow
            // completely.
            if (a == 0 || p[3] == 255) continue;
            const float s = a / 255.0f;
            const float d = p[3] / 255.0f;
            // The shadow is composited under the existing pixel. With s = 1 and d = 0.5, under =
            // 0.5 and alpha = 1, so each channel is the even average of the shadow and old
            // colours. Here s > 0 and d < 1, so alpha is above zero.
            const float under = s * (1.0f - d);
            const float alpha = under + d;
            const auto channel = [&](std::uint8_t old, std::uint8_t shade) {
                return static_cast<std::uint8_t>((shade * under + old * d) / alpha + 0.5f);
            };
            p[0] = channel(p[0], shadow.b);
            p[1] = channel(p[1], shadow.g);
            p[2] = channel(p[2], shadow.r);
            p[3] = static_cast<std::uint8_t>(alpha * 255.0f + 0.5f);
        }
    }
}

}  // namespace

void squareMaxFilter(const std::uint8_t* in, int width, int height, int radius, std::uint8_t* out) {
    if (width <= 0 || height <= 0) return;
    // Horizontal maxima go to a scratch map first; the vertical pass reads only that map.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = in + static_cast<std::size_t>(y) * width;
        std::uint8_t* dst = rows.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            // The window is clamped to the row: radius 2 at x = 0 looks at columns 0 to 2 only.
            const int from = std::max(0, x - radius), to = std::min(width - 1, x + radius);
            dst[x] = *std::max_element(src + from, src + to + 1);
        }
    }
    for (int y = 0; y < height; ++y) {
        const int from = std::max(0, y - radius), to = std::min(height - 1, y + radius);
        std::uint8_t* dst = out + static_cast<std::size_t>(y) * width;
        // Each output row starts as the first row of its vertical window and is raised by the
        // others, costing width × (2 × radius + 1) reads per row.
        std::copy_n(rows.data() + static_cast<std::size_t>(from) * width, width, dst);
        for (int v = from + 1; v <= to; ++v) {
            const std::uint8_t* src = rows.data() + static_cast<std::size_t>(v) * width;
            for (int x = 0; x < width; ++x)
                dst[x] = std::max(dst[x], src[x]);
        }
    }
}

void composeGlyph(const CGlyphBitmap& glyph, const CGlyphStyle& style, std::uint8_t* tile,
                  int pitch, int width, int height) {
    if (width <= 0 || height <= 0) return;
    // A negative outline counts as none. n is also the margin that shifts the bitmap right and
    // down, leaving room for the outline on the left and top.
    const int n = std::max(0, style.outline);
    const Bgr colour = bgrOf(style.colour);
    const Bgr outline = bgrOf(style.outlineColour);
    const bool colourGlyph = glyph.bytesPerPixel == 4;

    // The coverage of each tile pixel (a colour glyph's alpha), line rows full.
    const std::size_t count = static_cast<std::size_t>(width) * height;
    std::vector<std::uint8_t> coverage(count, 0);
    std::vector<bool> lineRow(static_cast<std::size_t>(height), false);
    for (int y = 0; y < height; ++y) {
        if (inRows(y, style.underlineTop, style.underlineRows) ||
            inRows(y, style.strikeoutTop, style.strikeoutRows)) {
            // Marking the row lets the bitmap copy skip it and lets the write pass paint it flat.
            lineRow[static_cast<std::size_t>(y)] = true;
            std::fill_n(coverage.begin() + static_cast<std::ptrdiff_t>(y) * width, width, 255);
        }
    }
    // Example: n = 2, left = 1 and top = -3 give an origin of (3, -1). Bitmap row 0 falls above
    // the tile, so y0 = 1.
    const int originX = n + glyph.left, originY = n + glyph.top;
    // The part of the bitmap inside the tile.
    const int x0 = std::max(0, -originX), y0 = std::max(0, -originY);
    // Without a bitmap, x1 and y1 are 0, so no bitmap byte is read here or in colourAt.
    const int x1 = glyph.bitmap ? std::min(glyph.width, width - originX) : 0;
    const int y1 = glyph.bitmap ? std::min(glyph.rows, height - originY) : 0;
    // A colour glyph's coverage is byte 3 of each 4-byte pixel, its alpha; a grey glyph's is its
    // single byte.
    const int channel = colourGlyph ? 3 : 0;
    // Any other pixel size leaves coverage holding the line rows only.
    if (glyph.bytesPerPixel == 1 || colourGlyph) {
        for (int y = y0; y < y1; ++y) {
            if (lineRow[static_cast<std::size_t>(originY + y)]) continue;
            const std::uint8_t* src = glyph.bitmap + static_cast<std::ptrdiff_t>(y) * glyph.pitch;
            std::uint8_t* dst = coverage.data() + static_cast<std::size_t>(originY + y) * width;
            for (int x = x0; x < x1; ++x)
                dst[originX + x] = src[x * glyph.bytesPerPixel + channel];
        }
    }
    // The colour of a covered pixel: the colour, or a colour glyph's own.
    const auto colourAt = [&](int x, int y) -> Bgr {
        const int gx = x - originX, gy = y - originY;
        // Outside the bitmap's visible part, and for grey glyphs, the style colour applies.
        if (!colourGlyph || gx < x0 || gx >= x1 || gy < y0 || gy >= y1) return colour;
        const std::uint8_t* p =
            glyph.bitmap + static_cast<std::ptrdiff_t>(gy) * glyph.pitch + gx * 4;
        return {p[0], p[1], p[2]};
    };

    std::vector<std::uint8_t> around;
    // around is filled only with an outline; the branch that reads it is reached only when n > 0.
    if (n > 0) {
        around.resize(count);
        squareMaxFilter(coverage.data(), width, height, n, around.data());
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = tile + static_cast<std::ptrdiff_t>(y) * pitch;
        const std::uint8_t* cov = coverage.data() + static_cast<std::size_t>(y) * width;
        const bool line = lineRow[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = row + x * 4;
            const std::uint8_t c = cov[x];
            // Line rows win over every other case and are always opaque in the glyph colour.
            if (line) {
                put(p, colour, 255);
            } else if (n == 0) {
                put(p, colourAt(x, y), c);
            } else if (c == 255) {
                put(p, colourAt(x, y), 255);
            } else if (c > 0) {
                const Bgr g = colourAt(x, y);
                put(p, {mix(g.b, outline.b, c), mix(g.g, outline.g, c), mix(g.r, outline.r, c)},
                    255);
            } else {
                // An uncovered pixel gets the outline colour at the largest coverage nearby. With
                // n = 1 and a neighbour at 200, its alpha is 200; farther than n from any
                // coverage, its alpha is 0.
                put(p, outline, around[static_cast<std::size_t>(y) * width + x]);
            }
        }
    }
    // The shadow comes last so it is placed under the glyph and the outline together.
    if (style.shadow > 0)
        castShadow(tile, pitch, width, height, style.shadow, bgrOf(style.shadowColour));
}

}  // namespace velmira
