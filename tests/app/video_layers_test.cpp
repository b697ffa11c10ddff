// Video layers as the player sees them: small games run by the headless runner, whose
// virtual clock gives frame N the tick of the pacer's schedule (frames 1, 7, 8, 10, 13, 91,
// 92 at ticks 1, 100, 117, 150, 200, 1500, 1517). A movie's clock starts with the draw of
// frame 1, so frame N shows movie time tick(N) - 1.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fs/archive_builder.h"
#include "render/image_fixtures.h"
#include "render/surface.h"
#include "run_velmira.h"
#include "support/theora_fixtures.h"

namespace velmira {
namespace {

using test::TempDir;
using test::TheoraClip;
using test::Yuv;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr Yuv kRedYuv{81, 90, 240};
constexpr Yuv kGreenYuv{145, 54, 34};
constexpr Yuv kBlueYuv{41, 240, 110};
constexpr Yuv kWhiteYuv{235, 128, 128};
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFF;

const std::string kSystemIni = "[WINDOWS]\nCHARSET=UTF-8\nWIDTH=64\nHEIGHT=48\n";
// A black background below the video layers.
const std::string kBackground = "[lyc id=\"0\" width=\"64\" height=\"48\" color=\"000000\"]";

bool near(std::uint32_t actual, std::uint32_t expected, int tolerance = 10) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) return false;
    }
    return true;
}

std::string valueOf(const std::string& dump, const std::string& name) {
    const std::string key = "\n" + name + "=";
    const std::size_t at = ("\n" + dump).find(key);
    if (at == std::string::npos) return "<absent>";
    const std::size_t from = at + key.size() - 1;
    return dump.substr(from, dump.find('\n', from) - from);
}

// A 32 x 32 Theora movie at 30 frames per second whose frame i shows colours[i] (the last
// colour repeats to `frames`).
std::string theoraMovie(const std::vector<Yuv>& colours, int frames = 0) {
    TheoraClip clip;
    clip.frames = frames ? frames : static_cast<int>(colours.size());
    clip.pixel = [colours](int frame, int, int) {
        return colours[std::min<std::size_t>(static_cast<std::size_t>(frame), colours.size() - 1)];
    };
    return test::encodeTheora(clip);
}

void putLe32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(v >> (8 * i));
}

// An MJA movie of 16 x 16 frames; frame i is the grey `grey(i)`.
std::string mjaMovie(int frames, std::uint32_t fps, std::uint8_t (*grey)(int)) {
    std::string s = "MJA";
    s += '\0';
    putLe32(s, fps);
    for (int i = 0; i < frames; ++i) {
        const std::uint8_t v = grey(i);
        const std::string jpeg = test::encodeJpeg(16, 16, 3, test::flatSamples(16, 16, {v, v, v}));
        putLe32(s, static_cast<std::uint32_t>(jpeg.size()));
        s += jpeg;
    }
    return s;
}

std::uint8_t rampGrey(int i) {
    return static_cast<std::uint8_t>(5 * i);
}

struct Shots {
    test::RunResult run;
    std::map<int, std::uint32_t> colour;  // at (8, 8) of each screenshot
};

// Runs the game for `frames` frames with screenshots of the frames in `shots`.
Shots play(const TempDir& game, int frames, const std::vector<int>& shots,
           const std::string& pack = "") {
    TempDir pictures;
    std::vector<std::string> options = {"--frames", std::to_string(frames), "--log", "-"};
    for (const int frame : shots)
        options.insert(options.end(),
                       {"--screenshot", std::to_string(frame) + ":" + pictures.path() + "/" +
                                            std::to_string(frame) + ".png"});
    if (!pack.empty()) options.push_back(pack);
    Shots result;
    result.run = test::runGame(game, options);
    for (const int frame : shots) {
        CSurface picture;
        if (test::readPng(pictures.path() + "/" + std::to_string(frame) + ".png", picture)) {
            ADD_FAILURE() << "no screenshot of frame " << frame;
            continue;
        }
        result.colour[frame] = static_cast<std::uint32_t>(picture.pixel(8, 8)) & 0xFFFFFFu;
    }
    return result;
}

TEST(VideoLayers, TheoraLayerShowsTheFrameOfItsTime) {
    // Frames 0-2 red, 3 green, 4 blue, 5 on white: frame 7 (99 ms) shows movie frame 2,
    // frame 8 (116 ms) frame 3, frame 10 (149 ms) frame 4, frame 13 (199 ms) frame 5.
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write("clip.ogv",
               theoraMovie({kRedYuv, kRedYuv, kRedYuv, kGreenYuv, kBlueYuv, kWhiteYuv}, 12));
    game.write("main.iet", kBackground + "[video id=\"v\" file=\"clip\"][flip][stop]\n");
    const Shots r = play(game, 13, {7, 8, 10, 13});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    const std::map<int, std::uint32_t> expected = {
        {7, kRed}, {8, kGreen}, {10, kBlue}, {13, kWhite}};
    for (const auto& [frame, rgb] : expected)
        EXPECT_TRUE(near(r.colour.at(frame), rgb))
            << "frame " << frame << std::hex << " shows " << r.colour.at(frame);
}

TEST(VideoLayers, MjaLayerAtThirtyFramesShowsFrame45AfterOneAndAHalfSeconds) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write("ramp.mja", mjaMovie(50, 30, rampGrey));
    game.write("main.iet", kBackground + "[video id=\"v\" file=\"ramp\"][flip][stop]\n");
    // Frame 91 shows 1499 ms (movie frame 44), frame 92 1516 ms (frame 45).
    const Shots r = play(game, 92, {91, 92});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_NEAR(static_cast<int>(r.colour.at(91) & 0xFF), rampGrey(44), 2);
    EXPECT_NEAR(static_cast<int>(r.colour.at(92) & 0xFF), rampGrey(45), 2);
}

TEST(VideoLayers, FileLookupOrderAndErrors) {
    // "loop" exactly, then "loop.mja", then "loop.ogv"; a missing or unreadable movie is
    // logged and the scenario goes on.
    const std::string ogv = theoraMovie({kRedYuv}, 4);
    const std::string greenMja = mjaMovie(4, 30, [](int) { return std::uint8_t{200}; });
    const std::string blueMja = mjaMovie(4, 30, [](int) { return std::uint8_t{60}; });
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::uint32_t rgb;
        const char* log;
    };
    const Case cases[] = {
        {"only loop.ogv", {{"loop.ogv", ogv}}, kRed, ""},
        {"loop.mja before loop.ogv", {{"loop.ogv", ogv}, {"loop.mja", greenMja}}, 0xC8C8C8, ""},
        {"loop itself first",
         {{"loop", blueMja}, {"loop.mja", greenMja}, {"loop.ogv", ogv}},
         0x3C3C3C,
         ""},
        {"an Ogg movie named loop", {{"loop", ogv}}, kRed, ""},
        {"missing", {}, 0, "指定されたファイルは見つかりません。"},
        {"neither format",
         {{"loop.ogv", "OggS but nothing more"}},
         0,
         "指定されたファイルは非対応形式です。"},
        {"cut inside its headers",
         {{"loop.ogv", ogv.substr(0, 100)}},
         0,
         "指定されたファイルは非対応形式です。"},
    };
    for (const Case& c : cases) {
        TempDir game;
        game.write("system.ini", kSystemIni);
        for (const auto& [name, bytes] : c.files)
            game.write(name, bytes);
        game.write("main.iet", kBackground +
                                   "[video id=\"v\" file=\"loop\" loop=\"1\"][flip]"
                                   "[var name=\"after\" data=\"1\"][stop]\n");
        const Shots r = play(game, 3, {3});
        ASSERT_EQ(r.run.status, 0) << c.what << "\n" << r.run.err;
        EXPECT_TRUE(near(r.colour.at(3), c.rgb, 4))
            << c.what << std::hex << " shows " << r.colour.at(3);
        EXPECT_EQ(valueOf(r.run.out, "after"), "1") << c.what;
        if (*c.log) {
            EXPECT_THAT(r.run.err, HasSubstr(c.log)) << c.what;
        } else {
            EXPECT_THAT(r.run.err, Not(HasSubstr("指定されたファイル"))) << c.what;
        }
    }
}

TEST(VideoLayers, WaitVideoAndTheFinishHandler) {
    // A movie of 6 frames at 30 per second ends at 200 ms (frame 13); the wait ends in the
    // frame after, and the finish handler runs once. A looping movie never ends; a layer
    // that does not exist ends the wait at once.
    const std::string movie = theoraMovie({kRedYuv}, 6);
    struct Case {
        const char* what;
        std::string scenario;
        int frames;
        const char* waited;
        const char* finished;
    };
    const std::string finish = "[setonvideofinish id=\"v\" label=\"fin\"]";
    const std::string rest =
        "[wait video=\"v\"][var name=\"waited\" data=\"1\"][stop]\n"
        "*fin\n[var name=\"finished\" data=\"1\"][stop]\n";
    const Case cases[] = {
        {"still playing", "[video id=\"v\" file=\"clip\"][flip]" + rest, 12, "<absent>",
         "<absent>"},
        {"ended", "[video id=\"v\" file=\"clip\"][flip]" + rest, 20, "1", "<absent>"},
        {"handler", "[video id=\"v\" file=\"clip\"][flip]" + finish + rest, 20, "<absent>", "1"},
        {"looping", "[video id=\"v\" file=\"clip\" loop=\"1\"][flip]" + finish + rest, 40,
         "<absent>", "<absent>"},
        {"handler taken off",
         "[video id=\"v\" file=\"clip\"][flip]" + finish + "[delonvideofinish id=\"v\"]" + rest, 20,
         "1", "<absent>"},
        {"no such layer", rest, 2, "1", "<absent>"},
    };
    for (const Case& c : cases) {
        TempDir game;
        game.write("system.ini", kSystemIni);
        game.write("clip.ogv", movie);
        game.write("main.iet", kBackground + c.scenario);
        const test::RunResult r = test::runGame(game, {"--frames", std::to_string(c.frames)});
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
        EXPECT_EQ(valueOf(r.out, "waited"), c.waited) << c.what;
        EXPECT_EQ(valueOf(r.out, "finished"), c.finished) << c.what;
    }
}

TEST(VideoLayers, MovieInsideAPackArchive) {
    // The Theora reader reads through the file layer: an archive entry plays as a file does.
    CArchiveBuilder builder(CArchiveBuildOptions{});
    builder.addBytes("system.ini", kSystemIni);
    builder.addBytes("movie\\clip.ogv", theoraMovie({kGreenYuv}, 4));
    builder.addBytes("main.iet",
                     kBackground + "[video id=\"v\" file=\"movie/clip\"][flip][stop]\n");
    TempDir game;
    game.write("root.pfs", builder.build().value_or(""));
    const Shots r = play(game, 3, {3});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(near(r.colour.at(3), kGreen)) << std::hex << r.colour.at(3) << "\n" << r.run.err;
}

TEST(VideoLayers, DamagedFramesPlayOnAndTheGameContinues) {
    // Intact headers, scrambled frames: the layer shows what decodes, the movie ends, the
    // scenario runs on.
    TheoraClip clip;
    clip.frames = 8;
    clip.pixel = test::solidFrames({kRedYuv});
    std::string movie = test::encodeTheora(clip);
    TheoraClip headersOnly = clip;
    headersOnly.frames = 0;
    for (std::size_t i = test::encodeTheora(headersOnly).size() + 40; i < movie.size(); i += 5)
        movie[i] = static_cast<char>(movie[i] ^ 0xA5);
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write("clip.ogv", movie);
    game.write("main.iet", kBackground +
                               "[video id=\"v\" file=\"clip\"][flip][wait video=\"v\"]"
                               "[var name=\"after\" data=\"1\"][stop]\n");
    const test::RunResult r = test::runGame(game, {"--frames", "30", "--log", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(valueOf(r.out, "after"), "1");
    EXPECT_THAT(r.err,
                HasSubstr("[video file=\"clip\" id=\"v\"] 動画に壊れたフレームがあります。"));
}

}  // namespace
}  // namespace velmira
