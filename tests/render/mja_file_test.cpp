/*
 * Tests CMjaFile, which indexes a file of consecutive JPEG frames and decodes any frame on demand.
 * makeMja builds the input: the magic "MJA", one alpha flag byte and a little-endian frame rate,
 * followed for each frame by a 32-bit length and a colour JPEG, plus a length and a one-component
 * alpha JPEG when the flag is set. The tests call open before decodeFrame or the instance
 * frameForTime. A failed open leaves isOpen false.
 */
#include "render/mja_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "image_fixtures.h"

namespace velmira {
namespace {

using test::byteAt;
using test::encodeJpeg;
using test::flatSamples;

// Writes the low byte first (little-endian).
void putLe32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(v >> (8 * i));
}

// Frame i is a flat gray-ish colour 20 * i (and alpha 250 - 20 * i).
std::string makeMja(int frames, std::uint32_t fps, bool alpha) {
    // The header is 8 bytes, so the first frame's length sits at offset 8 and its JPEG starts at
    // offset 12.
    std::string s = "MJA";
    s += static_cast<char>(alpha ? 1 : 0);
    putLe32(s, fps);
    for (int i = 0; i < frames; ++i) {
        // For example, frame 3 has colour 60 and alpha 250 - 60 = 190.
        const auto v = static_cast<std::uint8_t>(20 * i);
        const std::string colour = encodeJpeg(8, 8, 3, flatSamples(8, 8, {v, v, v}));
        putLe32(s, static_cast<std::uint32_t>(colour.size()));
        s += colour;
        if (alpha) {
            const auto a = static_cast<std::uint8_t>(250 - 20 * i);
            const std::string plane = encodeJpeg(8, 8, 1, flatSamples(8, 8, {a}));
            putLe32(s, static_cast<std::uint32_t>(plane.size()));
            s += plane;
        }
    }
    return s;
}

std::shared_ptr<CFile> fileOf(const std::string& bytes) {
    // The bytes are copied into the memory file, so the temporary string may be freed once the
    // file exists.
    return std::make_shared<CMemoryFile>(CMemory::copyOf(bytes.data(), bytes.size()), "m.mja");
}

TEST(CMjaFile, IndexesAndDecodesFrames) {
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        CMjaFile mja;
        ASSERT_FALSE(mja.open(fileOf(makeMja(4, 30, alpha))));
        EXPECT_EQ(mja.frameCount(), 4);
        EXPECT_EQ(mja.framesPerSecond(), 30);
        EXPECT_EQ(mja.hasAlpha(), alpha);
        // Out of order, each from its own place in the file.
        for (const int i : {2, 0, 3}) {
            CSurface s;
            ASSERT_FALSE(mja.decodeFrame(i, s)) << i;
            EXPECT_EQ(s.format(), alpha ? kSurfaceFormatAlpha : kSurfaceFormatOpaque);
            // A tolerance of 2 covers JPEG rounding on a flat 8 x 8 block.
            EXPECT_LE(std::abs(byteAt(s, 4, 4, 1) - 20 * i), 2);
            if (alpha) {
                EXPECT_LE(std::abs(byteAt(s, 4, 4, 3) - (250 - 20 * i)), 2);
            }
        }
        CSurface s;
        // With 4 frames, index 4 is one past the end; it fails, and so does -1.
        EXPECT_TRUE(mja.decodeFrame(4, s));
        EXPECT_TRUE(mja.decodeFrame(-1, s));
    }
}

TEST(CMjaFile, FrameForTime) {
    struct Case {
        std::uint32_t now;
        std::uint32_t start;
        int fps;
        int frame;
    };
    // The frame is the elapsed milliseconds times fps divided by 1000, truncated. For example,
    // 1500 * 30 / 1000 = 45, 33 ms gives 0.99, so frame 0, and 34 ms gives 1.02, so frame 1. In
    // the wrapped case 5 - 0xFFFFFFFB is 10 in unsigned 32-bit arithmetic, giving frame 10 at 1000
    // fps.
    const Case cases[] = {
        {1000 + 1500, 1000, 30, 45},  // 1.5 s at 30 fps
        {1000, 1000, 30, 0},         {1033, 1000, 30, 0},
        {1034, 1000, 30, 1},         {999, 1000, 30, 0},  // a start in the future shows frame 0
        {5, 0xFFFFFFFBu, 1000, 10},                       // the millisecond clock wrapped
        {60000, 0, 24, 1440},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMjaFile::frameForTime(c.now, c.start, c.fps), c.frame) << c.now << " " << c.fps;
    CMjaFile mja;
    ASSERT_FALSE(mja.open(fileOf(makeMja(1, 30, false))));
    // The instance form uses the opened file's 30 fps: 1500 ms gives frame 45.
    EXPECT_EQ(mja.frameForTime(101500, 100000), 45);
}

TEST(CMjaFile, DamagedFilesAreRefused) {
    const std::string good = makeMja(2, 30, true);
    std::string fps0 = makeMja(1, 0, false);
    std::string fps1001 = makeMja(1, 1001, false);
    std::string fpsNegative = makeMja(1, 0xFFFFFFFFu, false);
    std::string longFrame = good;
    // Byte 8 is the low byte of the first frame's length, and 0xFF raises it beyond the bytes that
    // follow.
    longFrame[8] = '\xFF';  // first count now reaches past the end
    // A frame rate of 0, 1001 or 0xFFFFFFFF is refused, and 1000 is accepted below, so the
    // accepted range here is 1 to 1000.
    std::vector<std::pair<const char*, std::string>> damaged = {
        {"empty", ""},
        {"magic", "MJB" + good.substr(3)},
        {"no frames", good.substr(0, 8)},
        {"fps 0", fps0},
        {"fps 1001", fps1001},
        {"fps 2^32-1", fpsNegative},
        {"count past end", longFrame},
    };
    // good is two frames with alpha, so cutting it exactly at a one-frame file's length would
    // leave a valid file; that cut is skipped.
    const std::size_t oneFrame = makeMja(1, 30, true).size();  // a whole shorter file
    for (std::size_t cut = 9; cut < good.size(); cut += 37)
        if (cut != oneFrame) damaged.emplace_back("truncated", good.substr(0, cut));
    for (const auto& [what, bytes] : damaged) {
        CMjaFile mja;
        EXPECT_TRUE(mja.open(fileOf(bytes))) << what << " " << bytes.size();
        EXPECT_FALSE(mja.isOpen());
    }
    CMjaFile fastest;
    EXPECT_FALSE(fastest.open(fileOf(makeMja(1, 1000, false))));

    // A frame whose JPEG is damaged fails to decode; the others still decode.
    std::string badFrame = makeMja(2, 30, false);
    // Byte 12 is the first byte of frame 0's JPEG. open only indexes lengths and still succeeds,
    // so the damage shows up only when that frame is decoded.
    badFrame[12] = 0;  // the first frame no longer starts with 0xFF 0xD8
    CMjaFile mja;
    ASSERT_FALSE(mja.open(fileOf(badFrame)));
    CSurface s;
    EXPECT_TRUE(mja.decodeFrame(0, s));
    EXPECT_FALSE(mja.decodeFrame(1, s));
}

}  // namespace
}  // namespace velmira
