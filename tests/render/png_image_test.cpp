/*
 * Tests CPng: decoding each PNG colour type and bit depth into surface formats 0 (one byte per
 * pixel), 1 (opaque, blue-green-red-alpha) and 2 (with alpha), and rounding 16-bit samples. It
 * also covers failing on damaged data, collecting tEXt chunks without decoding the image, and
 * saving with comments before round-tripping the result. loadPng decodes every input twice, once
 * read whole and once streamed after setReadWholeFile(false), and requires identical results, so
 * each case covers both paths.
 */
#include "render/png_image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "image_fixtures.h"

namespace velmira {
namespace {

using test::byteAt;
using test::encodePng;
using test::memoryFile;
using test::PngFixture;

// Decodes through a memory file, once read whole and once streamed; both must agree.
bool loadPng(const std::string& bytes, CSurface& out) {
    // The same CPng object does both loads, so state left over from the first load must not change
    // the second.
    CPng png;
    CMemoryFile whole = memoryFile(bytes);
    const bool failed = png.load(out, whole);
    CSurface streamed;
    png.setReadWholeFile(false);
    CMemoryFile stream = memoryFile(bytes);
    EXPECT_EQ(png.load(streamed, stream), failed);
    if (!failed) {
        EXPECT_EQ(streamed.format(), out.format());
        EXPECT_EQ(streamed.byteSize(), out.byteSize());
        // The comparison is byte-for-byte over byteSize from row 0.
        EXPECT_EQ(std::memcmp(streamed.row(0), out.row(0), out.byteSize()), 0);
    }
    return failed;
}

TEST(CPng, ColourTypesMapToSurfaceFormats) {
    // Each image is 2 x 1; the second pixel is checked in blue, green, red, alpha order (one
    // byte for format 0).
    struct Case {
        const char* what;
        PngFixture png;
        int format;
        std::vector<std::uint8_t> pixel;
    };
    // Index 1 is red 200, green 100, blue 50, which becomes bytes 50, 100, 200 in surface order.
    const std::vector<png_color> palette = {{10, 20, 30}, {200, 100, 50}};
    // Worked examples for the second pixel: 1-bit 0x40 has bit pattern 01, so 1 scales to 255;
    // 4-bit 0x0A has low nibble A, which becomes 0xAA; and 16-bit RGB 0x1234, 0x5678, 0xFFFF
    // rounds to 0x12, 0x56, 0xFF. In the 2-bit palette image 0x10 gives index 1, and tRNS gives
    // that index alpha 7, so the result is format 2. Gray+alpha repeats the gray value in all
    // three colour bytes.
    const Case cases[] = {
        {"gray 1-bit", {2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x40}}, 0, {255}},
        {"gray 4-bit", {2, 1, PNG_COLOR_TYPE_GRAY, 4, {0x0A}}, 0, {0xAA}},
        {"gray 8-bit", {2, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 77}}, 0, {77}},
        {"rgb 8-bit", {2, 1, PNG_COLOR_TYPE_RGB, 8, {0, 0, 0, 1, 2, 3}}, 1, {3, 2, 1, 255}},
        {"rgb 16-bit",
         {2, 1, PNG_COLOR_TYPE_RGB, 16, {0, 0, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF}},
         1,
         {255, 0x56, 0x12, 255}},
        {"palette", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, palette}, 1, {50, 100, 200, 255}},
        {"palette 2-bit + tRNS",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 2, {0x10}, palette, {255, 7}},
         2,
         {50, 100, 200, 7}},
        {"gray+alpha", {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0, 0, 90, 40}}, 2, {90, 90, 90, 40}},
        {"rgba 8-bit",
         {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {0, 0, 0, 0, 1, 2, 3, 4}},
         2,
         {3, 2, 1, 4}},
        {"rgba interlaced",
         PngFixture(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {0, 0, 0, 0, 9, 8, 7, 6}).interlace(),
         2,
         {7, 8, 9, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSurface s;
        ASSERT_FALSE(loadPng(encodePng(c.png), s));
        ASSERT_EQ(s.format(), c.format);
        ASSERT_EQ(s.width(), 2);
        ASSERT_EQ(s.height(), 1);
        for (std::size_t i = 0; i < c.pixel.size(); ++i)
            EXPECT_EQ(byteAt(s, 1, 0, static_cast<int>(i)), c.pixel[i]) << "byte " << i;
    }
}

// Every 16-bit value once: samples are rounded to the nearest v / 257, not cut to v >> 8.
TEST(CPng, SixteenBitSamplesAreRounded) {
    // A 256 x 256 image holds each 16-bit value once, with the value's high byte as the row and
    // its low byte as the column.
    PngFixture f{256, 256, PNG_COLOR_TYPE_GRAY, 16};
    for (int v = 0; v < 65536; ++v) {
        f.rows.push_back(static_cast<std::uint8_t>(v >> 8));
        f.rows.push_back(static_cast<std::uint8_t>(v));
    }
    CSurface s;
    ASSERT_FALSE(loadPng(encodePng(f), s));
    ASSERT_EQ(s.format(), kSurfaceFormatMask);
    int mismatches = 0;
    for (int v = 0; v < 65536; ++v)
        if (s.row(v >> 8)[v & 255] != ((v * 255 + 32895) >> 16)) ++mismatches;
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(s.row(0x00)[0xFF], 0x01);  // 0x00FF: cutting would give 0x00
    EXPECT_EQ(s.row(0x10)[0xA0], 0x11);  // 0x10A0: cutting would give 0x10
    EXPECT_EQ(s.row(0x00)[0x80], 0x00);  // 0x0080 is just below one half
    EXPECT_EQ(s.row(0x00)[0x81], 0x01);
    EXPECT_EQ(s.row(0xFF)[0xFF], 0xFF);
}

TEST(CPng, DamagedFilesFailCleanly) {
    PngFixture f{16, 16, PNG_COLOR_TYPE_RGB, 8};
    for (int i = 0; i < 16 * 16 * 3; ++i)
        f.rows.push_back(static_cast<std::uint8_t>(i * 7));
    const std::string good = encodePng(f);
    CSurface s;
    ASSERT_FALSE(loadPng(good, s));

    // Fifteen bytes hold the signature and only part of the IHDR chunk header.
    std::vector<std::string> damaged = {"", "not a png at all, not at all", good.substr(0, 15)};
    // Cut anywhere up to the end of the image data.
    for (std::size_t cut = 16; cut + 12 < good.size(); cut += 7)
        damaged.push_back(good.substr(0, cut));
    std::string badCrc = good;
    // Skipping the 4-byte type and 2 more bytes lands inside the IDAT data.
    badCrc[good.find("IDAT") + 6] ^= 0x55;  // image data no longer matches its CRC
    damaged.push_back(badCrc);
    std::string notIhdr = good;
    // Offset 12 is the first chunk's type: the 8-byte signature plus the 4-byte length.
    std::memcpy(&notIhdr[12], "IHDX", 4);
    damaged.push_back(notIhdr);
    std::string badDepth = good;
    // Offset 24 is IHDR's bit depth: 8 signature + 4 length + 4 type + 4 width + 4 height.
    badDepth[24] = 3;  // RGB at 3 bits
    damaged.push_back(badDepth);
    // A text chunk announcing nearly 2 GiB in a file of a few hundred bytes.
    damaged.push_back(good.substr(0, 33) + std::string("\x74\x44\x58\x74tEXtTitle\0x", 16) +
                      good.substr(33));
    for (const std::string& bytes : damaged) {
        CSurface out;
        EXPECT_TRUE(loadPng(bytes, out)) << "size " << bytes.size();
    }
}

// Builds a chunk from a big-endian 32-bit length, the type, the data and a zero CRC.
std::string chunk(const char* type, const std::string& data) {
    std::string out;
    const auto n = static_cast<std::uint32_t>(data.size());
    out += static_cast<char>(n >> 24);
    out += static_cast<char>(n >> 16);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n);
    out += type;
    out += data;
    out += std::string(4, '\0');  // the walker skips CRCs unchecked
    return out;
}

// The explicit length of 8 keeps the embedded bytes in the string.
const std::string kSignature("\x89PNG\r\n\x1A\n", 8);

TEST(CPng, ReadCommentsWalksTextChunks) {
    const std::string file = kSignature + chunk("IHDR", std::string(13, '\0')) +
                             chunk("tEXt", std::string("key\0first", 9)) +
                             chunk("zTXt", std::string("ignored\0\0x", 10)) +
                             chunk("tEXt", std::string("other\0\x82\xA0raw", 11)) +
                             chunk("tEXt", std::string("key\0second", 10)) +
                             chunk("tEXt", std::string("nozero", 6)) + chunk("IEND", "");
    CPng png;
    CMemoryFile f = memoryFile(file);
    CPng::Comments out;
    ASSERT_FALSE(png.readComments(f, out));
    // A repeated key takes its last value, zTXt is not read, bytes after the NUL stay unconverted,
    // and a chunk without a NUL gives its whole data as the key with an empty value.
    EXPECT_EQ(out, (CPng::Comments{{"key", "second"}, {"other", "\x82\xA0raw"}, {"nozero", ""}}));

    // Ends before IEND, anywhere: fails.
    for (std::size_t cut = 0; cut + 4 < file.size(); ++cut) {
        CMemoryFile truncated = memoryFile(file.substr(0, cut));
        CPng::Comments ignored;
        EXPECT_TRUE(png.readComments(truncated, ignored)) << cut;
    }
    // A chunk length beyond the file fails without reading (or allocating) it.
    std::string huge = kSignature + chunk("tEXt", "a\0b");
    // Bytes 8 and 9 are the top two bytes of the first chunk's length, which rise to about 2^31.
    huge[8] = '\x7F';
    huge[9] = '\xFF';
    CMemoryFile hugeFile = memoryFile(huge + chunk("IEND", ""));
    CPng::Comments ignored;
    EXPECT_TRUE(png.readComments(hugeFile, ignored));
    CMemoryFile notPng = memoryFile("GIF89a..........");
    EXPECT_TRUE(png.readComments(notPng, ignored));
}

TEST(CPng, SaveWritesCommentsBeforeImageDataAndRoundTrips) {
    // For format 1 the alpha bytes are set to 255, because decoding an opaque PNG yields 255 and
    // memcmp requires the source to match.
    for (const int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        CSurface source;
        ASSERT_FALSE(source.create(5, 3, format, false));
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < source.pitch(); ++i)
                source.row(y)[i] = static_cast<std::uint8_t>(y * 31 + i * 5 + 1);
        if (format == 1)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    source.row(y)[x * 4 + 3] = 255;
        const CPng::Comments comments = {{"Title", "scene 3"}, {"Time", "12:00"}};
        CPng png;
        // Starting with 1 byte of space forces many growths during the save.
        COutputBuffer out(1);  // grows by doubling
        ASSERT_FALSE(png.save(source, out, 6, comments));
        const std::string bytes(reinterpret_cast<const char*>(out.data()), out.size());
        ASSERT_NE(bytes.find("tEXtTitle"), std::string::npos);
        EXPECT_LT(bytes.find("tEXtTitle"), bytes.find("IDAT"));
        EXPECT_LT(bytes.find("tEXtTime"), bytes.find("IDAT"));

        // A default-constructed buffer only counts, and its size equals the real output, so it can
        // measure a save before space is allocated.
        COutputBuffer counted;
        ASSERT_FALSE(png.save(source, counted, 6, comments));
        EXPECT_TRUE(counted.counting());
        EXPECT_EQ(counted.size(), out.size());

        CMemoryFile f = memoryFile(bytes);
        CPng::Comments read;
        ASSERT_FALSE(png.readComments(f, read));
        EXPECT_EQ(read, comments);
        CSurface decoded;
        ASSERT_FALSE(loadPng(bytes, decoded));
        ASSERT_EQ(decoded.format(), format);
        EXPECT_EQ(std::memcmp(decoded.row(0), source.row(0), source.byteSize()), 0);
    }
    CPng png;
    CSurface empty;
    COutputBuffer out(16);
    // An empty surface fails and writes nothing.
    EXPECT_TRUE(png.save(empty, out, 6));
    EXPECT_EQ(out.size(), 0u);
    CSurface one;
    ASSERT_FALSE(one.create(1, 1, 2, false));
    // An empty comment key is refused, and so is compression level 10, while 6 works above.
    EXPECT_TRUE(png.save(one, out, 6, {{"", "empty key"}}));
    EXPECT_TRUE(png.save(one, out, 10));
}

}  // namespace
}  // namespace velmira
