// The rule transition's blend through its ramp, against the plain way: the rule turned into a
// mask through the ramp, the source masked into a copy, the copy blended.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "render/compositor.h"

namespace velmira {
namespace {

// Writes bytesPerPixel bytes per pixel, so it also fills one-byte mask surfaces. All calls draw
// from one shared generator, so each surface's content depends on every earlier call.
void randomFill(ISurface& s, std::mt19937& random) {
    s.lock();
    const int bytes = s.width() * s.bytesPerPixel();
    for (int y = 0; y < s.height(); ++y) {
        for (int i = 0; i < bytes; ++i)
            s.row(y)[i] = static_cast<std::uint8_t>(random());
        // Opaque surfaces keep 255 in their alpha bytes.
        if (s.format() == kSurfaceFormatOpaque)
            for (int x = 0; x < s.width(); ++x)
                s.row(y)[x * 4 + 3] = 255;
    }
}

// A rule that is smooth in places (so whole blocks fall on one side of the edge) and noisy in
// others.
void ruleFill(ISurface& rule, std::mt19937& random) {
    // Rows whose index divides by 3 are random; the others follow (x * 2 + y) mod 256, so row 1
    // runs 1, 3, 5, ... and wraps back to 1 at column 128.
    rule.lock();
    for (int y = 0; y < rule.height(); ++y)
        for (int x = 0; x < rule.width(); ++x)
            rule.row(y)[x] = static_cast<std::uint8_t>(y % 3 == 0 ? random() : (x * 2 + y) % 256);
}

// The plain way, with the reference arithmetic.
void reference(ISurface& target, int left, int top, ISurface& source, ISurface& rule, int vague,
               int step, CBlendSettings settings) {
    // ruleRamp fills a 256-entry table that gives the mask value for each rule byte under this
    // vague and step.
    std::uint8_t ramp[256];
    ruleRamp(vague, step, ramp);
    CSurface masked;
    ASSERT_FALSE(masked.create(source.width(), source.height(), kSurfaceFormatAlpha, false));
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            std::uint32_t p;
            std::memcpy(&p, source.row(y) + x * 4, 4);
            // An opaque source's alpha byte counts as 255, whatever the byte holds.
            const std::uint8_t alpha =
                source.format() == kSurfaceFormatOpaque ? 255 : static_cast<std::uint8_t>(p >> 24);
            // Keeps the colour bytes and replaces alpha with maskedAlpha of the pixel's alpha and
            // the ramp value of the rule byte at the same position, so the rule is read at source
            // coordinates.
            p = (p & 0xFFFFFFu) |
                (static_cast<std::uint32_t>(maskedAlpha(alpha, ramp[rule.row(y)[x]])) << 24);
            std::memcpy(masked.row(y) + x * 4, &p, 4);
        }
    }
    // The masked copy is blended as a masked image; blendSurfaceThroughRuleRamp must give the same
    // bytes without building the copy.
    settings.masked = true;
    blendSurface(target, left, top, masked, settings);
}

TEST(RuleRampBlend, GivesThePixelsOfTheMaskedCopy) {
    // A fixed seed makes every run produce the same surfaces, so a failure repeats.
    std::mt19937 random(5);
    struct Case {
        int sourceFormat, targetFormat, mode, alpha;
        int left, top;
    };
    // The source is 150 x 9 and the target 140 x 12, so even offset (0, 0) clips; negative and
    // positive offsets move the clipped edges.
    const Case cases[] = {
        {kSurfaceFormatOpaque, kSurfaceFormatOpaque, kBlendNormal, 255, 0, 0},
        {kSurfaceFormatOpaque, kSurfaceFormatOpaque, kBlendNormal, 200, -7, 3},
        {kSurfaceFormatAlpha, kSurfaceFormatOpaque, kBlendNormal, 255, 5, -2},
        {kSurfaceFormatOpaque, kSurfaceFormatAlpha, kBlendNormal, 255, 0, 0},
        {kSurfaceFormatAlpha, kSurfaceFormatOpaque, kBlendAdd, 255, 3, 1},
        {kSurfaceFormatOpaque, kSurfaceFormatOpaque, kBlendScreen, 128, 0, 0},
    };
    // Soft edges, none, steps before, inside and past the rule's range, and values far out.
    const std::pair<int, int> ramps[] = {{0, -1},   {0, 0},     {0, 128},   {0, 255},
                                         {16, -16}, {16, 100},  {16, 271},  {1, 50},
                                         {100, 3},  {255, 128}, {65536, 9}, {3, 1 << 22}};
    for (const Case& c : cases) {
        CSurface source, rule;
        ASSERT_FALSE(source.create(150, 9, c.sourceFormat, false));
        ASSERT_FALSE(rule.create(150, 9, kSurfaceFormatMask, false));
        randomFill(source, random);
        ruleFill(rule, random);
        CMaskBlocks blocks;
        // The blocks depend only on the rule, so they are built once per case and reused for every
        // ramp.
        blocks.build(rule);
        for (const auto& [vague, step] : ramps) {
            for (const bool withBlocks : {false, true}) {
                CSurface expected, actual;
                // Both targets start identical: the second copies the first row by row, 140 pixels
                // of 4 bytes each.
                ASSERT_FALSE(expected.create(140, 12, c.targetFormat, true));
                randomFill(expected, random);
                ASSERT_FALSE(actual.create(140, 12, c.targetFormat, true));
                for (int y = 0; y < 12; ++y)
                    std::memcpy(actual.row(y), expected.row(y), 140 * 4);
                CBlendSettings settings;
                settings.mode = c.mode;
                settings.alpha = c.alpha;
                reference(expected, c.left, c.top, source, rule, vague, step, settings);
                blendSurfaceThroughRuleRamp(actual, c.left, c.top, source, rule, vague, step,
                                            withBlocks ? &blocks : nullptr, settings);
                for (int y = 0; y < 12; ++y) {
                    // memcmp requires byte-for-byte equality, alpha bytes included.
                    ASSERT_EQ(std::memcmp(expected.row(y), actual.row(y), 140 * 4), 0)
                        << "format " << c.sourceFormat << " onto " << c.targetFormat << " mode "
                        << c.mode << " vague " << vague << " step " << step << " row " << y
                        << (withBlocks ? " with blocks" : "");
                }
            }
        }
    }
}

TEST(RuleRampBlend, RefusesMismatchedSurfaces) {
    CSurface target, source, rule, small;
    ASSERT_FALSE(target.create(4, 4, kSurfaceFormatOpaque, true));
    target.fill(0xFF000000u);
    ASSERT_FALSE(source.create(4, 4, kSurfaceFormatOpaque, false));
    source.fill(0xFFFFFFFFu);
    ASSERT_FALSE(rule.create(4, 4, kSurfaceFormatAlpha, false));
    ASSERT_FALSE(small.create(3, 4, kSurfaceFormatMask, false));
    // Rules in the alpha format or narrower than the source are passed in turn; none of these
    // calls may touch the target.
    for (ISurface* r : {static_cast<ISurface*>(&rule), static_cast<ISurface*>(&small)})
        blendSurfaceThroughRuleRamp(target, 0, 0, source, *r, 0, 255, nullptr, {});
    // Here the opaque source stands as its own rule, with a negative vague.
    blendSurfaceThroughRuleRamp(target, 0, 0, source, source, -1, 255, nullptr, {});
    // The source is white and the target black, so any blend that went ahead would change this
    // pixel.
    EXPECT_EQ(static_cast<std::uint32_t>(target.pixel(2, 2)), 0xFF000000u);
}

TEST(MaskBlocks, KeepEachBlocksRange) {
    CSurface rule;
    // The rule is three columns wider than kWidth. The 7 lands in the first block and the 250 in
    // the last column; every other byte is 100.
    ASSERT_FALSE(rule.create(CMaskBlocks::kWidth + 3, 2, kSurfaceFormatMask, false));
    rule.fill(100);
    rule.row(0)[5] = 7;
    rule.row(1)[CMaskBlocks::kWidth + 2] = 250;
    CMaskBlocks blocks;
    blocks.build(rule);
    ASSERT_TRUE(blocks.describes(rule));
    EXPECT_EQ(blocks.least(0, 0), 7);
    EXPECT_EQ(blocks.greatest(0, 0), 100);
    EXPECT_EQ(blocks.least(1, 1), 100);
    EXPECT_EQ(blocks.greatest(1, 1), 250);
    CSurface other;
    ASSERT_FALSE(other.create(4, 4, kSurfaceFormatOpaque, false));
    // Built from a surface that is not in the mask format, the blocks come out empty.
    blocks.build(other);
    EXPECT_TRUE(blocks.empty());
}

}  // namespace
}  // namespace velmira
