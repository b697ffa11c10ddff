/*
 * Checks CSurfaceView, a rectangle over a shared CSurface whose rows are the source's own rows,
 * offset by x times bytes per pixel and at the source's pitch, so writes through the view land in
 * the source. Rows, ranges and pixels outside the rectangle give nullptr or -1. A rectangle not
 * wholly inside the source, or a null source, gives an empty 0x0 view whose fill touches nothing.
 */
#include "render/surface_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace velmira {
namespace {

// Each byte gets y * 64 + i cut to 8 bits, so row 2, byte 5 holds 133, and a misplaced row or
// column reads back a different value.
std::shared_ptr<CSurface> numbered(int w, int h, int format) {
    auto s = std::make_shared<CSurface>();
    // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_FALSE(s->create(w, h, format, false));
    const int bpp = s->bytesPerPixel();
    for (int y = 0; y < h; ++y) {
        for (int i = 0; i < w * bpp; ++i)
            s->row(y)[i] = static_cast<std::uint8_t>(y * 64 + i);
    }
    return s;
}

TEST(SurfaceView, RowsArePartsOfTheSourceRows) {
    for (const int format : {kSurfaceFormatAlpha, kSurfaceFormatMask}) {
        auto source = numbered(6, 5, format);
        const int bpp = source->bytesPerPixel();
        // The arguments are the source, then x, y, width and height: columns 2..4 and rows 1..4,
        // which fits inside the 6x5 source.
        CSurfaceView view(source, 2, 1, 3, 4);
        EXPECT_EQ(view.width(), 3);
        EXPECT_EQ(view.height(), 4);
        EXPECT_EQ(view.format(), format);
        EXPECT_EQ(view.pitch(), source->pitch());
        EXPECT_EQ(view.row(0), source->row(1) + 2 * bpp);
        EXPECT_EQ(view.row(3), source->row(4) + 2 * bpp);
        EXPECT_EQ(view.rows(1, 4), view.row(1));
        EXPECT_EQ(view.pixel(0, 0), source->pixel(2, 1));
        EXPECT_EQ(view.pixel(2, 3), source->pixel(4, 4));
        // Nothing outside the rectangle.
        const int ranges[][2] = {{-1, 2}, {2, 5}, {3, 3}};
        for (const auto& range : ranges)
            EXPECT_EQ(view.rows(range[0], range[1]), nullptr) << range[0] << ".." << range[1];
        EXPECT_EQ(view.row(4), nullptr);
        EXPECT_EQ(view.row(-1), nullptr);
        EXPECT_EQ(view.pixel(3, 0), -1);
        EXPECT_TRUE(view.create(2, 2, format, false));  // a view is never made anew
    }
}

TEST(SurfaceView, WritesReachOnlyItsRectangleOfTheSource) {
    auto source = numbered(5, 4, kSurfaceFormatOpaque);
    // A second surface filled the same way and left untouched, to compare against.
    auto before = numbered(5, 4, kSurfaceFormatOpaque);
    CSurfaceView view(source, 1, 1, 2, 2);
    view.fill(0x00ABCDEFu);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
            // Opaque pixels keep alpha 255 through the view too.
            EXPECT_EQ(source->pixel(x, y),
                      inside ? static_cast<std::int32_t>(0xFFABCDEFu) : before->pixel(x, y))
                << x << "," << y;
        }
    }
    view.clear();
    EXPECT_EQ(static_cast<std::uint32_t>(source->pixel(2, 2)), 0xFF000000u);
    EXPECT_EQ(source->pixel(3, 2), before->pixel(3, 2));
}

TEST(SurfaceView, ARectangleNotWhollyInsideGivesAnEmptyView) {
    auto source = numbered(4, 4, kSurfaceFormatAlpha);
    // Each rectangle breaks one bound of the 4x4 source: negative x, negative y, x plus width of
    // 5, y plus height of 5, zero width, and 2 + 3 past both edges.
    const int rects[][4] = {{-1, 0, 2, 2}, {0, -1, 2, 2}, {3, 0, 2, 1},
                            {0, 3, 1, 2},  {0, 0, 0, 1},  {2, 2, 3, 3}};
    for (const auto& r : rects) {
        CSurfaceView view(source, r[0], r[1], r[2], r[3]);
        EXPECT_EQ(view.width(), 0) << r[0] << "," << r[1] << " " << r[2] << "x" << r[3];
        EXPECT_EQ(view.height(), 0);
        EXPECT_EQ(view.row(0), nullptr);
        view.fill(0xFFFFFFFFu);  // touches nothing
    }
    CSurfaceView none(nullptr, 0, 0, 1, 1);
    EXPECT_EQ(none.row(0), nullptr);
    EXPECT_EQ(none.pixel(0, 0), -1);
    // The fills above left the source as it was.
    auto fresh = numbered(4, 4, kSurfaceFormatAlpha);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(source->pixel(x, y), fresh->pixel(x, y)) << x << "," << y;
    }
}

}  // namespace
}  // namespace velmira
