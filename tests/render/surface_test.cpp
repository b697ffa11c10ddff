/*
 * Checks CSurface: create() returns false on success and true on failure, and a created surface
 * then reports its size, format, pitch and byte size. Formats 0, 1 and 2 have 1, 4 and 4 bytes per
 * pixel, with rows packed top-down. pixel() gives -1 for a missing or outside pixel and otherwise
 * the pixel's bytes read little-endian. Opaque surfaces must keep alpha at 255.
 */
#include "render/surface.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace velmira {
namespace {

// On a surface never created, row() gives nullptr and pixel() gives -1, and fill() and clear()
// must do nothing rather than write through a null row.
TEST(CSurface, HasNoPixelsUntilCreated) {
    CSurface s;
    EXPECT_EQ(s.width(), 0);
    EXPECT_EQ(s.height(), 0);
    EXPECT_EQ(s.format(), kSurfaceFormatAlpha);
    EXPECT_FALSE(s.renderTarget());
    EXPECT_EQ(s.row(0), nullptr);
    EXPECT_EQ(s.pixel(0, 0), -1);
    s.fill(0x12345678);  // nothing to fill, no crash
    s.clear();
}

TEST(CSurface, CreateStoresSizeFormatAndPitch) {
    struct Case {
        int format;
        int bytesPerPixel;
    };
    for (const Case c : {Case{0, 1}, Case{1, 4}, Case{2, 4}}) {
        CSurface s;
        ASSERT_FALSE(s.create(5, 3, c.format, true)) << c.format;
        EXPECT_EQ(s.width(), 5);
        EXPECT_EQ(s.height(), 3);
        EXPECT_EQ(s.format(), c.format);
        EXPECT_TRUE(s.renderTarget());
        EXPECT_EQ(s.allocatedWidth(), 5);
        EXPECT_EQ(s.allocatedHeight(), 3);
        EXPECT_EQ(s.bytesPerPixel(), c.bytesPerPixel);
        // For format 1, a 5x3 surface has pitch 5 * 4 = 20 and byte size 15 * 4 = 60.
        EXPECT_EQ(s.pitch(), 5 * c.bytesPerPixel);
        EXPECT_EQ(s.byteSize(), 15 * c.bytesPerPixel);
        // Rows are packed top-down.
        EXPECT_EQ(s.row(1) - s.row(0), s.pitch());
        EXPECT_EQ(s.row(2) - s.row(0), 2 * s.pitch());
    }
}

TEST(CSurface, InvalidCreateFailsAndLeavesNoPixels) {
    for (const int format : {-1, 3, 8}) {
        CSurface s;
        // Each surface first gets real pixels, so a failed create must also drop them and not keep
        // the old 2x2 buffer.
        ASSERT_FALSE(s.create(2, 2, 2, false));
        EXPECT_TRUE(s.create(4, 4, format, false)) << format;
        EXPECT_EQ(s.row(0), nullptr);
        EXPECT_EQ(s.pixel(0, 0), -1);
    }
    CSurface negative;
    EXPECT_TRUE(negative.create(-1, 4, 2, false));
    CSurface huge;
    EXPECT_TRUE(huge.create(65536, 65536, 2, false));  // byte size past 32 bits
    EXPECT_EQ(huge.row(0), nullptr);
}

TEST(CSurface, OpaqueSurfacesKeepAlpha255) {
    CSurface s;
    ASSERT_FALSE(s.create(3, 2, kSurfaceFormatOpaque, false));
    // Fresh pixels are opaque black, not garbage and not transparent.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(static_cast<std::uint32_t>(s.pixel(x, y)), 0xFF000000u);
    }
    s.fill(0x00123456);
    EXPECT_EQ(static_cast<std::uint32_t>(s.pixel(2, 1)), 0xFF123456u);
    s.clear();
    EXPECT_EQ(static_cast<std::uint32_t>(s.pixel(1, 1)), 0xFF000000u);
    // Re-creating an alpha surface as opaque sets the alpha bytes as well.
    CSurface t;
    ASSERT_FALSE(t.create(2, 2, kSurfaceFormatAlpha, false));
    t.fill(0x00000000);
    ASSERT_FALSE(t.create(2, 2, kSurfaceFormatOpaque, false));
    // Width 2 at 4 bytes per pixel makes byte 7 of row 1 the alpha byte of pixel (1, 1), which the
    // fill above had set to 0.
    EXPECT_EQ(t.row(1)[7], 0xFF);
}

TEST(CSurface, PixelsAreLittleEndianArgb) {
    CSurface s;
    ASSERT_FALSE(s.create(2, 2, kSurfaceFormatAlpha, false));
    s.clear();
    EXPECT_EQ(s.pixel(1, 1), 0);
    std::uint8_t* p = s.row(1) + 4;
    p[0] = 0x11;  // blue
    p[1] = 0x22;  // green
    p[2] = 0x33;  // red
    p[3] = 0x80;  // alpha
    EXPECT_EQ(static_cast<std::uint32_t>(s.pixel(1, 1)), 0x80332211u);
    EXPECT_EQ(s.pixel(2, 1), -1);  // outside
    s.fill(0x01020304);
    // 0x01020304 is stored low byte first: 0x04 at the pixel's first byte and 0x01 at its fourth.
    EXPECT_EQ(s.row(0)[0], 0x04);
    EXPECT_EQ(s.row(0)[3], 0x01);
    EXPECT_EQ(static_cast<std::uint32_t>(s.pixel(0, 1)), 0x01020304u);
}

TEST(CSurface, MaskFillUsesTheLowByteAndPixelZeroExtends) {
    CSurface s;
    ASSERT_FALSE(s.create(3, 1, kSurfaceFormatMask, false));
    s.fill(0xABCDEFF0);
    // Only the low byte 0xF0 of the fill value is stored, and pixel() returns it as 240, not as a
    // sign-extended -16.
    EXPECT_EQ(s.pixel(2, 0), 0xF0);
    s.clear();
    EXPECT_EQ(s.pixel(0, 0), 0);
}

}  // namespace
}  // namespace velmira
