/*
 * Tests CPsdLoader, which reads only the merged image that follows a PSD file's layer section.
 * psdHeader writes the big-endian header, an empty colour-mode section, a 4-byte image-resource
 * section and an empty layer section. rawPsd then adds compression 0 with planar channel data, and
 * packedPsd adds compression 1, a table of 16-bit row byte counts and the PackBits rows. Channel
 * planes are stored in order red, green, blue and optional alpha, and land in the surface's
 * blue-green-red-alpha bytes.
 */
#include "render/psd_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "image_fixtures.h"

namespace velmira {
namespace {

using test::byteAt;
using test::memoryFile;

// Both helpers write big-endian, high byte first.
void put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v);
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v >> 16);
    put16(s, v & 0xFFFF);
}

std::string psdHeader(int channels, std::uint32_t width, std::uint32_t height, int depth = 8,
                      int mode = 3) {
    std::string s = "8BPS";
    put16(s, 1);
    // Six reserved bytes follow the version; height is written before width.
    s += std::string(6, '\0');
    put16(s, channels);
    put32(s, height);
    put32(s, width);
    put16(s, depth);
    put16(s, mode);
    put32(s, 0);  // colour mode data
    put32(s, 4);  // image resources
    s += "junk";
    put32(s, 0);  // layer and mask information
    return s;
}

// Plane value of channel c at (x, y).
std::uint8_t sample(int c, int x, int y) {
    // Channel c is offset by 60 per channel so planes differ; values wrap modulo 256.
    return static_cast<std::uint8_t>(c * 60 + x * 7 + y * 3);
}

std::string rawPsd(int channels, int width, int height) {
    std::string s = psdHeader(channels, width, height);
    // Compression 0 stores all rows of channel 0, then all rows of channel 1, and so on.
    put16(s, 0);
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                s += static_cast<char>(sample(c, x, y));
    return s;
}

// PackBits rows as literal runs of at most 128 bytes; `rowOverride` replaces every row's
// packed bytes.
std::string packedPsd(int channels, int width, int height,
                      const std::string* rowOverride = nullptr) {
    std::vector<std::string> rows;
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < height; ++y) {
            std::string packed;
            if (rowOverride) {
                packed = *rowOverride;
            } else {
                int x = 0;
                while (x < width) {
                    // A literal header byte n - 1 (0..127) is followed by n bytes. For example,
                    // width 130 becomes runs of 128 and 2.
                    const int n = std::min(128, width - x);
                    packed += static_cast<char>(n - 1);
                    for (int k = 0; k < n; ++k)
                        packed += static_cast<char>(sample(c, x + k, y));
                    x += n;
                }
            }
            rows.push_back(packed);
        }
    std::string s = psdHeader(channels, width, height);
    // Compression 1 puts a byte count for every row of every channel, in channel order, before any
    // row data.
    put16(s, 1);
    for (const std::string& r : rows)
        put16(s, static_cast<std::uint32_t>(r.size()));
    for (const std::string& r : rows)
        s += r;
    return s;
}

bool loadPsd(const std::string& bytes, CSurface& s) {
    CPsdLoader psd;
    CMemoryFile f = memoryFile(bytes);
    return psd.load(s, f);
}

TEST(CPsdLoader, MergedImageRawAndPacked) {
    for (const int channels : {3, 4}) {
        for (const bool packed : {false, true}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, packed " << packed);
            CSurface s;
            // 130 wide: a packed row needs two literal runs.
            ASSERT_FALSE(
                loadPsd(packed ? packedPsd(channels, 130, 3) : rawPsd(channels, 130, 3), s));
            ASSERT_EQ(s.format(), channels == 4 ? kSurfaceFormatAlpha : kSurfaceFormatOpaque);
            ASSERT_EQ(s.width(), 130);
            ASSERT_EQ(s.height(), 3);
            // The sampled pixels are the first, the last and one in the middle of the image.
            for (const auto& [x, y] : {std::pair{0, 0}, std::pair{129, 2}, std::pair{64, 1}}) {
                EXPECT_EQ(byteAt(s, x, y, 2), sample(0, x, y));  // red
                EXPECT_EQ(byteAt(s, x, y, 1), sample(1, x, y));  // green
                EXPECT_EQ(byteAt(s, x, y, 0), sample(2, x, y));  // blue
                EXPECT_EQ(byteAt(s, x, y, 3), channels == 4 ? sample(3, x, y) : 255);
            }
        }
    }
    // A repeat run: 0xFE repeats the next byte 257 - 254 = 3 times; 0x80 repeats 129 times.
    const std::string run("\xFE\x2A", 2);
    CSurface s;
    ASSERT_FALSE(loadPsd(packedPsd(3, 3, 1, &run), s));
    // With width 3 and one row, each channel is three 0x2A bytes, so red at x = 2 is 0x2A.
    EXPECT_EQ(byteAt(s, 2, 0, 2), 0x2A);
    const std::string longRun("\x80\x11", 2);
    ASSERT_FALSE(loadPsd(packedPsd(3, 129, 1, &longRun), s));
    // 129 repeats fill the 129-pixel row exactly, so x = 128, the last pixel, is set.
    EXPECT_EQ(byteAt(s, 128, 0, 0), 0x11);
}

TEST(CPsdLoader, DamagedFilesFailCleanly) {
    const std::string good = rawPsd(3, 4, 4);
    std::vector<std::pair<const char*, std::string>> damaged = {
        {"empty", ""},
        {"signature", "8BPX" + good.substr(4)},
        {"5 channels", psdHeader(5, 4, 4) + std::string(2 + 80, '\0')},
        {"16-bit", psdHeader(3, 4, 4, 16) + std::string(2 + 96, '\0')},
        {"grayscale mode", psdHeader(3, 4, 4, 8, 1) + std::string(2 + 48, '\0')},
        {"zero width", psdHeader(3, 0, 4) + std::string(2, '\0')},
        {"30001 wide", psdHeader(3, 30001, 1) + std::string(2 + 90003, '\0')},
        // Large enough to overflow 32-bit byte counts, with almost no data behind it.
        {"huge raw", psdHeader(4, 30000, 30000) + std::string(2 + 1000, '\0')},
        {"huge packed",
         psdHeader(4, 30000, 30000) + std::string("\0\1", 2) + std::string(1000, '\x80')},
        {"compression 2", psdHeader(3, 4, 4) + std::string("\0\2", 2) + std::string(48, '\0')},
        {"section past end", good.substr(0, 30) + "\x7F\xFF\xFF\xFF" + good.substr(34)},
    };
    for (std::size_t cut = 0; cut < good.size(); cut += 5)
        damaged.emplace_back("truncated raw", good.substr(0, cut));
    const std::string packed = packedPsd(3, 4, 4);
    for (std::size_t cut = 0; cut < packed.size(); cut += 3)
        damaged.emplace_back("truncated packed", packed.substr(0, cut));
    // Rows whose runs do not fill exactly their width from exactly their bytes.
    const std::string overRun("\xFB\x01", 2);  // 6 bytes into a 4-byte row
    // 0x05 means a literal of 6 bytes, all of which are present, which overflows the 4-byte row.
    const std::string overLiteral("\x05\x01\x02\x03\x04\x05\x06", 7);
    const std::string shortRow("\xFE\x01", 2);             // 3 of 4 bytes
    const std::string literalPastData("\x03\x01\x02", 3);  // announces 4, has 2
    // 0x01 copies 2 bytes; 0xFF then asks for a run of 2 with no value byte left.
    const std::string runWithoutValue("\x01\x01\x02\xFF", 4);
    for (const std::string* row :
         {&overRun, &overLiteral, &shortRow, &literalPastData, &runWithoutValue})
        damaged.emplace_back("bad row", packedPsd(3, 4, 4, row));
    for (const auto& [what, bytes] : damaged) {
        CSurface s;
        EXPECT_TRUE(loadPsd(bytes, s)) << what << " " << bytes.size();
    }
}

}  // namespace
}  // namespace velmira
