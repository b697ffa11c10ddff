/*
 * Pins the fixed-point bilinear helpers to exact integers. bilinearFraction takes an 8-bit
 * fraction from a 16.16 coordinate, and bilinearWeights turns the x and y fractions into four
 * corner weights. bilinearChannel sums each corner value times its weight, shifted right by 8, and
 * bilinearPixel does this for each byte of a packed pixel. The rounding losses are part of the
 * expected results.
 */
#include "render/bilinear_filter.h"

#include <gtest/gtest.h>

namespace velmira {
namespace {

TEST(BilinearFilter, FractionIsTheTopByteOfTheFixedPointFraction) {
    EXPECT_EQ(bilinearFraction(0x00038000), 0x80);   // 3.5
    EXPECT_EQ(bilinearFraction(0x000212FF), 0x12);   // low byte dropped, not rounded
    // The fraction comes from the two's-complement bits, so a negative coordinate is measured from
    // the integer below it.
    EXPECT_EQ(bilinearFraction(-0x00008000), 0x80);  // -0.5 = -1 + 0x8000
}

// The +1 in each weight means no weight is ever zero, even at the corners.
TEST(BilinearFilter, WeightsMatchHandComputedValues) {
    struct Case {
        int fx, fy;
        CBilinearWeights w;
    };
    const Case cases[] = {
        // (256*255>>8)+1 = 256, (0>>8)+1 = 1, (1*255>>8)+1 = 0+1 = 1, (0>>8)+1 = 1
        {0, 0, {256, 1, 1, 1}},
        // (128*127=16256>>8=63)+1 = 64, (128*128=16384>>8=64)+1 = 65,
        // (129*127=16383>>8=63)+1 = 64, (129*128=16512>>8=64)+1 = 65
        {128, 128, {64, 65, 64, 65}},
        // (1*0>>8)+1 = 1, (1*255>>8=0)+1 = 1, (256*0>>8)+1 = 1, (256*255>>8=255)+1 = 256
        {255, 255, {1, 1, 1, 256}},
        // fx 64, fy 192: (64*191=12224>>8=47)+1 = 48, (64*64=4096>>8=16)+1 = 17,
        // (193*191=36863>>8=143)+1 = 144, (193*64=12352>>8=48)+1 = 49
        {64, 192, {48, 17, 144, 49}},
    };
    for (const Case& c : cases) {
        const CBilinearWeights w = bilinearWeights(c.fx, c.fy);
        EXPECT_EQ(w.w00, c.w.w00) << c.fx << "," << c.fy;
        EXPECT_EQ(w.w10, c.w.w10) << c.fx << "," << c.fy;
        EXPECT_EQ(w.w01, c.w.w01) << c.fx << "," << c.fy;
        EXPECT_EQ(w.w11, c.w.w11) << c.fx << "," << c.fy;
    }
}

// Each product is shifted on its own before the sum, so the truncation losses add up across the
// four corners.
TEST(BilinearFilter, ChannelsSumShiftedProducts) {
    // Weights (64, 65, 64, 65): 255 everywhere gives 63+64+63+64 = 254, not 255.
    const CBilinearWeights half = bilinearWeights(128, 128);
    EXPECT_EQ(bilinearChannel(255, 255, 255, 255, half), 254);
    // 100*64>>8=25, 200*65>>8=50 (13000/256=50.8), 0, 40*65>>8=10 (2600/256=10.2): 85
    EXPECT_EQ(bilinearChannel(100, 200, 0, 40, half), 85);
    // At the top-left corner the small weights of 1 vanish under the shift: 255*1>>8 = 0.
    const CBilinearWeights corner = bilinearWeights(0, 0);
    EXPECT_EQ(bilinearChannel(17, 255, 255, 255, corner), 17);
    // Pixels filter per channel, alpha included: blue (255,0,0,0) -> 63, green 0,
    // red (0,0,0,255) -> 64, alpha (255,255,255,255) -> 254.
    EXPECT_EQ(bilinearPixel(0xFF0000FFu, 0xFF000000u, 0xFF000000u, 0xFFFF0000u, half), 0xFE40003Fu);
}

// All 65536 fraction pairs are tried, which shows the summed channel never needs a clamp. ASSERT
// stops at the first failing pair instead of reporting thousands.
TEST(BilinearFilter, NeverExceedsAByte) {
    for (int fy = 0; fy < 256; ++fy) {
        for (int fx = 0; fx < 256; ++fx) {
            const CBilinearWeights w = bilinearWeights(fx, fy);
            const int sum = ((255 * w.w00) >> 8) + ((255 * w.w10) >> 8) + ((255 * w.w01) >> 8) +
                            ((255 * w.w11) >> 8);
            ASSERT_LE(sum, 255) << fx << "," << fy;
        }
    }
}

}  // namespace
}  // namespace velmira
