// Full-window movies as the player sees and hears them: small games run by the headless
// runner with movies encoded by the tests (solid-colour pictures, a constant sound level),
// checked through screenshots at frames of the pacer's clock (frame F at tick 1 + (F - 1) x
// 16.67, so frame 25 is 400 ms after frame 1), recordings of --audio-out, --dump-vars and the
// log.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "render/surface.h"
#include "run_velmira.h"
#include "support/movie_fixtures.h"

namespace velmira {
namespace {

using test::MovieSpec;
using test::RunResult;
using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::uint32_t kRed = 0xFF0000u;
constexpr std::uint32_t kBlue = 0x0000FFu;
constexpr std::uint32_t kGreen = 0x00FF00u;
constexpr std::uint32_t kBlack = 0x000000u;

const std::string kSystemIni = "[WINDOWS]\nCHARSET=UTF-8\nWIDTH=64\nHEIGHT=48\n";
// The game screen is green; the movie plays over it, then a variable tells that the scenario
// went on.
const std::string kGameScreen = "[lyc id=\"bg\" width=\"64\" height=\"48\" color=\"00FF00\"][flip]";
const std::string kAfter = "[var name=\"t.after\" data=\"1\"][stop]\n";
const std::string kCannotPlay = "再生に失敗しました。";

// 0.8 s at 25 pictures a second: red for 400 ms, then blue; 64 x 32, so it is letterboxed in
// the 64 x 48 window (rows 8 to 39).
MovieSpec redThenBlue() {
    MovieSpec spec;
    spec.width = 64;
    spec.height = 32;
    spec.framesPerSecond = 25;
    spec.colours.assign(10, kRed);
    spec.colours.insert(spec.colours.end(), 10, kBlue);
    return spec;
}

void writeMovie(const TempDir& dir, const std::string& name, const MovieSpec& spec) {
    // The folders on the way.
    if (name.find('/') != std::string::npos)
        dir.write(name.substr(0, name.rfind('/')) + "/.keep", "");
    ASSERT_FALSE(test::writeMovie(dir.path() + "/" + name, spec)) << name;
}

// Whether the dump or log holds `what` (without printing the whole dump when it does not).
bool has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

bool near(std::uint32_t actual, std::uint32_t expected, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) return false;
    }
    return true;
}

struct Probe {
    int frame;
    int x, y;
    std::uint32_t rgb;
};

// Runs the game for `frames` frames with a screenshot at every probe's frame and checks the
// probes' pixels.
RunResult runAndProbe(const TempDir& game, int frames, const std::vector<Probe>& probes,
                      const std::string& input = "", const std::string& what = "") {
    TempDir shots;
    std::vector<std::string> options = {"--frames", std::to_string(frames), "--log", "-"};
    for (const Probe& p : probes) {
        options.insert(options.end(),
                       {"--screenshot", std::to_string(p.frame) + ":" + shots.path() + "/" +
                                            std::to_string(p.frame) + ".png"});
    }
    RunResult r = test::runGame(game, options, input);
    EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
    for (const Probe& p : probes) {
        CSurface shot;
        if (test::readPng(shots.path() + "/" + std::to_string(p.frame) + ".png", shot)) {
            ADD_FAILURE() << what << ": no screenshot at frame " << p.frame;
            continue;
        }
        const std::uint32_t rgb = static_cast<std::uint32_t>(shot.pixel(p.x, p.y)) & 0xFFFFFFu;
        EXPECT_TRUE(near(rgb, p.rgb, 12))
            << what << ": frame " << p.frame << " at " << p.x << "," << p.y << " shows " << std::hex
            << rgb << ", expected " << p.rgb;
    }
    return r;
}

TEST(FullWindowVideo, PlaysLetterboxedOverTheGameOnTheFrameClockAndTheScenarioGoesOnAfterIt) {
    // The same movie in three containers and codecs FFmpeg reads from a file.
    const struct {
        const char* name;
        const char* container;
        const char* codec;
    } kinds[] = {{"op.avi", "avi", "mpeg4"},
                 {"op.mkv", "matroska", "mpeg4"},
                 {"movie/op.mpg", "mpeg", "mpeg1video"}};
    for (const auto& kind : kinds) {
        TempDir game;
        game.write("system.ini", kSystemIni);
        MovieSpec spec = redThenBlue();
        spec.container = kind.container;
        spec.videoCodec = kind.codec;
        if (std::string(kind.container) == "mpeg") spec.audio = false;
        writeMovie(game, kind.name, spec);
        game.write("main.iet", kGameScreen + "[video file=\"" + kind.name + "\" mode=\"1\"]" +
                                   "[var name=\"t.after\" data=\"1\"]" +
                                   "[lyc id=\"bg\" width=\"64\" height=\"48\" color=\"0000FF\"]"
                                   "[flip][stop]\n");
        const RunResult r = runAndProbe(game, 70,
                                        {
                                            // Red at 150 ms, letterboxed: black bars above and
                                            // below the 64 x 32 picture.
                                            {10, 32, 24, kRed},
                                            {10, 32, 2, kBlack},
                                            {10, 32, 45, kBlack},
                                            // Blue at 567 ms.
                                            {35, 32, 24, kBlue},
                                            {35, 5, 9, kBlue},
                                            // The movie is over: the game screen, changed by
                                            // the tags after the movie.
                                            {70, 32, 2, kBlue},
                                        },
                                        "", kind.name);
        EXPECT_TRUE(has(r.out, "\nt.after=1\n")) << kind.name;
        EXPECT_THAT(r.err, Not(HasSubstr(kCannotPlay))) << kind.name;
        // Still playing at frame 45 (733 ms): the scenario waits.
        const RunResult early = test::runGame(game, {"--frames", "45"});
        EXPECT_FALSE(has(early.out, "t.after=")) << kind.name;
    }
}

TEST(FullWindowVideo, SkipModesDecideWhichActionEndsTheMovie) {
    struct Case {
        const char* what;
        std::string skip;
        std::string input;
        bool skipped;
    };
    // Clicks at frame 10 (tick 151); the movie runs to frame 49.
    const Case cases[] = {
        {"the decide action skips by default", "", "10 click 5 5\n", true},
        {"Enter is the decide action too", "skip=\"1\"", "10 key 13 down\n11 key 13 up\n", true},
        {"skip 1 ignores action 1", "skip=\"1\"", "10 click 5 5 right\n", false},
        {"skip 0 refuses the decide action", "skip=\"0\"", "10 click 5 5\n", false},
        {"skip 0 refuses action 1", "skip=\"0\"", "10 click 5 5 right\n", false},
        {"skip 2 ignores the decide action", "skip=\"2\"", "10 click 5 5\n", false},
        {"skip 2 takes action 1", "skip=\"2\"", "10 click 5 5 right\n", true},
        {"skip 2 takes Escape", "skip=\"2\"", "10 key 27 down\n11 key 27 up\n", true},
    };
    for (const Case& c : cases) {
        TempDir game;
        game.write("system.ini", kSystemIni);
        writeMovie(game, "op.avi", redThenBlue());
        game.write("main.iet", kGameScreen + "[video file=\"op.avi\" " + c.skip + "]" + kAfter);
        const std::uint32_t atFrame14 = c.skipped ? kGreen : kRed;
        const RunResult r = runAndProbe(game, 20, {{14, 32, 24, atFrame14}}, c.input, c.what);
        if (c.skipped) {
            EXPECT_TRUE(has(r.out, "\nt.after=1\n")) << c.what;
            EXPECT_TRUE(has(r.out, "\ns.clickskip=1\n")) << c.what;
        } else {
            EXPECT_FALSE(has(r.out, "t.after=")) << c.what;
            EXPECT_FALSE(has(r.out, "s.clickskip=1")) << c.what;
        }
    }
}

TEST(FullWindowVideo, ControlSkipEndsASkippableMovie) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    writeMovie(game, "op.avi", redThenBlue());
    game.write("main.iet", kGameScreen + "[video file=\"op.avi\"]" + kAfter);
    // Ctrl (17) held from frame 5.
    const RunResult r = runAndProbe(game, 20, {{14, 32, 24, kGreen}}, "5 key 17 down\n");
    EXPECT_TRUE(has(r.out, "\nt.after=1\n"));
    EXPECT_TRUE(has(r.out, "\ns.clickskip=1\n"));
}

// The left channel of a 16-bit stereo recording.
std::vector<std::int16_t> leftChannel(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> left;
    for (std::size_t at = 44; at + 4 <= bytes.size(); at += 4) {
        std::int16_t v;
        std::memcpy(&v, bytes.data() + at, 2);
        left.push_back(v);
    }
    return left;
}

TEST(FullWindowVideo, TheMovieSoundIsMixedAtTheVideoVolume) {
    struct Case {
        const char* videovol;
        std::int16_t heard;
    };
    // 20·log10(v / 1000) dB: 500 is -6.02 dB, a gain of 0.5.
    const Case cases[] = {{"1000", 8000}, {"2000", 8000}, {"500", 4000}, {"0", 0}, {"-5", 0}};
    for (const Case& c : cases) {
        TempDir game, out;
        game.write("system.ini", kSystemIni);
        writeMovie(game, "op.avi", redThenBlue());
        game.write("main.iet", std::string("[var name=\"s.videovol\" data=\"") + c.videovol +
                                   "\"][video file=\"op.avi\"]" + kAfter);
        const RunResult r = test::runGame(
            game, {"--frames", "70", "--log", "-", "--audio-out", out.path() + "/out.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has(r.out, "\nt.after=1\n")) << c.videovol;
        const std::vector<std::int16_t> left = leftChannel(out.path() + "/out.wav");
        std::size_t heard = 0, other = 0;
        for (std::int16_t v : left) {
            if (v == 0) continue;
            if (std::abs(v - c.heard) <= 2)
                ++heard;
            else
                ++other;
        }
        EXPECT_EQ(other, 0u) << c.videovol;
        // The whole 0.8 s of sound, once.
        if (c.heard != 0) {
            EXPECT_EQ(heard, 35280u) << c.videovol;
        } else {
            EXPECT_EQ(heard, 0u) << c.videovol;
        }
    }
}

TEST(FullWindowVideo, AMovieWithoutPictureOrWithoutSoundPlaysWhatItHas) {
    // Sound only: the game screen stays visible while the sound plays and the scenario waits
    // for its end.
    {
        TempDir game, out;
        game.write("system.ini", kSystemIni);
        MovieSpec spec;
        spec.container = "wav";
        spec.videoCodec = "";
        spec.audioSeconds = 0.5;
        writeMovie(game, "voice.wav", spec);
        game.write("main.iet", kGameScreen + "[video file=\"voice.wav\"]" + kAfter);
        RunResult r = runAndProbe(game, 25, {{10, 32, 24, kGreen}});
        EXPECT_FALSE(has(r.out, "t.after="));
        r = test::runGame(game, {"--frames", "45", "--audio-out", out.path() + "/out.wav"});
        EXPECT_TRUE(has(r.out, "\nt.after=1\n"));
        std::size_t heard = 0;
        for (std::int16_t v : leftChannel(out.path() + "/out.wav"))
            if (v == 8000) ++heard;
        EXPECT_EQ(heard, 22050u);
    }
    // Picture only: it ends when its last picture has had its time.
    {
        TempDir game;
        game.write("system.ini", kSystemIni);
        MovieSpec spec = redThenBlue();
        spec.audio = false;
        writeMovie(game, "silent.avi", spec);
        game.write("main.iet", kGameScreen + "[video file=\"silent.avi\"]" + kAfter);
        RunResult r = runAndProbe(game, 45, {{10, 32, 24, kRed}, {40, 32, 24, kBlue}});
        EXPECT_FALSE(has(r.out, "t.after="));
        r = runAndProbe(game, 55, {{55, 32, 24, kGreen}});
        EXPECT_TRUE(has(r.out, "\nt.after=1\n"));
    }
}

TEST(FullWindowVideo, MoviesThatCannotPlayAreLoggedAndTheScenarioGoesOn) {
    TempDir outside;
    writeMovie(outside, "op.avi", redThenBlue());
    const std::string outsideName = outside.path().substr(outside.path().rfind('/') + 1);

    TempDir game;
    game.write("system.ini", kSystemIni);
    writeMovie(game, "good.avi", redThenBlue());
    std::string whole;
    {
        std::ifstream in(game.path() + "/good.avi", std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The header cut short; the pictures overwritten with noise after a whole header.
    game.write("cut.avi", whole.substr(0, 40));
    std::string noisy = whole;
    for (std::size_t i = 2048; i < noisy.size(); i += 7)
        noisy[i] = static_cast<char>(i * 31);
    game.write("noisy.avi", noisy);
    game.write("text.avi", "this is not a movie at all");
    // A link inside the folder to the movie outside it.
    ASSERT_EQ(::symlink((outside.path() + "/op.avi").c_str(), (game.path() + "/link.avi").c_str()),
              0);
    // A list that makes the demuxer open another file: a movie is one file.
    game.write("list.ffconcat", "ffconcat version 1.0\nfile good.avi\n");

    const struct {
        std::string file;
        const char* detail;  // nullptr: may play or fail, it must not crash or hang
    } cases[] = {
        {"missing.avi", "was not found"},
        {"cut.avi", "could not be played"},
        {"text.avi", "could not be played"},
        {"noisy.avi", nullptr},
        {"../" + outsideName + "/op.avi", "is outside the game folder"},
        {outside.path() + "/op.avi", "is outside the game folder"},
        {"link.avi", "is outside the game folder"},
        {"list.ffconcat", "could not be played"},
        {"", "was not found"},
    };
    for (const auto& c : cases) {
        game.write("main.iet", kGameScreen + "[video file=\"" + c.file + "\"]" + kAfter);
        const RunResult r = runAndProbe(game, 80, {{80, 32, 24, kGreen}}, "", c.file);
        EXPECT_TRUE(has(r.out, "\nt.after=1\n")) << c.file;
        if (c.detail != nullptr) {
            EXPECT_THAT(r.err, HasSubstr("[video file=\"" + c.file + "\"] " + kCannotPlay))
                << c.file;
            EXPECT_THAT(r.err, HasSubstr(c.detail)) << c.file;
        }
    }
    // Not refused for being outside: a name that climbs out and back in.
    game.write("main.iet", kGameScreen + "[video file=\"../" +
                               game.path().substr(game.path().rfind('/') + 1) + "/good.avi\"]" +
                               kAfter);
    const RunResult r = runAndProbe(game, 10, {{10, 32, 24, kRed}});
    EXPECT_THAT(r.err, Not(HasSubstr(kCannotPlay)));
}

}  // namespace
}  // namespace velmira
