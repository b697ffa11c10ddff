/*
 * Checks the resampler. A CResampleJob names a source surface, its visible clip, an inverse matrix
 * from output coordinates to source coordinates, and an output rectangle. resampleSurface fills an
 * output surface from the job and returns false on success and true when it refuses. The helpers
 * write and read raw 32-bit pixels and build a job whose clip is the whole source. The cases cover
 * nearest copies under translation, bilinear weights, transparent or keyed outside areas, masks,
 * refusals, and the copy-origin shortcut, which must give the same pixels as a full resample.
 */
#include "render/resample.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace velmira {
namespace {

// Goes through the surface's own pixel accessor and casts the result, so comparisons against
// unsigned hex literals match in type.
std::uint32_t px(ISurface& s, int x, int y) {
    return static_cast<std::uint32_t>(s.pixel(x, y));
}

// Writes v little-endian into the four bytes at column x, so byte 0 gets the low eight bits and
// byte 3 the top eight; for example 0xFF006400 is stored as 00 64 00 FF.
void setPixel(ISurface& s, int x, int y, std::uint32_t v) {
    std::uint8_t* p = s.row(y) + x * 4;
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The clip's right and bottom edges are set to the source size; every field not set here keeps
// whatever a new CResampleJob starts with, and tests override fields such as visibleLeft where
// they need them.
CResampleJob jobFor(ISurface& source, const CMatrix2D& inverse, int left, int top, int w, int h) {
    CResampleJob job;
    job.source = &source;
    job.visibleRight = source.width();
    job.visibleBottom = source.height();
    job.inverse = inverse;
    job.left = left;
    job.top = top;
    job.width = w;
    job.height = h;
    return job;
}

TEST(Resample, TranslationCopiesNearestPixelsAndOpaqueKeepsAlpha255) {
    CSurface src;
    ASSERT_FALSE(src.create(4, 1, kSurfaceFormatOpaque, false));
    // Opaque sources may carry junk in the unused byte; the result must not.
    for (int x = 0; x < 4; ++x)
        setPixel(src, x, 0, 0x00000010u * static_cast<std::uint32_t>(x + 1));
    // The inverse maps output x to x - 9 and the output starts at column 10, so output columns 0
    // and 1 read source columns 1 and 2, which hold 0x20 and 0x30.
    CResampleJob job = jobFor(src, CMatrix2D(1, 0, -9, 0, 1, 0), 10, 0, 2, 1);
    // Column 1 is the first column the output reads, so this clip sits exactly on its edge and
    // must not drop it.
    job.visibleLeft = 1;  // a clip from column 1
    CSurface out;
    ASSERT_FALSE(resampleSurface(job, out));
    EXPECT_EQ(out.format(), kSurfaceFormatOpaque);
    // The top byte is zero in the source but comes back as 255, because the output keeps the
    // opaque format.
    EXPECT_EQ(px(out, 0, 0), 0xFF000020u);
    EXPECT_EQ(px(out, 1, 0), 0xFF000030u);
}

TEST(Resample, BilinearWeightsAtAHalfPixel) {
    CSurface src;
    ASSERT_FALSE(src.create(2, 2, kSurfaceFormatAlpha, false));
    setPixel(src, 0, 0, 0xFF006400u);  // green 100
    setPixel(src, 1, 0, 0xFF0000FFu);  // blue 255
    setPixel(src, 0, 1, 0xFFC80000u);  // red 200
    setPixel(src, 1, 1, 0xFF0000FFu);  // blue 255
    // Target (0.5, 0.5) maps to source (1, 1): halfway between the four pixel centres,
    // fx = fy = 128, so the weights are 64, 65, 64, 65.
    CResampleJob job = jobFor(src, CMatrix2D(0.5f, 0, 0.75f, 0, 0.5f, 0.75f), 0, 0, 1, 1);
    CSurface out;
    ASSERT_FALSE(resampleSurface(job, out));
    // An alpha source keeps the alpha format, so the summed alpha checked below is kept rather
    // than forced to 255.
    ASSERT_EQ(out.format(), kSurfaceFormatAlpha);
    // blue 2 * (255 * 65 >> 8) = 128, green 100 * 64 >> 8 = 25, red 200 * 64 >> 8 = 50,
    // alpha 63 + 64 + 63 + 64 = 254.
    EXPECT_EQ(px(out, 0, 0), 0xFE321980u);
}

TEST(Resample, RotatedOpaqueImageGetsTransparentCorners) {
    CSurface src;
    ASSERT_FALSE(src.create(20, 20, kSurfaceFormatOpaque, false));
    src.fill(0x00FF0000u);
    // Rotates 30 degrees about the source centre (10, 10); the job then gets the inverse, which
    // maps output pixels back into the source.
    CMatrix2D world;
    world.translate(10, 10);
    world.rotate(30);
    world.translate(-10, -10);
    // The output rectangle runs from -4 to 24 on both axes, so its corners fall outside the
    // rotated square.
    CResampleJob job = jobFor(src, CMatrix2D::inverseOf(world), -4, -4, 28, 28);
    CSurface out;
    ASSERT_FALSE(resampleSurface(job, out));
    // An opaque source comes out in the alpha format once uncovered output pixels have to be
    // transparent.
    EXPECT_EQ(out.format(), kSurfaceFormatAlpha);
    EXPECT_EQ(px(out, 0, 0), 0u);
    EXPECT_EQ(px(out, 27, 27), 0u);
    // Inside: opaque; the filter may lose a step or two of a flat colour.
    EXPECT_EQ(px(out, 14, 14) >> 24, 0xFFu);
    EXPECT_GE((px(out, 14, 14) >> 16) & 0xFF, 0xFCu);

    // The colour-keyed blend ignores alpha, so it asks for the key outside instead.
    job.outside = 0x00123456u;
    ASSERT_FALSE(resampleSurface(job, out));
    EXPECT_EQ(px(out, 0, 0), 0x00123456u);
}

TEST(Resample, MaskMultipliesAlpha) {
    CSurface src;
    ASSERT_FALSE(src.create(3, 1, kSurfaceFormatOpaque, false));
    src.fill(0x00808080u);
    const struct {
        int format;
        std::uint8_t values[3];
    } masks[] = {{kSurfaceFormatMask, {0, 127, 255}}, {kSurfaceFormatAlpha, {0, 127, 255}}};
    for (const auto& m : masks) {
        CSurface mask;
        ASSERT_FALSE(mask.create(3, 1, m.format, false));
        for (int x = 0; x < 3; ++x) {
            // A mask-format surface holds one byte per pixel, while an alpha-format mask carries
            // its value in the top byte of a four-byte pixel.
            if (m.format == kSurfaceFormatMask) {
                mask.row(0)[x] = m.values[x];
            } else {
                setPixel(mask, x, 0, static_cast<std::uint32_t>(m.values[x]) << 24);
            }
        }
        CResampleJob job = jobFor(src, CMatrix2D(), 0, 0, 3, 1);
        job.mask = &mask;
        CSurface out;
        ASSERT_FALSE(resampleSurface(job, out));
        EXPECT_EQ(out.format(), kSurfaceFormatAlpha);  // a masked image has alpha
        // 255 * (m + 1) >> 8
        EXPECT_EQ(px(out, 0, 0), 0x00808080u) << m.format;
        // For a mask value of 127: 255 * 128 >> 8 = 127, hence 0x7F; the colour bytes pass through
        // unchanged.
        EXPECT_EQ(px(out, 1, 0), 0x7F808080u) << m.format;
        EXPECT_EQ(px(out, 2, 0), 0xFF808080u) << m.format;
    }
}

TEST(Resample, RefusesWhatItCannotSample) {
    CSurface mask8, empty, src, out;
    ASSERT_FALSE(mask8.create(2, 2, kSurfaceFormatMask, false));
    ASSERT_FALSE(src.create(2, 2, kSurfaceFormatAlpha, false));
    // A mask-format source, a surface that was never created and a zero-width output are each
    // refused with true.
    EXPECT_TRUE(resampleSurface(jobFor(mask8, CMatrix2D(), 0, 0, 2, 2), out));
    EXPECT_TRUE(resampleSurface(jobFor(empty, CMatrix2D(), 0, 0, 2, 2), out));
    EXPECT_TRUE(resampleSurface(jobFor(src, CMatrix2D(), 0, 0, 0, 2), out));
    // A degenerate mapping far outside gives an empty image, not a crash.
    CResampleJob job = jobFor(src, CMatrix2D(1e30f, 0, 1e30f, 0, 1e30f, -1e30f), 0, 0, 3, 3);
    ASSERT_FALSE(resampleSurface(job, out));
    EXPECT_EQ(px(out, 2, 2), 0u);
}

}  // namespace
}  // namespace velmira

namespace velmira {
namespace {

// A job that resampleCopyOrigin accepts is shown through a view of the source instead of a
// resampled image: the view must hold exactly the image's pixels, and every other job must be
// left to resampleSurface.
TEST(Resample, CopyOriginAgreesWithTheResampledImage) {
    CSurface src, mask;
    ASSERT_FALSE(src.create(8, 6, kSurfaceFormatAlpha, false));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x)
            setPixel(src, x, y, 0x01020304u * static_cast<std::uint32_t>(x + 8 * y + 1));
    }
    ASSERT_FALSE(mask.create(8, 6, kSurfaceFormatMask, false));
    CSurface opaque;
    ASSERT_FALSE(opaque.create(8, 6, kSurfaceFormatOpaque, false));

    // copies says whether resampleCopyOrigin must accept the job; x and y are the source pixel it
    // must report for the output's top-left.
    struct Case {
        const char* what;
        CMatrix2D inverse;
        int left, top, w, h;
        bool masked = false, opaqueSource = false;
        int visibleLeft = 0;
        bool copies;
        int x = 0, y = 0;
    };
    // In the first case, output column 5 minus 3 gives source column 2 and row 2 minus 1 gives row
    // 1. The half-pixel case gives 3 - 2.5 = 0.5 and expects column 1. The right-edge case would
    // read source columns 5 to 8 of an 8-wide source, so it is refused.
    const Case cases[] = {
        {"whole pixels", CMatrix2D(1, 0, -3, 0, 1, -1), 5, 2, 3, 4, false, false, 0, true, 2, 1},
        {"the whole source", CMatrix2D(), 0, 0, 8, 6, false, false, 0, true, 0, 0},
        {"half a pixel", CMatrix2D(1, 0, -2.5f, 0, 1, 0), 3, 0, 3, 2, false, false, 0, true, 1, 0},
        {"past the right edge", CMatrix2D(1, 0, -3, 0, 1, 0), 8, 0, 4, 2, false, false, 0, false},
        {"left of the clip", CMatrix2D(1, 0, 0, 0, 1, 0), 0, 0, 3, 2, false, false, 1, false},
        {"scaled", CMatrix2D(0.5f, 0, 0, 0, 0.5f, 0), 0, 0, 4, 4, false, false, 0, false},
        {"masked", CMatrix2D(), 0, 0, 4, 4, true, false, 0, false},
        {"opaque source", CMatrix2D(), 0, 0, 4, 4, false, true, 0, false},
    };
    for (const Case& c : cases) {
        CResampleJob job =
            jobFor(c.opaqueSource ? opaque : src, c.inverse, c.left, c.top, c.w, c.h);
        job.visibleLeft = c.visibleLeft;
        if (c.masked) job.mask = &mask;
        // Starting at -1 shows whether the call wrote the origin.
        int x = -1, y = -1;
        ASSERT_EQ(resampleCopyOrigin(job, x, y), c.copies) << c.what;
        if (!c.copies) continue;
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
        CSurface out;
        ASSERT_FALSE(resampleSurface(job, out)) << c.what;
        // Every accepted case uses the alpha source, so the resampled image must keep that format
        // for the view to stand in for it.
        ASSERT_EQ(out.format(), src.format()) << c.what;
        for (int j = 0; j < c.h; ++j) {
            for (int i = 0; i < c.w; ++i)
                ASSERT_EQ(px(out, i, j), px(src, x + i, y + j)) << c.what << " " << i << "," << j;
        }
    }
}

}  // namespace
}  // namespace velmira
