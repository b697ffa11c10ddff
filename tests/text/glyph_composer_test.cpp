/*
 * Exercises composeGlyph and squareMaxFilter by turning small byte vectors into CGlyphBitmap
 * records and composing each into a Tile. The Tile is pre-filled with 0xEE and sized from the
 * glyph's advance and line height, plus the shadow and twice the outline. Fixed cases check
 * coverage becoming alpha, outline blending, underline and strikeout rows, colour glyphs and the
 * shadow. Two seeded random tests compare the filter and outlined tiles against a brute-force
 * neighbourhood maximum. Every pixel is read back as blue, green, red, alpha bytes.
 */
#include "text/glyph_composer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace velmira {
namespace {

using Pixel = std::array<int, 4>;  // blue, green, red, alpha

// A tile with its pixels, composed from a glyph made of `pixels` (bytes per pixel `bpp`).
struct Tile {
    // Filling with 0xEE rather than zero makes any pixel that composeGlyph leaves unwritten fail
    // the expectations instead of passing as transparent black.
    Tile(int w, int h) : width(w), height(h), bytes(static_cast<std::size_t>(w) * h * 4, 0xEE) {}
    Pixel at(int x, int y) const {
        // Rows are packed with a stride of width * 4 bytes and nothing is bounds-checked, so x and
        // y must lie inside the tile.
        const std::uint8_t* p = bytes.data() + (y * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    int width, height;
    std::vector<std::uint8_t> bytes;
};

CGlyphBitmap bitmapOf(const std::vector<std::uint8_t>& pixels, int width, int rows, int bpp,
                      int left = 0, int top = 0) {
    CGlyphBitmap g;
    // An empty vector gives a null bitmap; the blank-glyph case pairs it with 0 bytes per pixel.
    g.bitmap = pixels.empty() ? nullptr : pixels.data();
    g.width = width;
    g.rows = rows;
    g.bytesPerPixel = bpp;
    // Rows are tightly packed with no padding, so pitch is exactly width times bytes per pixel.
    g.pitch = width * bpp;
    g.left = left;
    g.top = top;
    // Advance and line height include the offsets, so the tile built in compose reaches the
    // bitmap's far edge; width 2 with left 1 gives advance 3.
    g.advance = left + width;
    g.lineHeight = top + rows;
    return g;
}

Tile compose(const CGlyphBitmap& g, const CGlyphStyle& style) {
    // The shadow widens only the right and bottom, and the outline widens both sides; advance 2
    // with outline 1 and no shadow gives width 4.
    Tile tile(g.advance + style.shadow + 2 * style.outline,
              g.lineHeight + style.shadow + 2 * style.outline);
    // The stride is passed in bytes, four per pixel, to match how Tile::at reads the buffer.
    composeGlyph(g, style, tile.bytes.data(), tile.width * 4, tile.width, tile.height);
    return tile;
}

TEST(GlyphComposer, CoverageBecomesAlphaWithoutOutline) {
    const std::vector<std::uint8_t> pixels = {0, 128, 255, 7};
    CGlyphStyle style;
    style.colour = 0x102030;
    // With left 1 the 2x2 bitmap starts at column 1, so column 0 lies outside it and tile (1, 0)
    // holds coverage 0.
    const Tile tile = compose(bitmapOf(pixels, 2, 2, 1, 1, 0), style);
    ASSERT_EQ(tile.width, 3);
    // Colour 0x102030 comes out blue first as 0x30, 0x20, 0x10; the colour is written even where
    // alpha is 0.
    EXPECT_EQ(tile.at(0, 0), (Pixel{0x30, 0x20, 0x10, 0}));  // outside the bitmap
    EXPECT_EQ(tile.at(2, 0), (Pixel{0x30, 0x20, 0x10, 128}));
    EXPECT_EQ(tile.at(1, 1), (Pixel{0x30, 0x20, 0x10, 255}));
    EXPECT_EQ(tile.at(2, 1), (Pixel{0x30, 0x20, 0x10, 7}));
}

TEST(GlyphComposer, OutlineSurroundsAndBlendsEdges) {
    // One full pixel and one half pixel in a 1-pixel outline.
    const std::vector<std::uint8_t> pixels = {255, 0, 0, 102};
    CGlyphStyle style;
    style.colour = 0xFFFFFF;
    style.outlineColour = 0x0000FF;
    style.outline = 1;
    // The tile is 4x4 with the bitmap at (1, 1) to (2, 2): coverage 255 at (1, 1), 0 at (2, 1) and
    // (1, 2), and 102 at (2, 2).
    const Tile tile = compose(bitmapOf(pixels, 2, 2, 1), style);
    ASSERT_EQ(tile.width, 4);
    EXPECT_EQ(tile.at(1, 1), (Pixel{255, 255, 255, 255}));
    // 102 / 255 of white over blue: blue stays, green and red 102.
    EXPECT_EQ(tile.at(2, 2), (Pixel{255, 102, 102, 255}));
    // Uncovered pixels: the outline colour with the strongest coverage around them.
    EXPECT_EQ(tile.at(0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(tile.at(2, 1), (Pixel{255, 0, 0, 255}));
    // (3, 3) touches only the 102 pixel, so its alpha is 102. (3, 0) touches only (2, 0) and (2,
    // 1), both uncovered, so its alpha is 0 while its colour is still the outline colour.
    EXPECT_EQ(tile.at(3, 3), (Pixel{255, 0, 0, 102}));
    EXPECT_EQ(tile.at(3, 0), (Pixel{255, 0, 0, 0}));
}

TEST(GlyphComposer, LineRowsAreOpaqueAndOutlined) {
    CGlyphStyle style;
    style.colour = 0x00FF00;
    style.outlineColour = 0xFF0000;
    style.outline = 1;
    style.underlineTop = 4;
    style.underlineRows = 1;
    style.strikeoutTop = 1;
    style.strikeoutRows = 1;
    // A blank glyph (a space with its lines).
    const Tile tile = compose(bitmapOf({}, 3, 4, 0), style);
    ASSERT_EQ(tile.height, 6);
    for (int x = 0; x < tile.width; ++x) {
        // Line rows are fully opaque in the fill colour across the whole width, including the
        // outline columns.
        EXPECT_EQ(tile.at(x, 1), (Pixel{0, 255, 0, 255}));
        EXPECT_EQ(tile.at(x, 4), (Pixel{0, 255, 0, 255}));
        // Rows 0, 3 and 5 each lie one row from a line row, so the radius-1 outline covers them.
        EXPECT_EQ(tile.at(x, 0), (Pixel{0, 0, 255, 255}));  // outline around the lines
        EXPECT_EQ(tile.at(x, 3), (Pixel{0, 0, 255, 255}));
        EXPECT_EQ(tile.at(x, 5), (Pixel{0, 0, 255, 255}));
    }
}

TEST(GlyphComposer, ColourGlyphsKeepTheirColoursButNotOnLineRows) {
    // Blue, green, red, alpha.
    const std::vector<std::uint8_t> pixels = {1, 2, 3, 255, 4, 5, 6, 100};
    CGlyphStyle style;
    style.colour = 0xFFFFFF;
    style.underlineTop = 1;
    style.underlineRows = 1;
    // With 4 bytes per pixel the bitmap is read as blue, green, red, alpha, and the style colour
    // does not tint it.
    CGlyphBitmap g = bitmapOf(pixels, 1, 2, 4);
    const Tile plain = compose(g, style);
    EXPECT_EQ(plain.at(0, 0), (Pixel{1, 2, 3, 255}));
    // Row 1 is the underline row, so there the fill colour replaces the colour glyph's own pixel.
    EXPECT_EQ(plain.at(0, 1), (Pixel{255, 255, 255, 255}));
    style.underlineRows = 0;
    style.outline = 1;
    style.outlineColour = 0;
    const Tile outlined = compose(g, style);
    EXPECT_EQ(outlined.at(1, 1), (Pixel{1, 2, 3, 255}));
    // 100/255 of 4, 5 and 6 is about 1.6, 2.0 and 2.4, each rounded to 2. That is blended over the
    // opaque black outline.
    EXPECT_EQ(outlined.at(1, 2), (Pixel{2, 2, 2, 255}));  // 100/255 of (4, 5, 6) over black
    // (0, 0) is a diagonal neighbour of the opaque pixel at (1, 1), so it gets the black outline
    // at full alpha.
    EXPECT_EQ(outlined.at(0, 0), (Pixel{0, 0, 0, 255}));
}

TEST(GlyphComposer, ShadowLiesUnderTheGlyphFromTheBottomRowUp) {
    // A column of three opaque pixels and a half-transparent one beside the middle one.
    const std::vector<std::uint8_t> pixels = {255, 0, 255, 128, 255, 0};
    CGlyphStyle style;
    style.colour = 0xFFFFFF;
    style.shadowColour = 0x000000;
    style.shadow = 1;
    // Shadow 1 adds one column and one row, giving a 3x4 tile; the shadow is offset one pixel
    // right and one down.
    const Tile tile = compose(bitmapOf(pixels, 2, 3, 1), style);
    ASSERT_EQ(tile.width, 3);
    ASSERT_EQ(tile.height, 4);
    // Under the half pixel lies the shadow of (0, 0): alpha 0.5 + 0.5 x 1 = 1, the colour
    // half white, half black.
    EXPECT_EQ(tile.at(1, 1), (Pixel{128, 128, 128, 255}));
    EXPECT_EQ(tile.at(1, 2), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(tile.at(1, 3), (Pixel{0, 0, 0, 255}));
    // The half pixel's own shadow, on a transparent pixel.
    EXPECT_EQ(tile.at(2, 2), (Pixel{0, 0, 0, 128}));
    // Shadows cast no shadows of their own.
    EXPECT_EQ(tile.at(2, 3)[3], 0);
    EXPECT_EQ(tile.at(0, 3)[3], 0);
}

// The largest value among the pixels within `radius` of (x, y), by the definition.
std::uint8_t neighbourhoodMax(const std::vector<std::uint8_t>& map, int width, int height, int x,
                              int y, int radius) {
    // The brute-force reference skips neighbours outside the map, which gives the same result as
    // treating them as 0, since best starts at 0.
    std::uint8_t best = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int u = x + dx, v = y + dy;
            if (u >= 0 && u < width && v >= 0 && v < height)
                best = std::max(best, map[static_cast<std::size_t>(v * width + u)]);
        }
    return best;
}

TEST(GlyphComposer, SeparableMaxFilterEqualsTheSquareNeighbourhood) {
    // A fixed seed makes the 200 random cases the same on every run.
    std::mt19937 random(14);
    for (int round = 0; round < 200; ++round) {
        const int width = 1 + static_cast<int>(random() % 40);
        const int height = 1 + static_cast<int>(random() % 40);
        // The radius ranges from 0 to 5; radius 0 must reproduce the input unchanged.
        const int radius = static_cast<int>(random() % 6);
        std::vector<std::uint8_t> map(static_cast<std::size_t>(width) * height);
        for (auto& v : map)
            v = random() % 3 == 0 ? static_cast<std::uint8_t>(random()) : 0;
        std::vector<std::uint8_t> out(map.size());
        // The output goes to a separate buffer of the same size as the input.
        squareMaxFilter(map.data(), width, height, radius, out.data());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(out[static_cast<std::size_t>(y * width + x)],
                          neighbourhoodMax(map, width, height, x, y, radius))
                    << width << "x" << height << " r" << radius << " at " << x << "," << y;
    }
}

TEST(GlyphComposer, OutlinedTilesMatchTheNeighbourhoodDefinition) {
    std::mt19937 random(7);
    for (int round = 0; round < 100; ++round) {
        const int w = 1 + static_cast<int>(random() % 12), h = 1 + static_cast<int>(random() % 12);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
        for (auto& v : pixels)
            v = static_cast<std::uint8_t>(random() % 4 == 0 ? 255 : random() % 2 ? random() : 0);
        CGlyphStyle style;
        style.colour = 0xFFFFFF;
        style.outlineColour = 0x123456;
        style.outline = 1 + static_cast<int>(random() % 4);
        if (random() % 2) {
            // The underline top is drawn in tile rows, from 0 up to the bitmap height plus both
            // outline margins.
            style.underlineTop = static_cast<int>(random() % (h + 2 * style.outline));
            style.underlineRows = 1;
        }
        const CGlyphBitmap g = bitmapOf(pixels, w, h, 1, static_cast<int>(random() % 3),
                                        static_cast<int>(random() % 3));
        const Tile tile = compose(g, style);
        const int n = style.outline;
        // Coverage by the definition: the bitmap at (n + left, n + top), line rows full.
        std::vector<std::uint8_t> coverage(static_cast<std::size_t>(tile.width) * tile.height);
        for (int y = 0; y < tile.height; ++y)
            for (int x = 0; x < tile.width; ++x) {
                // The bitmap sits at (n + left, n + top) in the tile, so these map tile
                // coordinates back into the bitmap.
                const int gx = x - n - g.left, gy = y - n - g.top;
                const bool line =
                    y >= style.underlineTop && y < style.underlineTop + style.underlineRows;
                coverage[static_cast<std::size_t>(y * tile.width + x)] =
                    line ? 255 : (gx >= 0 && gx < w && gy >= 0 && gy < h ? pixels[gy * w + gx] : 0);
            }
        for (int y = 0; y < tile.height; ++y)
            for (int x = 0; x < tile.width; ++x) {
                const std::uint8_t c = coverage[static_cast<std::size_t>(y * tile.width + x)];
                // A covered pixel is its own neighbour, so the outline under it has full strength
                // and the result is opaque whatever its coverage.
                if (c != 0) {
                    ASSERT_EQ(tile.at(x, y)[3], 255);
                    continue;
                }
                // An uncovered pixel must carry the outline colour 0x123456, blue first, with
                // alpha equal to the largest coverage within the outline radius.
                ASSERT_EQ(tile.at(x, y),
                          (Pixel{0x56, 0x34, 0x12,
                                 neighbourhoodMax(coverage, tile.width, tile.height, x, y, n)}))
                    << "round " << round << " at " << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace velmira
