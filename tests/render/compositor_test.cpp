#include "render/compositor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace velmira {
namespace {

// A 4x3 target filled with one colour, so every pixel the draw must not touch is known.
std::vector<std::uint32_t> pixels(const CSurface& s) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x)
            out.push_back(static_cast<std::uint32_t>(s.pixel(x, y)));
    }
    return out;
}

TEST(BlendSurface, ClipsToTheTargetAndLeavesTheRestAlone) {
    CSurface target;
    ASSERT_FALSE(target.create(4, 3, kSurfaceFormatOpaque, true));
    target.fill(0xFF000000u);
    CSurface source;
    ASSERT_FALSE(source.create(2, 2, kSurfaceFormatAlpha, false));
    source.fill(0x80FF0000u);  // red at sa 128: 0 + (128*255 >> 8) = 127 = 0x7F
    CBlendSettings settings;
    settings.masked = false;

    blendSurface(target, 3, -1, source, settings);  // only the pixel (3, 0) is covered
    blendSurface(target, -1, 2, source, settings);  // only (0, 2)
    blendSurface(target, 4, 0, source, settings);   // wholly outside
    blendSurface(target, -2, 0, source, settings);  // wholly outside
    const std::uint32_t o = 0xFF000000u, r = 0xFF7F0000u;
    EXPECT_EQ(pixels(target), (std::vector<std::uint32_t>{o, o, o, r, o, o, o, o, r, o, o, o}));
}

TEST(BlendSurface, UsesTheSurfaceFormatsAndSkipsMasks) {
    CSurface target;
    ASSERT_FALSE(target.create(2, 1, kSurfaceFormatAlpha, true));
    target.clear();
    CSurface opaque;
    ASSERT_FALSE(opaque.create(2, 1, kSurfaceFormatOpaque, false));
    opaque.fill(0x00102030u);
    CBlendSettings settings;
    settings.sourceFormat = 2;  // overridden by the surfaces
    settings.targetFormat = 1;
    blendSurface(target, 0, 0, opaque, settings);
    // An opaque source at A 255 onto an alpha target: a copy with alpha 255.
    EXPECT_EQ(static_cast<std::uint32_t>(target.pixel(1, 0)), 0xFF102030u);

    CSurface mask;
    ASSERT_FALSE(mask.create(2, 1, kSurfaceFormatMask, false));
    mask.fill(0xFF);
    target.clear();
    blendSurface(target, 0, 0, mask, settings);
    EXPECT_EQ(target.pixel(0, 0), 0);
}

TEST(BlendSurface, OpaqueSourceFastPathsMatchTheReference) {
    // Opaque onto opaque at A 255 takes a copy path, below it the vector path. Both must give
    // the reference's bytes, and the target's alpha byte is never written (a frame whose
    // alpha byte holds something else keeps it).
    for (const int alpha : {255, 200, 128, 1, 0}) {
        CSurface target, source;
        ASSERT_FALSE(target.create(37, 2, kSurfaceFormatOpaque, true));
        ASSERT_FALSE(source.create(37, 2, kSurfaceFormatOpaque, false));
        std::vector<std::uint8_t> expected;
        for (int y = 0; y < 2; ++y) {
            for (int i = 0; i < 37 * 4; ++i) {
                target.row(y)[i] = static_cast<std::uint8_t>(i * 7 + y);
                source.row(y)[i] = static_cast<std::uint8_t>(i * 13 + 5 * y);
            }
        }
        CBlendSettings settings;
        settings.sourceFormat = 1;
        settings.alpha = alpha;
        for (int y = 0; y < 2; ++y) {
            std::vector<std::uint8_t> row(target.row(y), target.row(y) + 37 * 4);
            blendRowScalar(row.data(), source.row(y), 37, settings);
            expected.insert(expected.end(), row.begin(), row.end());
        }
        blendSurface(target, 0, 0, source, settings);
        const std::vector<std::uint8_t> got(target.row(0), target.row(0) + 37 * 4 * 2);
        EXPECT_EQ(got, expected) << alpha;
    }
}

TEST(CopySurface, ClearsUnlessCoveredThenCopiesBytes) {
    CSurface target;
    ASSERT_FALSE(target.create(3, 1, kSurfaceFormatAlpha, true));
    target.fill(0x11111111u);
    CSurface source;
    ASSERT_FALSE(source.create(2, 1, kSurfaceFormatAlpha, false));
    source.fill(0x40ABCDEFu);  // alpha is copied as it is, not blended
    copySurface(target, 1, 0, source);
    EXPECT_EQ(pixels(target), (std::vector<std::uint32_t>{0, 0x40ABCDEFu, 0x40ABCDEFu}));

    // A source covering the whole target needs no clear.
    CSurface wide;
    ASSERT_FALSE(wide.create(5, 1, kSurfaceFormatAlpha, false));
    wide.fill(0x01020304u);
    copySurface(target, -1, 0, wide);
    EXPECT_EQ(pixels(target), (std::vector<std::uint32_t>(3, 0x01020304u)));
}

}  // namespace
}  // namespace velmira
