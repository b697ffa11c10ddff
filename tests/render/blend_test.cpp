#include "render/blend_scalar.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velmira {
namespace {

using Pixel = std::array<std::uint8_t, 4>;  // blue, green, red, alpha

struct BlendCase {
    const char* name;
    int mode;
    int sourceFormat;
    int alpha;  // A
    Pixel source;
    Pixel target;
    Pixel expected;
};

Pixel blendOne(const BlendCase& c, int targetFormat, std::uint32_t colorKey = 0x123456) {
    CBlendSettings settings;
    settings.mode = c.mode;
    settings.sourceFormat = c.sourceFormat;
    settings.alpha = c.alpha;
    settings.colorKey = colorKey;
    settings.targetFormat = targetFormat;
    Pixel out = c.target;
    blendRowScalar(out.data(), c.source.data(), 1, settings);
    return out;
}

std::string show(const Pixel& p) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
           std::to_string(p[3]);
}

// All cases blend s = (B 200, G 10, R 255) onto d = (B 100, G 50, R 0): B has s > d, G has
// s < d (a negative difference, whose shift must round toward minus infinity), R is the
// extreme pair 255 onto 0. Sources with alpha have sa = 180; a partial layer alpha is A = 100.
// Every product is shifted right by 8, never divided by 255.
constexpr Pixel kOpaqueSrc = {200, 10, 255, 33};  // the alpha byte of an opaque source is unused
constexpr Pixel kAlphaSrc = {200, 10, 255, 180};

// Opaque target: its alpha byte (7) is neither read nor written.
constexpr Pixel kOpaqueDst = {100, 50, 0, 7};

const BlendCase kOpaqueTargetCases[] = {
    // d' = s
    {"normal opaque A255", kBlendNormal, 1, 255, kOpaqueSrc, kOpaqueDst, {200, 10, 255, 7}},
    // d' = d + (A(s-d) >> 8): B 100+(10000>>8=39)=139, G 50+(-4000>>8=-16)=34,
    // R 0+(25500>>8=99)=99
    {"normal opaque A100", kBlendNormal, 1, 100, kOpaqueSrc, kOpaqueDst, {139, 34, 99, 7}},
    // d' = d + (sa(s-d) >> 8): B 100+(18000>>8=70)=170, G 50+(-7200>>8=-29)=21,
    // R 0+(45900>>8=179)=179 (sa 255 would still not give s: 255*255>>8 = 254)
    {"normal alpha A255", kBlendNormal, 2, 255, kAlphaSrc, kOpaqueDst, {170, 21, 179, 7}},
    // d' = d + (sa(A(s-d) >> 8) >> 8): inner 39, -16, 99; B 100+(7020>>8=27)=127,
    // G 50+(-2880>>8=-12)=38, R 0+(17820>>8=69)=69
    {"normal alpha A100", kBlendNormal, 2, 100, kAlphaSrc, kOpaqueDst, {127, 38, 69, 7}},

    // d' = min(d + s, 255): B min(300)=255, G 60, R 255
    {"add opaque A255", kBlendAdd, 1, 255, kOpaqueSrc, kOpaqueDst, {255, 60, 255, 7}},
    // d' = min(d + (A s >> 8), 255): B 100+(20000>>8=78)=178, G 50+(1000>>8=3)=53,
    // R 0+(25500>>8=99)=99
    {"add opaque A100", kBlendAdd, 1, 100, kOpaqueSrc, kOpaqueDst, {178, 53, 99, 7}},
    // d' = min(d + s sa / 256, 255): B 100+(36000/256=140)=240, G 50+(1800/256=7)=57,
    // R 0+(45900/256=179)=179
    {"add alpha A255", kBlendAdd, 2, 255, kAlphaSrc, kOpaqueDst, {240, 57, 179, 7}},
    // d' = min(d + (sa(A s >> 8) >> 8), 255): inner 78, 3, 99; B 100+(14040>>8=54)=154,
    // G 50+(540>>8=2)=52, R 0+(17820>>8=69)=69
    {"add alpha A100", kBlendAdd, 2, 100, kAlphaSrc, kOpaqueDst, {154, 52, 69, 7}},

    // d' = s d >> 8: B 20000>>8=78, G 500>>8=1, R 0
    {"multiply opaque A255", kBlendMultiply, 1, 255, kOpaqueSrc, kOpaqueDst, {78, 1, 0, 7}},
    // d' = d(255 - (A(255-s) >> 8)) >> 8: B 100*(255-(5500>>8=21))=23400>>8=91,
    // G 50*(255-(24500>>8=95))=8000>>8=31, R 0
    {"multiply opaque A100", kBlendMultiply, 1, 100, kOpaqueSrc, kOpaqueDst, {91, 31, 0, 7}},
    // d' = d(255 - ((255-s) sa >> 8)) >> 8: B 100*(255-(9900>>8=38))=21700>>8=84,
    // G 50*(255-(44100>>8=172))=4150>>8=16, R 0
    {"multiply alpha A255", kBlendMultiply, 2, 255, kAlphaSrc, kOpaqueDst, {84, 16, 0, 7}},
    // d' = d(255 - (sa(A(255-s) >> 8) >> 8)) >> 8: inner 21, 95;
    // B 100*(255-(3780>>8=14))=24100>>8=94, G 50*(255-(17100>>8=66))=9450>>8=36, R 0
    {"multiply alpha A100", kBlendMultiply, 2, 100, kAlphaSrc, kOpaqueDst, {94, 36, 0, 7}},

    // d' = min(d + s - d s / 256, 255): B 100+200-(20000/256=78)=222, G 50+10-(500/256=1)=59,
    // R 0+255-0=255
    {"screen opaque A255", kBlendScreen, 1, 255, kOpaqueSrc, kOpaqueDst, {222, 59, 255, 7}},
    // t = A s >> 8 = 78, 3, 99; d' = min(d + t - (d t >> 8), 255): B 100+78-(7800>>8=30)=148,
    // G 50+3-(150>>8=0)=53, R 99
    {"screen opaque A100", kBlendScreen, 1, 100, kOpaqueSrc, kOpaqueDst, {148, 53, 99, 7}},
    // t = s sa >> 8 = 140, 7, 179: B 100+140-(14000>>8=54)=186, G 50+7-(350>>8=1)=56, R 179
    {"screen alpha A255", kBlendScreen, 2, 255, kAlphaSrc, kOpaqueDst, {186, 56, 179, 7}},
    // t = sa(A s >> 8) >> 8 = 54, 2, 69: B 100+54-(5400>>8=21)=133, G 50+2-(100>>8=0)=52, R 69
    {"screen alpha A100", kBlendScreen, 2, 100, kAlphaSrc, kOpaqueDst, {133, 52, 69, 7}},

    // Colour key ignores the source alpha: a copy at A 255, normal with A otherwise.
    {"colour key opaque A255", kBlendColorKey, 1, 255, kOpaqueSrc, kOpaqueDst, {200, 10, 255, 7}},
    {"colour key alpha A255", kBlendColorKey, 2, 255, kAlphaSrc, kOpaqueDst, {200, 10, 255, 7}},
    {"colour key alpha A100", kBlendColorKey, 2, 100, kAlphaSrc, kOpaqueDst, {139, 34, 99, 7}},
    {"colour key sa 0 still drawn",
     kBlendColorKey,
     2,
     255,
     {200, 10, 255, 0},
     kOpaqueDst,
     {200, 10, 255, 7}},

    // Edge cases.
    // A = 128 (layer alpha 0.5): B 100+(12800>>8=50)=150, G 50+(-5120>>8=-20)=30,
    // R 0+(32640>>8=127)=127
    {"normal opaque A128", kBlendNormal, 1, 128, kOpaqueSrc, kOpaqueDst, {150, 30, 127, 7}},
    // sa = 0 is skipped: multiply would otherwise darken d to d*255 >> 8.
    {"multiply alpha sa 0 skipped",
     kBlendMultiply,
     2,
     255,
     {200, 10, 255, 0},
     kOpaqueDst,
     {100, 50, 0, 7}},
    // 255 + 255 - (65025>>8=254) = 256 clamps to 255 (not wrapping to 0).
    {"screen clamps",
     kBlendScreen,
     1,
     255,
     {255, 255, 255, 0},
     {255, 255, 255, 7},
     {255, 255, 255, 7}},
    // A = 0 leaves normal and add unchanged; multiply still scales by 255/256: 100*255>>8=99,
    // 50*255>>8=49, 0.
    {"normal A0", kBlendNormal, 1, 0, kOpaqueSrc, kOpaqueDst, {100, 50, 0, 7}},
    {"multiply A0", kBlendMultiply, 1, 0, kOpaqueSrc, kOpaqueDst, {99, 49, 0, 7}},
    // Products near 255 * 255 tell a shift by 8 from a division by 255.
    // s d >> 8: 65025>>8 = 254 (not 255), 32640>>8 = 127, 255>>8 = 0.
    {"multiply high values",
     kBlendMultiply,
     1,
     255,
     {255, 255, 255, 0},
     {255, 128, 1, 7},
     {254, 127, 0, 7}},
    // d + (255(255-d) >> 8): 255+0 = 255, 128+(32385>>8=126) = 254, 1+(64770>>8=253) = 254.
    {"normal sa 255 high values",
     kBlendNormal,
     2,
     255,
     {255, 255, 255, 255},
     {255, 128, 1, 7},
     {255, 254, 254, 7}},
    // d + s - (d s >> 8): 100+110-(11000>>8=42) = 168, 135+125-(16875>>8=65) = 195, 0.
    {"screen high values",
     kBlendScreen,
     1,
     255,
     {110, 125, 0, 0},
     {100, 135, 0, 7},
     {168, 195, 0, 7}},
    // A masked opaque source counts as having alpha: sa = 180 as in "normal alpha A255".
    {"masked opaque source", kBlendNormal, -1, 255, kAlphaSrc, kOpaqueDst, {170, 21, 179, 7}},
};

// Alpha target: d = (100, 50, 0) with da = 160, so d^ = d da / 256 = 62 (16000/256), 31
// (8000/256), 0. Coverage c gives oa = c + (da(255-c) >> 8), and each channel is the colour
// term / (oa / 255) in float, truncated.
constexpr Pixel kAlphaDst = {100, 50, 0, 160};

const BlendCase kAlphaTargetCases[] = {
    // c = 255: alpha 255 and a plain copy of the colour.
    {"normal opaque A255", kBlendNormal, 1, 255, kOpaqueSrc, kAlphaDst, {200, 10, 255, 255}},
    // c = 255, s^ = 255 s >> 8 = 199, 9, 254; min(s+d,255) da/256 = 159, 37, 159.
    // term = (255*that >> 8) + 0 + (s^ 95 >> 8): B 158+73=231, G 36+3=39, R 158+94=252
    {"add opaque A255", kBlendAdd, 1, 255, kOpaqueSrc, kAlphaDst, {231, 39, 252, 255}},
    // term = 0 + (d^ s^ >> 8) + (s^ 95 >> 8): B (12338>>8=48)+73=121, G (279>>8=1)+3=4, R 0+94
    {"multiply opaque A255", kBlendMultiply, 1, 255, kOpaqueSrc, kAlphaDst, {121, 4, 94, 255}},
    // term = d^ + (s^(255-d^) >> 8): B 62+(38407>>8=150)=212, G 31+(2016>>8=7)=38,
    // R 0+(64770>>8=253)=253
    {"screen opaque A255", kBlendScreen, 1, 255, kOpaqueSrc, kAlphaDst, {212, 38, 253, 255}},

    // c = A = 100: oa = 100 + (24800>>8=96) = 196; s^ = 78, 3, 99; d^ 155 >> 8 = 37, 18, 0.
    // normal: d^155>>8 + s^ = 115, 21, 99 -> *255/196 = 149.6, 27.3, 128.8
    {"normal opaque A100", kBlendNormal, 1, 100, kOpaqueSrc, kAlphaDst, {149, 27, 128, 196}},
    // add: (100*159>>8=62)+37+(78*95>>8=28)=127 -> 165.2; (100*37>>8=14)+18+(285>>8=1)=33
    // -> 42.9; 62+0+(99*95>>8=36)=98 -> 127.5
    {"add opaque A100", kBlendAdd, 1, 100, kOpaqueSrc, kAlphaDst, {165, 42, 127, 196}},
    // multiply: 37+(62*78>>8=18)+28=83 -> 107.98; 18+0+1=19 -> 24.7; 0+0+36=36 -> 46.8
    {"multiply opaque A100", kBlendMultiply, 1, 100, kOpaqueSrc, kAlphaDst, {107, 24, 46, 196}},
    // screen: 62+(78*193>>8=58)=120 -> 156.1; 31+(3*224>>8=2)=33 -> 42.9; 0+(99*255>>8=98)=98
    // -> 127.5
    {"screen opaque A100", kBlendScreen, 1, 100, kOpaqueSrc, kAlphaDst, {156, 42, 127, 196}},

    // Normal, alpha source, A 255, in float: oa = 160*75/255 + 180 = 227.06 (alpha 227);
    // B (36000/255 + 100*160/255*75/255) / (227.06/255) = 179.3, G 18.3, R 180/0.8904 = 202.2
    {"normal alpha A255", kBlendNormal, 2, 255, kAlphaSrc, kAlphaDst, {179, 18, 202, 227}},
    // c = sa = 180: oa = 180 + (12000>>8=46) = 226; s^ = 140, 7, 179; d^75>>8 = 18, 9, 0;
    // s^95>>8 = 51, 2, 66. add: (180*159>>8=111)+18+51=180 -> 203.1; (180*37>>8=26)+9+2=37
    // -> 41.7; 111+0+66=177 -> 199.7
    {"add alpha A255", kBlendAdd, 2, 255, kAlphaSrc, kAlphaDst, {203, 41, 199, 226}},
    // multiply: 18+(8680>>8=33)+51=102 -> 115.1; 9+(217>>8=0)+2=11 -> 12.4; 0+0+66 -> 74.5
    {"multiply alpha A255", kBlendMultiply, 2, 255, kAlphaSrc, kAlphaDst, {115, 12, 74, 226}},
    // screen: 62+(140*193>>8=105)=167 -> 188.4; 31+(7*224>>8=6)=37 -> 41.7;
    // 0+(179*255>>8=178)=178 -> 200.8
    {"screen alpha A255", kBlendScreen, 2, 255, kAlphaSrc, kAlphaDst, {188, 41, 200, 226}},

    // c = A sa >> 8 = 18000>>8 = 70: oa = 70 + (29600>>8=115) = 185; s^ = 54, 2, 69;
    // d^185>>8 = 44, 22, 0; s^95>>8 = 20, 0, 25.
    // normal: 44+54=98 -> 135.1; 22+2=24 -> 33.1; 69 -> 95.1
    {"normal alpha A100", kBlendNormal, 2, 100, kAlphaSrc, kAlphaDst, {135, 33, 95, 185}},
    // add: (70*159>>8=43)+44+20=107 -> 147.5; (70*37>>8=10)+22+0=32 -> 44.1; 43+0+25=68 -> 93.7
    {"add alpha A100", kBlendAdd, 2, 100, kAlphaSrc, kAlphaDst, {147, 44, 93, 185}},
    // multiply: 44+(3348>>8=13)+20=77 -> 106.1; 22+0+0=22 -> 30.3; 0+0+25=25 -> 34.5
    {"multiply alpha A100", kBlendMultiply, 2, 100, kAlphaSrc, kAlphaDst, {106, 30, 34, 185}},
    // screen: 62+(54*193>>8=40)=102 -> 140.6; 31+(448>>8=1)=32 -> 44.1; 0+(17595>>8=68) -> 93.7
    {"screen alpha A100", kBlendScreen, 2, 100, kAlphaSrc, kAlphaDst, {140, 44, 93, 185}},

    // Colour key ignores the source alpha: c = A.
    {"colour key alpha A255", kBlendColorKey, 2, 255, kAlphaSrc, kAlphaDst, {200, 10, 255, 255}},
    {"colour key alpha A100", kBlendColorKey, 2, 100, kAlphaSrc, kAlphaDst, {149, 27, 128, 196}},

    // d^ = d 255 / 256 = 254, 127, 0 (a division by 255 would keep 255, 128, 1). c = 100,
    // oa = 100 + (255*155>>8=154) = 254; s^ = 100 s >> 8 = 0, 99, 99. normal:
    // (254*155>>8=153)+0 = 153 -> *255/254 = 153.6; (127*155>>8=76)+99 = 175 -> 175.7;
    // 0+99 = 99 -> 99.4
    {"normal opaque A100 high values",
     kBlendNormal,
     1,
     100,
     {0, 255, 255, 0},
     {255, 128, 1, 255},
     {153, 175, 99, 254}},
    // Edge cases.
    // oa = 0 + (0*255 >> 8) = 0: the pixel is left alone, colour bytes included.
    {"oa 0 left alone", kBlendNormal, 1, 0, kOpaqueSrc, {1, 2, 3, 0}, {1, 2, 3, 0}},
    // sa = 0 is skipped before any arithmetic.
    {"alpha sa 0 skipped", kBlendScreen, 2, 100, {200, 10, 255, 0}, kAlphaDst, {100, 50, 0, 160}},
    // Onto a transparent target: oa = sa = 180, colour = (s*180/255) / (180/255), which is s
    // in reals but single-precision float: B 141.17647f / 0.70588237f = 199.99998 truncates to
    // 199; G 10 and R 255 come out exact.
    {"normal alpha onto empty", kBlendNormal, 2, 255, kAlphaSrc, {9, 9, 9, 0}, {199, 10, 255, 180}},
};

TEST(BlendRowScalar, OpaqueTargetMatchesHandComputedBytes) {
    for (const BlendCase& c : kOpaqueTargetCases) {
        BlendCase k = c;
        bool masked = false;
        if (k.sourceFormat == -1) {
            k.sourceFormat = 1;
            masked = true;
        }
        CBlendSettings settings;
        settings.mode = k.mode;
        settings.sourceFormat = k.sourceFormat;
        settings.masked = masked;
        settings.alpha = k.alpha;
        settings.colorKey = 0x123456;
        settings.targetFormat = 1;
        Pixel out = k.target;
        blendRowScalar(out.data(), k.source.data(), 1, settings);
        EXPECT_EQ(show(out), show(k.expected)) << c.name;
    }
}

TEST(BlendRowScalar, AlphaTargetMatchesHandComputedBytes) {
    for (const BlendCase& c : kAlphaTargetCases) {
        EXPECT_EQ(show(blendOne(c, 2)), show(c.expected)) << c.name;
    }
}

TEST(BlendRowScalar, ColourKeyPixelsAreSkippedOnBothTargets) {
    // The key compares the colour bytes only (0xRRGGBB), whatever the source alpha.
    const BlendCase key = {"key", kBlendColorKey, 2, 255, {0x56, 0x34, 0x12, 99}, kOpaqueDst, {}};
    EXPECT_EQ(show(blendOne(key, 1)), show(kOpaqueDst));
    BlendCase keyOnAlpha = key;
    keyOnAlpha.target = kAlphaDst;
    keyOnAlpha.alpha = 100;
    EXPECT_EQ(show(blendOne(keyOnAlpha, 2)), show(kAlphaDst));
    // One bit off the key is drawn.
    BlendCase near = key;
    near.source = {0x57, 0x34, 0x12, 99};
    EXPECT_EQ(show(blendOne(near, 1)), show(Pixel{0x57, 0x34, 0x12, 7}));
}

TEST(BlendRowScalar, BlendsAWholeRunPixelByPixel) {
    // Three pixels: a normal blend, a transparent pixel (skipped), another normal blend.
    std::vector<std::uint8_t> source = {200, 10, 255, 180, 1, 2, 3, 0, 0, 0, 0, 255};
    std::vector<std::uint8_t> target = {100, 50, 0, 7, 100, 50, 0, 7, 100, 50, 0, 7};
    CBlendSettings settings;
    settings.sourceFormat = 2;
    settings.targetFormat = 1;
    blendRowScalar(target.data(), source.data(), 3, settings);
    // Third pixel: d + (255(0-d) >> 8): 100+(-25500>>8=-100)=0, 50+(-12750>>8=-50)=0, 0.
    const std::vector<std::uint8_t> expected = {170, 21, 179, 7, 100, 50, 0, 7, 0, 0, 0, 7};
    EXPECT_EQ(target, expected);
}

TEST(BlendRowScalar, DrawsNothingForMasksOrUnknownModes) {
    for (const auto& [mode, format] : {std::pair<int, int>{kBlendNormal, 0},
                                       std::pair<int, int>{5, 2}, std::pair<int, int>{-1, 2}}) {
        BlendCase c = {"", mode, format, 255, kAlphaSrc, kOpaqueDst, {}};
        EXPECT_EQ(show(blendOne(c, 1)), show(kOpaqueDst)) << mode << " " << format;
        c.target = kAlphaDst;
        EXPECT_EQ(show(blendOne(c, 2)), show(kAlphaDst)) << mode << " " << format;
    }
}

TEST(LayerAlphaByte, RoundsHalfUp) {
    EXPECT_EQ(layerAlphaByte(0.5f), 128);    // floor(127.5 + 0.5)
    EXPECT_EQ(layerAlphaByte(0.498f), 127);  // floor(126.99 + 0.5)
    EXPECT_EQ(layerAlphaByte(0.0f), 0);
    EXPECT_EQ(layerAlphaByte(1.0f), 255);
    EXPECT_EQ(layerAlphaByte(100.0f / 255.0f), 100);
    EXPECT_EQ(layerAlphaByte(1.5f), 255);
    EXPECT_EQ(layerAlphaByte(-0.2f), 0);
}

TEST(MaskedAlpha, MultipliesByMaskPlusOneShifted) {
    EXPECT_EQ(maskedAlpha(200, 127), 100);  // 200*128 >> 8
    EXPECT_EQ(maskedAlpha(255, 255), 255);  // 255*256 >> 8
    EXPECT_EQ(maskedAlpha(255, 0), 0);      // 255*1 >> 8
    EXPECT_EQ(maskedAlpha(180, 254), 179);  // 180*255 >> 8 = 45900 >> 8 = 179.3
}

}  // namespace
}  // namespace velmira
