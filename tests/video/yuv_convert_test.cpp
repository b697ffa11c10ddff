/*
 * Checks the conversion of Y, Cb and Cr rows into four-byte pixels ordered blue, green, red,
 * alpha. The scalar row function is the reference. Fixed inputs pin down its video-range
 * expansion, its mapping of mask bytes to alpha and its sharing of chroma between neighbouring
 * pixels. The AVX2 row function must then match it byte for byte on random rows. Last,
 * convertPicture runs over planes sized exactly to the frame, so a sanitizer catches any read past
 * them.
 */
#include "video/yuv_convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace velmira {
namespace {

std::vector<std::uint8_t> convertScalar(const std::uint8_t* y, const std::uint8_t* cb,
                                        const std::uint8_t* cr, int shiftX, int phase,
                                        const std::uint8_t* mask, int count) {
    // Four spare bytes past the last pixel, all 0xEE, are part of the returned vector, so a
    // comparison against it also fails when one row function writes beyond count pixels and the
    // other does not.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * 4 + 4, 0xEE);
    yuvRowScalar(out.data(), y, cb, cr, shiftX, phase, mask, count);
    return out;
}

// Luma 16 and 235 are the ends of video range and map to 0 and 255, and values beyond them clamp.
// Mid grey 126 gives (126 − 16) × 255 / 219 ≈ 128. Colour channels may be off by one, but alpha
// must be exactly 255 when there is no mask.
TEST(YuvConvert, VideoRangeReferenceValues) {
    // Y, Cb, Cr → blue, green, red.
    struct Case {
        std::uint8_t y, cb, cr;
        int b, g, r;
    };
    const Case cases[] = {
        {16, 128, 128, 0, 0, 0},  {235, 128, 128, 255, 255, 255}, {126, 128, 128, 128, 128, 128},
        {0, 128, 128, 0, 0, 0},   {255, 128, 128, 255, 255, 255}, {81, 90, 240, 0, 0, 255},
        {145, 54, 34, 0, 255, 0}, {41, 240, 110, 255, 0, 0},
    };
    for (const Case& c : cases) {
        std::uint8_t out[4];
        // One pixel with its own chroma (shiftX 0, phase 0) and no mask.
        yuvRowScalar(out, &c.y, &c.cb, &c.cr, 0, 0, nullptr, 1);
        EXPECT_NEAR(out[0], c.b, 1) << int{c.y} << " " << int{c.cb} << " " << int{c.cr};
        EXPECT_NEAR(out[1], c.g, 1) << int{c.y} << " " << int{c.cb} << " " << int{c.cr};
        EXPECT_NEAR(out[2], c.r, 1) << int{c.y} << " " << int{c.cb} << " " << int{c.cr};
        EXPECT_EQ(out[3], 255);
    }
    // A mask's luma is expanded the same way.
    const std::uint8_t y = 126, c = 128;
    // Mask bytes must map exactly, with no tolerance: 16 and below give alpha 0, 235 and above
    // give 255, and 126 gives 128.
    for (const auto& [m, a] : {std::pair{16, 0}, std::pair{235, 255}, std::pair{0, 0},
                               std::pair{255, 255}, std::pair{126, 128}}) {
        const auto maskByte = static_cast<std::uint8_t>(m);
        std::uint8_t out[4];
        yuvRowScalar(out, &y, &c, &c, 0, 0, &maskByte, 1);
        EXPECT_EQ(out[3], a) << m;
    }
}

TEST(YuvConvert, SharedChromaFollowsThePhase) {
    // Two chroma columns, red then blue: with phase 1 the first pixel is the second of the
    // red pair, so pixels 0 is red and 1, 2 blue.
    const std::uint8_t y[3] = {81, 41, 41};
    const std::uint8_t cb[2] = {90, 240};
    const std::uint8_t cr[2] = {240, 110};
    // shiftX 1 shares each chroma column between two pixels; with phase 1, pixel 0 reads chroma
    // column 0 and pixels 1 and 2 read column 1.
    const auto out = convertScalar(y, cb, cr, 1, 1, nullptr, 3);
    // Bytes are laid out as pixel × 4 plus channel: out[2] is pixel 0's red, out[4] and out[8] are
    // the blue of pixels 1 and 2, and out[6] is pixel 1's red.
    EXPECT_GT(out[2], 240);  // red
    EXPECT_GT(out[4], 240);  // blue
    EXPECT_GT(out[8], 240);
    EXPECT_LT(out[6], 10);
}

TEST(YuvConvert, Avx2MatchesScalarByteForByte) {
    // Skipped unless the AVX2 path was built in and the running CPU reports AVX2.
    if (!yuvAvx2Compiled() || !__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
    // A fixed seed makes a failing case repeat on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> y(80), cb(80), cr(80), mask(80);
    for (int round = 0; round < 50; ++round) {
        for (auto* plane : {&y, &cb, &cr, &mask})
            for (auto& v : *plane)
                v = static_cast<std::uint8_t>(byte(random));
        // phase only goes up to shiftX, so phase 1 is tried only with shared chroma. Every row
        // length from 0 to 41 is compared, with and without a mask, and the 80-byte planes cover
        // the longest row.
        for (int shiftX = 0; shiftX <= 1; ++shiftX) {
            for (int phase = 0; phase <= shiftX; ++phase) {
                for (const bool masked : {false, true}) {
                    for (int count = 0; count <= 41; ++count) {
                        const std::uint8_t* m = masked ? mask.data() : nullptr;
                        std::vector<std::uint8_t> simd(static_cast<std::size_t>(count) * 4 + 4,
                                                       0xEE);
                        yuvRowAvx2(simd.data(), y.data(), cb.data(), cr.data(), shiftX, phase, m,
                                   count);
                        // ASSERT stops at the first mismatch and names its case, instead of
                        // reporting the rest of the loop.
                        ASSERT_EQ(simd, convertScalar(y.data(), cb.data(), cr.data(), shiftX, phase,
                                                      m, count))
                            << "shift " << shiftX << " phase " << phase << " mask " << masked
                            << " count " << count;
                    }
                }
            }
        }
    }
}

TEST(YuvConvert, PictureStaysInsideItsPlanesAndMask) {
    // A 4:2:0 frame of 10 x 6 with the 7 x 3 picture at (3, 1); the planes are exactly as
    // large as the frame, so ASan reports any read outside. The mask is 4 x 2.
    std::vector<std::uint8_t> luma(10 * 6, 126), cb(5 * 3, 128), cr(5 * 3, 128), mask(4 * 2, 16);
    CYuvPicture picture;
    picture.planes[0] = luma.data();
    picture.planes[1] = cb.data();
    picture.planes[2] = cr.data();
    picture.strides[0] = 10;
    picture.strides[1] = picture.strides[2] = 5;
    // picX 3 is odd, so the picture starts on the second pixel of a chroma pair.
    picture.picX = 3;
    picture.picY = 1;
    picture.width = 7;
    picture.height = 5;
    picture.height = 3;
    CMaskPicture maskPicture{mask.data(), 4, 4, 2};
    std::vector<std::uint8_t> out(7 * 3 * 4);
    // The output is packed at 7 × 4 bytes per row. The mask covers only the top-left 4 × 2 pixels,
    // so those must come out with alpha 0 and every pixel outside it with 255.
    convertPicture(picture, &maskPicture, out.data(), 7 * 4, 7, 3, yuvRowFunction());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(out[static_cast<std::size_t>((y * 7 + x) * 4 + 3)], x < 4 && y < 2 ? 0 : 255)
                << x << "," << y;
}

}  // namespace
}  // namespace velmira
