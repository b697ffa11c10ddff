// Sounds as a player hears them: small games run by the headless runner with --audio-out, the
// recording read back sample by sample, and the sound state read through --dump-vars and the
// log. The sounds are constant levels, so every stretch of the recording says which file (and
// which part of it) was playing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "run_velmira.h"
#include "support/sound_fixtures.h"

namespace velmira {
namespace {

using test::RunResult;
using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kSystemIni = "[WINDOWS]\nCHARSET=UTF-8\nWIDTH=200\nHEIGHT=120\n";

// A mono 44100 Hz WAVE file holding `seconds` of the constant level `level`.
std::string levelWave(double seconds, std::int16_t level) {
    const auto frames = static_cast<std::uint32_t>(seconds * 44100);
    std::string pcm;
    for (std::uint32_t i = 0; i < frames; ++i) {
        pcm.push_back(static_cast<char>(level & 0xFF));
        pcm.push_back(static_cast<char>((level >> 8) & 0xFF));
    }
    test::WaveFormat format;
    format.sampleRate = 44100;
    return test::waveFile(format, pcm);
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

// The recording as (level, frames) stretches, in order.
std::vector<std::pair<std::int16_t, std::size_t>> stretches(const std::vector<std::int16_t>& s) {
    std::vector<std::pair<std::int16_t, std::size_t>> out;
    for (std::int16_t v : s) {
        if (out.empty() || out.back().first != v)
            out.emplace_back(v, 1);
        else
            ++out.back().second;
    }
    return out;
}

// The levels heard, silence left out, each stretch once.
std::vector<std::int16_t> levelsHeard(const std::vector<std::int16_t>& s) {
    std::vector<std::int16_t> out;
    for (const auto& [level, frames] : stretches(s))
        if (level != 0) out.push_back(level);
    return out;
}

RunResult runRecorded(const TempDir& game, int frames, const std::string& recording) {
    return test::runGame(
        game, {"--frames", std::to_string(frames), "--log", "-", "--audio-out", recording});
}

TEST(Sound, MusicPlaysItsIntroOnceThenLoopsTheLoopPartAndAReplayHearsTheIntroAgain) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write("bgm/theme_a.wav", levelWave(0.25, 1000));
    game.write("bgm/theme_b.wav", levelWave(0.2, 2000));
    // Streaming halves of 100 ms, and the whole sound in one buffer: the same sound.
    for (const char* buffer : {"100", "-1"}) {
        game.write("main.iet", std::string("[splay file=\"bgm/theme_a.wav\" buffer=\"") + buffer +
                                   "\"][wait time=\"900\"][sstop]"
                                   "[splay file=\"bgm/theme_a.wav\"][stop]\n");
        TempDir out;
        const RunResult r = runRecorded(game, 90, out.path() + "/out.wav");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::int16_t> left = leftChannel(out.path() + "/out.wav");
        // 90 frames at 60 per second: 1.48 s of sound.
        ASSERT_GT(left.size(), 60000u) << buffer;
        // Intro, the loop part over and over (each pass a stretch of its own is not visible in
        // a constant level: the loop is one stretch), then the intro again after the replay.
        EXPECT_EQ(levelsHeard(left), (std::vector<std::int16_t>{1000, 2000, 1000, 2000})) << buffer;
        const auto parts = stretches(left);
        // The intro is heard whole, once per play: 0.25 s.
        for (const auto& [level, frames] : parts) {
            if (level == 1000) {
                EXPECT_EQ(frames, 11025u) << buffer;
            }
        }
        // The loop part plays without gaps from the intro's end to the stop (0.9 s after the
        // start, give or take a frame): no silence inside the music.
        std::size_t loop = 0;
        for (const auto& [level, frames] : parts)
            if (level == 2000 && loop == 0) loop = frames;
        EXPECT_GT(loop, static_cast<std::size_t>(0.6 * 44100)) << buffer;
    }
}

TEST(Sound, ChannelGainSilencesASoundPlayedOnceAndWaitSeEndsWithTheSound) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write("se/beep.wav", levelWave(0.5, 3000));
    // The player turns the channel down 200 ms into the beep; the script waits for its end.
    game.write("main.iet",
               "[seplay id=\"1\" file=\"se/beep.wav\" buffer=\"100\"][wait time=\"200\"]"
               "[var name=\"s.segain.1\" data=\"0\"][wait se=\"1\"][var name=\"t.after\" "
               "data=\"1\"][stop]\n");
    TempDir out;
    const RunResult r = runRecorded(game, 60, out.path() + "/out.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\nt.after=1\n"));
    const auto parts = stretches(leftChannel(out.path() + "/out.wav"));
    std::size_t beep = 0;
    for (const auto& [level, frames] : parts)
        if (level == 3000) beep += frames;
    // Heard for 200 ms (the wait, give or take a frame), then silent though still playing.
    EXPECT_GT(beep, static_cast<std::size_t>(0.17 * 44100));
    EXPECT_LT(beep, static_cast<std::size_t>(0.24 * 44100));
    // Half a second in, the beep has not ended, so neither has the wait.
    const RunResult early = test::runGame(game, {"--frames", "30"});
    ASSERT_EQ(early.status, 0) << early.err;
    EXPECT_THAT(early.out, Not(HasSubstr("t.after=")));
}

TEST(Sound, TheSoundQueryReportsMusicAndChannelsAndBadFilesAreLoggedAndSkipped) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write("bgm/m.ogg", test::oggVorbisFile(22050, 2, 22050));
    game.write("se/a.ogg", test::oggVorbisFile(22050));
    game.write("se/b.wav", levelWave(1.0, 500));
    std::string damaged = test::oggVorbisFile(22050);
    damaged.resize(damaged.size() / 3);
    game.write("se/damaged.ogg", damaged);
    game.write("se/text.wav", "not a sound at all");
    game.write("main.iet",
               "[splay file=\"bgm/m.ogg\"][sfade gain=\"400\"][span pan=\"-300\"]"
               "[seplay id=\"b\" file=\"se/b.wav\" loop=\"1\"]"
               "[seplay id=\"a\" file=\"se/a.ogg\"]\n"
               "[seplay id=\"c\" file=\"se/text.wav\"][seplay id=\"d\" file=\"se/missing.ogg\"]\n"
               "[seplay id=\"e\" file=\"se/damaged.ogg\"]\n"
               "[var name=\"t.s\" system=\"get_sound_info\"]"
               "[var name=\"t.none\" system=\"get_sound_info\" id=\"none\"]"
               "[var name=\"t.after\" data=\"1\"][stop]\n");
    const RunResult r = test::runGame(game, {"--frames", "10", "--log", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {"\nt.s.playing=2\n", "\nt.s.gain=400\n", "\nt.s.pan=-300\n",
                             "\nt.s.0.id=a\n", "\nt.s.0.playing=1\n", "\nt.s.1.id=b\n",
                             "\nt.s.1.playing=2\n", "\nt.none.playing=0\n", "\nt.after=1\n"})
        EXPECT_THAT(r.out, HasSubstr(line));
    // The text file and the missing file are refused by name; the damaged Ogg Vorbis file
    // opens (its header is whole) and stops at the damage, or is refused: never a crash.
    EXPECT_THAT(r.err, HasSubstr("[seplay file=\"se/text.wav\" id=\"c\"] 指定されたファイルは見つ"
                                 "からないか、非対応形式です。"));
    EXPECT_THAT(r.err, HasSubstr("[seplay file=\"se/missing.ogg\" id=\"d\"] 指定されたファイル"
                                 "は見つからないか、非対応形式です。"));
}

TEST(Sound, AVoiceLineInTheBacklogPlaysItsVoiceAgainWhenClicked) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write("voice/v.wav", levelWave(0.3, 4000));
    const std::string box = "left=\"10\" top=\"10\" width=\"180\" height=\"100\" size=\"32\"";
    game.write("main.iet", "[chgmsg id=\"backlog\"][font " + box +
                               "][/chgmsg]\n"
                               "[chgmsg id=\"message0\"][font " +
                               box +
                               "]\n"
                               "[backlog messagelayer=\"backlog\"]\n"
                               "[voice id=\"v\" file=\"voice/v.wav\"]■■[/voice]@[rp]\n■@\n");
    // The first page's click at frame 30 (the voice has ended), the backlog at frame 40, a
    // click on the voice line at frame 50.
    TempDir out;
    const RunResult r = test::runGame(
        game, {"--frames", "90", "--log", "-", "--audio-out", out.path() + "/out.wav"},
        "30 click 100 100\n40 key 38 down\n41 key 38 up\n50 click 30 34\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::int16_t> left = leftChannel(out.path() + "/out.wav");
    EXPECT_EQ(levelsHeard(left), (std::vector<std::int16_t>{4000, 4000}));
    // The replay starts with the click (frame 50: 0.82 s in, give or take a frame).
    const auto parts = stretches(left);
    std::size_t start = 0, at = 0;
    int heard = 0;
    for (const auto& [level, frames] : parts) {
        if (level == 4000 && ++heard == 2) start = at;
        at += frames;
    }
    EXPECT_NEAR(static_cast<double>(start) / 44100, 49 / 60.0, 0.05);
}

}  // namespace
}  // namespace velmira
