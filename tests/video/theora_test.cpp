// The Theora decoder as the video layer drives it: headers and demultiplexing, the picture
// window, chroma formats, mask movies, duplicate frames, looping and the end of a movie, all
// on a virtual clock with exact frames.

#include "video/theora.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fs/file.h"
#include "fs/memory.h"
#include "fs/memory_file.h"
#include "platform/clock.h"
#include "platform/headless/virtual_clock.h"
#include "render/surface.h"
#include "support/temp_dir.h"
#include "support/theora_fixtures.h"
#include "video/video_clock.h"

namespace velmira {
namespace {

using test::TheoraClip;
using test::Yuv;

// Video-range colours and what they show as (0xRRGGBB).
constexpr Yuv kRedYuv{81, 90, 240};
constexpr Yuv kGreenYuv{145, 54, 34};
constexpr Yuv kBlueYuv{41, 240, 110};
constexpr Yuv kWhiteYuv{235, 128, 128};
constexpr Yuv kBlackYuv{16, 128, 128};
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

// Within `tolerance` in each channel (Theora is lossy; solid areas come back within a few
// steps).
bool near(std::uint32_t actual, std::uint32_t expected, int tolerance = 8) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) return false;
    }
    return true;
}

std::uint32_t rgbAt(const CSurface& s, int x, int y) {
    return static_cast<std::uint32_t>(s.pixel(x, y)) & 0xFFFFFFu;
}
int alphaAt(const CSurface& s, int x, int y) {
    return static_cast<int>((static_cast<std::uint32_t>(s.pixel(x, y)) >> 24) & 0xFF);
}

std::shared_ptr<CFile> memoryFile(const std::string& bytes, const char* name = "m.ogv") {
    return std::make_shared<CMemoryFile>(CMemory::copyOf(bytes.data(), bytes.size()), name);
}

class TheoraTest : public ::testing::Test {
protected:
    void SetUp() override {
        setClock(&clock);
        setExactVideoFrames(true);
    }
    void TearDown() override {
        setExactVideoFrames(false);
        setClock(nullptr);
    }
    // Opens `file` and runs the first update at tick 1 (time 0 of the movie).
    void start(const std::shared_ptr<CFile>& file, bool loop = false) {
        clock.set(1);
        ASSERT_FALSE(theora.open(surface, file, loop));
        theora.update();
    }
    // Updates at the first tick where frame n (of a movie at `fps` frames per second) is due.
    void showFrame(int n, int fps = 30) {
        clock.set(1 + static_cast<std::uint32_t>((n * 1000 + fps - 1) / fps));
        theora.update();
    }

    CVirtualClock clock;
    std::shared_ptr<CSurface> surface = std::make_shared<CSurface>();
    CTheora theora;
};

TEST_F(TheoraTest, PictureWindowAndChromaFormats) {
    // Left half red, right half blue, bottom-right quarter green, inside a frame whose
    // border is a colour that must never show; each chroma format at even and odd offsets.
    const auto split = [](int, int x, int y) {
        if (x >= 16 && y >= 12) return kGreenYuv;
        return x < 16 ? kRedYuv : kBlueYuv;
    };
    struct Case {
        int format, picX, picY, frameWidth, frameHeight;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},   {0, 3, 5, 48, 48}, {0, 16, 8, 64, 48}, {2, 0, 0, 0, 0},
        {2, 5, 2, 48, 32}, {3, 0, 0, 0, 0},   {3, 7, 9, 48, 48},
    };
    // The colour edges and the frame border ring a little inside their 8 x 8 blocks; any
    // misplaced window or chroma sample is far further off.
    constexpr int kEdgeTolerance = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "format " << c.format << " at " << c.picX << "," << c.picY);
        TheoraClip clip;
        clip.width = 32;
        clip.height = 24;
        clip.pixelFormat = c.format;
        clip.picX = c.picX;
        clip.picY = c.picY;
        clip.frameWidth = c.frameWidth;
        clip.frameHeight = c.frameHeight;
        clip.pixel = split;
        CTheora video;
        auto picture = std::make_shared<CSurface>();
        clock.set(1);
        ASSERT_FALSE(video.open(picture, memoryFile(test::encodeTheora(clip)), false));
        video.update();
        ASSERT_EQ(picture->width(), 32);
        ASSERT_EQ(picture->height(), 24);
        // Corners and the pixels on each side of the colour edges (away from the edge by
        // one chroma block, as subsampling blurs the edge itself).
        EXPECT_TRUE(near(rgbAt(*picture, 0, 0), kRed, kEdgeTolerance))
            << std::hex << rgbAt(*picture, 0, 0);
        EXPECT_TRUE(near(rgbAt(*picture, 13, 0), kRed, kEdgeTolerance))
            << std::hex << rgbAt(*picture, 13, 0);
        EXPECT_TRUE(near(rgbAt(*picture, 18, 0), kBlue, kEdgeTolerance))
            << std::hex << rgbAt(*picture, 18, 0);
        EXPECT_TRUE(near(rgbAt(*picture, 31, 0), kBlue, kEdgeTolerance));
        EXPECT_TRUE(near(rgbAt(*picture, 0, 23), kRed, kEdgeTolerance));
        EXPECT_TRUE(near(rgbAt(*picture, 27, 9), kBlue, kEdgeTolerance))
            << std::hex << rgbAt(*picture, 27, 9);
        EXPECT_TRUE(near(rgbAt(*picture, 18, 14), kGreen, kEdgeTolerance))
            << std::hex << rgbAt(*picture, 18, 14);
        EXPECT_TRUE(near(rgbAt(*picture, 31, 23), kGreen, kEdgeTolerance));
        EXPECT_EQ(alphaAt(*picture, 31, 23), 255);
    }
}

TEST_F(TheoraTest, VideoRangeGivesFullBlackAndWhite) {
    TheoraClip clip;
    clip.frames = 2;
    clip.pixel = test::solidFrames({kWhiteYuv, kBlackYuv});
    start(memoryFile(test::encodeTheora(clip)));
    EXPECT_TRUE(near(rgbAt(*surface, 5, 5), kWhite, 2)) << std::hex << rgbAt(*surface, 5, 5);
    showFrame(1);
    EXPECT_TRUE(near(rgbAt(*surface, 5, 5), kBlack, 2)) << std::hex << rgbAt(*surface, 5, 5);
}

TEST_F(TheoraTest, FramesFollowTheClockThroughDuplicatesAndOtherStreams) {
    // Frames red, (red twice more as zero-length duplicates), green, blue: the duplicates
    // keep their place in time, so green is frame 3 and blue frame 4. An interleaved
    // stream of another kind is passed over.
    for (const bool extra : {false, true}) {
        SCOPED_TRACE(extra ? "with another stream" : "alone");
        TheoraClip clip;
        clip.frames = 3;
        clip.pixel = test::solidFrames({kRedYuv, kGreenYuv, kBlueYuv});
        clip.duplicates = {2};
        clip.extraStream = extra;
        CTheora video;
        auto picture = std::make_shared<CSurface>();
        clock.set(1);
        ASSERT_FALSE(video.open(picture, memoryFile(test::encodeTheora(clip)), false));
        bool finished = false;
        video.setFinishHandler([&finished] { finished = true; });
        const std::uint32_t expected[] = {kRed, kRed, kRed, kGreen, kBlue};
        for (int n = 0; n < 5; ++n) {
            clock.set(1 + static_cast<std::uint32_t>((n * 1000 + 29) / 30));
            video.update();
            EXPECT_TRUE(near(rgbAt(*picture, 4, 4), expected[n]))
                << "frame " << n << std::hex << " shows " << rgbAt(*picture, 4, 4);
            EXPECT_EQ(video.shownIndex(), n);
            EXPECT_TRUE(video.isPlaying());
        }
        EXPECT_FALSE(finished);
        // Frame 5 would be due: the movie is over, once.
        clock.set(1 + 5000 / 30 + 1);
        video.update();
        EXPECT_TRUE(finished);
        EXPECT_FALSE(video.isPlaying());
        finished = false;
        video.update();
        EXPECT_FALSE(finished);
        EXPECT_TRUE(near(rgbAt(*picture, 4, 4), kBlue));
    }
}

TEST_F(TheoraTest, SkippedTimeShowsTheDueFrame) {
    // Ten frames; jumping to frame 7 at once shows frame 7, not the next one decoded.
    TheoraClip clip;
    clip.frames = 10;
    clip.keyframeInterval = 4;
    clip.pixel = [](int frame, int, int) {
        return Yuv{static_cast<std::uint8_t>(20 + 20 * frame), 128, 128};
    };
    start(memoryFile(test::encodeTheora(clip)));
    showFrame(7);
    const int expected = ((20 + 20 * 7 - 16) * 76309 + 32768) >> 16;
    EXPECT_NEAR(static_cast<int>(rgbAt(*surface, 3, 3) & 0xFF), expected, 3);
}

TEST_F(TheoraTest, DelayMarginPassesOverInterFramesToTheNextKeyFrame) {
    // Key frames at 0 and 8. Falling 200 ms behind (frame 6 due after frame 0) with a margin
    // of 100 ms passes over the inter frames up to 6: the picture of frame 0 (or of frame 1,
    // decoded ahead) stays until key frame 8. Without a margin every frame is decoded and
    // frame 6 shows.
    TheoraClip clip;
    clip.frames = 12;
    clip.keyframeInterval = 8;
    // Only an 8 x 8 patch of a larger picture changes, so the encoder codes inter frames
    // between the key frames (a small picture that changes much is coded as key frames).
    clip.width = 128;
    clip.height = 96;
    clip.pixel = [](int frame, int x, int y) {
        if (x < 8 && y < 8) return Yuv{static_cast<std::uint8_t>(30 + 15 * frame), 128, 128};
        return Yuv{126, 128, 128};
    };
    const std::string movie = test::encodeTheora(clip);
    const auto grey = [](int frame) { return ((30 + 15 * frame - 16) * 76309 + 32768) >> 16; };
    for (const bool margin : {false, true}) {
        SCOPED_TRACE(margin ? "margin 100" : "no margin");
        CTheora video;
        auto picture = std::make_shared<CSurface>();
        if (margin) video.setDelayMargin(100);
        clock.set(1);
        ASSERT_FALSE(video.open(picture, memoryFile(movie), false));
        video.update();
        clock.set(1 + 6000 / 30 + 1);
        video.update();
        const int shown = static_cast<int>(rgbAt(*picture, 3, 3) & 0xFF);
        if (margin) {
            // The decode thread works one frame ahead, so frame 1 may be decoded before the
            // game fell behind; frames 2-6 are passed over either way.
            EXPECT_TRUE(std::abs(shown - grey(0)) <= 3 || std::abs(shown - grey(1)) <= 3) << shown;
        } else {
            EXPECT_NEAR(shown, grey(6), 3);
        }
        clock.set(1 + 8000 / 30 + 1);
        video.update();
        EXPECT_NEAR(static_cast<int>(rgbAt(*picture, 3, 3) & 0xFF), grey(8), 3);
    }
}

TEST_F(TheoraTest, LoopingStartsAgainAndNeverFinishes) {
    TheoraClip clip;
    clip.frames = 2;
    clip.pixel = test::solidFrames({kRedYuv, kGreenYuv});
    start(memoryFile(test::encodeTheora(clip)), true);
    bool finished = false;
    theora.setFinishHandler([&finished] { finished = true; });
    const std::uint32_t expected[] = {kRed, kGreen, kRed, kGreen, kRed};
    for (int n = 0; n < 5; ++n) {
        showFrame(n);
        EXPECT_TRUE(near(rgbAt(*surface, 4, 4), expected[n])) << "frame " << n;
    }
    EXPECT_TRUE(theora.isPlaying());
    EXPECT_FALSE(finished);
}

TEST_F(TheoraTest, LoopingFileWithoutFramesEndsInsteadOfHanging) {
    TheoraClip clip;
    clip.frames = 0;
    start(memoryFile(test::encodeTheora(clip)), true);
    showFrame(1);
    EXPECT_FALSE(theora.isPlaying());
}

TEST_F(TheoraTest, MaskMovieOfAnySizeGivesAlpha) {
    // The mask's luma is video range: 235 is opaque, 16 transparent, 126 half. A mask of
    // another size covers what it covers; the rest of the picture stays opaque.
    struct Case {
        int maskWidth, maskHeight;
    };
    for (const Case c : {Case{32, 24}, Case{16, 8}, Case{64, 48}}) {
        SCOPED_TRACE(testing::Message() << "mask " << c.maskWidth << "x" << c.maskHeight);
        test::TempDir dir;
        TheoraClip clip;
        clip.width = 32;
        clip.height = 24;
        clip.pixel = test::solidFrames({kRedYuv});
        test::writeFile(dir / "op.ogv", test::encodeTheora(clip));
        TheoraClip mask;
        mask.width = c.maskWidth;
        mask.height = c.maskHeight;
        mask.pixel = [](int, int x, int) {
            return Yuv{x < 4 ? std::uint8_t{16} : std::uint8_t{126}, 128, 128};
        };
        test::writeFile(dir / "op_m.ogv", test::encodeTheora(mask));
        auto file = std::make_shared<CFile>();
        ASSERT_FALSE(file->open(dir.path() + "/op.ogv"));
        CTheora video;
        auto picture = std::make_shared<CSurface>();
        clock.set(1);
        ASSERT_FALSE(video.open(picture, file, false));
        EXPECT_TRUE(video.hasMask());
        video.update();
        EXPECT_LE(alphaAt(*picture, 1, 1), 3);
        EXPECT_NEAR(alphaAt(*picture, 10, 4), 128, 4);
        EXPECT_TRUE(near(rgbAt(*picture, 10, 4), kRed));
        if (c.maskWidth < 32) {
            EXPECT_EQ(alphaAt(*picture, 31, 2), 255);
        }
        if (c.maskHeight < 24) {
            EXPECT_EQ(alphaAt(*picture, 10, 20), 255);
        }
    }
}

TEST_F(TheoraTest, DamagedMoviesAreRefusedOrPlayOn) {
    TheoraClip clip;
    clip.frames = 6;
    clip.keyframeInterval = 2;
    clip.pixel = test::solidFrames({kRedYuv, kGreenYuv});
    const std::string good = test::encodeTheora(clip);
    // No movie at all, cut inside the headers, headers only of another stream.
    for (const std::string& bad : {std::string(), std::string("OggS not really"),
                                   good.substr(0, 60), std::string(4096, '\0')}) {
        CTheora video;
        EXPECT_TRUE(video.open(std::make_shared<CSurface>(), memoryFile(bad), false));
        EXPECT_FALSE(video.isPlaying());
    }
    // Scrambled frame data after intact headers: it plays to its end without harm.
    TheoraClip headersOnly = clip;
    headersOnly.frames = 0;
    std::string scrambled = good;
    for (std::size_t i = test::encodeTheora(headersOnly).size() + 40; i < good.size(); i += 7)
        scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5A);
    int reports = 0;
    theora.setDamageHandler([&reports] { ++reports; });
    start(memoryFile(scrambled));
    for (int n = 1; n < 10; ++n)
        showFrame(n);
    EXPECT_FALSE(theora.isPlaying());
    EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace velmira
