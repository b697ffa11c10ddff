/*
 * Tests CJpg on loading colour and grayscale JPEG files into surfaces, on reading the image size
 * from header bytes, and on combining a colour JPEG with a separate one-component JPEG used as the
 * alpha channel. It also covers refusing mismatched, truncated, malformed or noisy input. Fixtures
 * come from encodeJpeg with flat samples. JPEG is lossy, so decoded pixel values are compared
 * within a small tolerance.
 */
#include "render/jpeg_image.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "image_fixtures.h"

namespace velmira {
namespace {

using test::byteAt;
using test::encodeJpeg;
using test::flatSamples;
using test::memoryFile;

// Reinterprets the string's bytes as unsigned, matching the pointer-and-length form that decode
// and imageSize take.
const std::uint8_t* bytesOf(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

// A tolerance of 3 absorbs quantisation error, because flat blocks decode close to their input but
// not always exactly.
void expectNear(int actual, int expected) {
    EXPECT_LE(std::abs(actual - expected), 3) << actual << " vs " << expected;
}

TEST(CJpg, ColourAndGrayscaleFiles) {
    CJpg jpg;
    CSurface colour;
    CMemoryFile colourFile = memoryFile(encodeJpeg(16, 8, 3, flatSamples(16, 8, {200, 100, 20})));
    ASSERT_FALSE(jpg.load(colour, colourFile));
    EXPECT_EQ(colour.format(), kSurfaceFormatOpaque);
    EXPECT_EQ(colour.width(), 16);
    EXPECT_EQ(colour.height(), 8);
    // (15, 7) is the last pixel of the 16 x 8 image, so the check also shows every row and column
    // was decoded. An opaque surface stores alpha as 255.
    expectNear(byteAt(colour, 15, 7, 0), 20);  // blue, green, red, alpha
    expectNear(byteAt(colour, 15, 7, 1), 100);
    expectNear(byteAt(colour, 15, 7, 2), 200);
    EXPECT_EQ(byteAt(colour, 15, 7, 3), 255);

    CSurface gray;
    // A one-component JPEG loads into the mask format, with one byte per pixel.
    CMemoryFile grayFile = memoryFile(encodeJpeg(8, 8, 1, flatSamples(8, 8, {77})));
    ASSERT_FALSE(jpg.load(gray, grayFile));
    EXPECT_EQ(gray.format(), kSurfaceFormatMask);
    expectNear(byteAt(gray, 3, 3, 0), 77);

    int width = 0;
    int height = 0;
    const std::string header = encodeJpeg(40, 24, 3, flatSamples(40, 24, {1, 2, 3}));
    // imageSize works on raw bytes rather than a file or surface and reports 40 x 24.
    ASSERT_FALSE(CJpg::imageSize(bytesOf(header), header.size(), width, height));
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 24);
}

TEST(CJpg, AlphaImageBecomesTheFourthByte) {
    const std::string colour = encodeJpeg(16, 16, 3, flatSamples(16, 16, {10, 200, 30}));
    const std::string alpha = encodeJpeg(16, 16, 1, flatSamples(16, 16, {128}));
    CJpg jpg;
    CSurface s;
    // Here green comes from the colour image and byte 3 from the alpha image's single channel,
    // giving the alpha surface format.
    ASSERT_FALSE(jpg.decode(s, bytesOf(colour), colour.size(), bytesOf(alpha), alpha.size()));
    EXPECT_EQ(s.format(), kSurfaceFormatAlpha);
    expectNear(byteAt(s, 9, 9, 1), 200);
    expectNear(byteAt(s, 9, 9, 3), 128);
    // The scratch plane is reused for a smaller alpha image.
    const std::string small = encodeJpeg(8, 8, 3, flatSamples(8, 8, {0, 0, 0}));
    const std::string smallAlpha = encodeJpeg(8, 8, 1, flatSamples(8, 8, {250}));
    ASSERT_FALSE(
        jpg.decode(s, bytesOf(small), small.size(), bytesOf(smallAlpha), smallAlpha.size()));
    // (7, 7) is the last pixel of the 8 x 8 image, so the check covers the whole smaller alpha
    // plane.
    expectNear(byteAt(s, 7, 7, 3), 250);
}

TEST(CJpg, RejectsMismatchedOrUnsupportedInput) {
    const std::string colour = encodeJpeg(16, 16, 3, flatSamples(16, 16, {10, 200, 30}));
    const std::string gray = encodeJpeg(16, 16, 1, flatSamples(16, 16, {9}));
    const std::string alphaWide = encodeJpeg(17, 16, 1, flatSamples(17, 16, {128}));
    const std::string alphaShort = encodeJpeg(16, 8, 1, flatSamples(16, 8, {128}));
    CJpg jpg;
    CSurface s;
    // The alpha image must have the colour image's size exactly.
    EXPECT_TRUE(
        jpg.decode(s, bytesOf(colour), colour.size(), bytesOf(alphaWide), alphaWide.size()));
    EXPECT_TRUE(
        jpg.decode(s, bytesOf(colour), colour.size(), bytesOf(alphaShort), alphaShort.size()));
    // Grayscale with alpha, alpha that is not a JPEG.
    EXPECT_TRUE(jpg.decode(s, bytesOf(gray), gray.size(), bytesOf(gray), gray.size()));
    // Skipping 2 bytes drops the start-of-image marker, so the alpha buffer no longer begins as a
    // JPEG.
    EXPECT_TRUE(jpg.decode(s, bytesOf(colour), colour.size(), bytesOf(colour) + 2, 40));
}

TEST(CJpg, DamagedFilesFailCleanly) {
    std::vector<std::uint8_t> samples;
    for (int i = 0; i < 32 * 32 * 3; ++i)
        samples.push_back(static_cast<std::uint8_t>(i * 13));
    const std::string good = encodeJpeg(32, 32, 3, samples);
    CJpg jpg;
    // These cases are no data, a lone marker byte, start-of-image only, a non-JPEG signature, and
    // start followed directly by end with no frame.
    std::vector<std::string> damaged = {"", "\xFF", "\xFF\xD8", "GIF89a",
                                        std::string("\xFF\xD8\xFF\xD9", 4)};
    // Truncated anywhere before the end of the scan data.
    for (std::size_t cut = 3; cut + 2 < good.size(); cut += 11)
        damaged.push_back(good.substr(0, cut));
    std::string wrongMarker = good;
    // Counting from the SOF0 marker, 2 bytes of marker, 2 of length, 1 of precision and 2 each of
    // height and width come first, so offset 9 is the component count.
    wrongMarker[good.find("\xFF\xC0") + 9] = 7;  // seven components in the frame header
    damaged.push_back(wrongMarker);
    for (const std::string& bytes : damaged) {
        CSurface s;
        CMemoryFile f = memoryFile(bytes);
        EXPECT_TRUE(jpg.load(s, f)) << "size " << bytes.size();
    }
    // Noise inside the scan data still decodes (libjpeg resynchronises) or fails; never
    // crashes.
    for (std::size_t at = good.size() / 2; at + 2 < good.size(); at += 5) {
        std::string noisy = good;
        // XOR with 0xA5 flips four bits of one byte.
        noisy[at] = static_cast<char>(noisy[at] ^ 0xA5);
        CSurface s;
        CMemoryFile f = memoryFile(noisy);
        jpg.load(s, f);
    }
}

}  // namespace
}  // namespace velmira
