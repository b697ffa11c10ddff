#include "sound/streaming_player.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/headless/virtual_clock.h"
#include "sound/audio_mixer.h"
#include "sound/fake_sound.h"
#include "sound/mixer_listener.h"

namespace velmira {
namespace {

using test::CFakeSound;
using test::CListener;
using test::pcm16;
using test::ramp;

// Mono 16-bit at 8000 Hz, mixed at the same rate so that the samples come out unchanged; a
// 10 ms half is 80 frames.
constexpr std::int32_t kRate = 8000;
constexpr std::int32_t kHalfMs = 10;
constexpr std::int32_t kHalfFrames = 80;

std::vector<std::int32_t> values(const std::vector<std::int16_t>& v) {
    return std::vector<std::int32_t>(v.begin(), v.end());
}

class StreamingPlayerTest : public ::testing::Test {
protected:
    std::shared_ptr<CFakeSound> sound(std::int32_t mainFrames, std::int32_t loopFrames = 0) {
        return std::make_shared<CFakeSound>(
            kRate, 16, 1, pcm16(ramp(1, mainFrames)),
            loopFrames ? pcm16(ramp(1001, loopFrames)) : std::vector<std::uint8_t>{});
    }
    // `steps` times: the device plays `chunk` frames, then a frame's update.
    void run(int steps, std::int32_t chunk = 20) {
        for (int i = 0; i < steps; ++i) {
            ear.listen(chunk);
            player.update();
        }
    }

    std::shared_ptr<CAudioMixer> mixer = std::make_shared<CAudioMixer>(kRate);
    CListener ear{*mixer};
    CSoundPlayer player{mixer};
    int finished = 0;
};

TEST_F(StreamingPlayerTest, OnceOnlyShorterThanAHalfEndsWhenThePlayPositionHasLeftIt) {
    ASSERT_FALSE(player.open(sound(50), kHalfMs));
    EXPECT_EQ(player.halfBytes(), kHalfFrames * 2u);
    player.setFinishHandler([this] { ++finished; });
    ASSERT_FALSE(player.play(false));
    EXPECT_EQ(player.status(), 1);
    std::size_t heardAtEnd = 0;
    for (int i = 0; i < 20 && player.status() != 0; ++i) {
        ASSERT_EQ(finished, 0);
        run(1);
        heardAtEnd = ear.left.size();
    }
    // The first half holds the sound and its silent padding; the player ends in the frame in
    // which the device has played past it, not before.
    EXPECT_EQ(heardAtEnd, static_cast<std::size_t>(kHalfFrames));
    EXPECT_EQ(player.status(), 0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(player.playStartTick(), 0u);
    EXPECT_FALSE(player.isAlive());
    run(20);
    EXPECT_EQ(ear.sounding(), values(ramp(1, 50)));
    EXPECT_EQ(finished, 1);
}

TEST_F(StreamingPlayerTest, OnceOnlyLongerThanTheBufferIsHeardWholeAndEnds) {
    ASSERT_FALSE(player.open(sound(300), kHalfMs));
    player.setFinishHandler([this] { ++finished; });
    ASSERT_FALSE(player.play(false));
    run(60);
    EXPECT_EQ(player.status(), 0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(ear.sounding(), values(ramp(1, 300)));
}

TEST_F(StreamingPlayerTest, WholeBufferOnceOnlyEndsAtItsLastFrame) {
    ASSERT_FALSE(player.open(sound(50), CSoundPlayer::kWholeSound));
    EXPECT_TRUE(player.holdsWholeSound());
    EXPECT_EQ(player.halfBytes(), 100u);
    player.setFinishHandler([this] { ++finished; });
    ASSERT_FALSE(player.play(false));
    run(2);
    EXPECT_EQ(player.status(), 1);
    run(1);
    EXPECT_EQ(player.status(), 0);
    EXPECT_EQ(finished, 1);
    run(5);
    EXPECT_EQ(ear.sounding(), values(ramp(1, 50)));
}

// Looping: what is heard, frame by frame, for a main part of 30 frames and an optional loop
// part of 25, streamed through 80-frame halves and placed whole in the buffer.
struct LoopCase {
    const char* name;
    std::int32_t bufferMilliseconds;
    std::int32_t loopFrames;
};

class StreamingPlayerLoopTest : public StreamingPlayerTest,
                                public ::testing::WithParamInterface<LoopCase> {};

TEST_P(StreamingPlayerLoopTest, RepeatsTheLoopPartOnlyAndReplayHearsTheIntro) {
    const LoopCase& c = GetParam();
    const auto source = sound(30, c.loopFrames);
    ASSERT_FALSE(player.open(source, c.bufferMilliseconds));
    ASSERT_FALSE(player.play(true));
    EXPECT_EQ(player.status(), 2);
    run(40);
    auto expected = [&](std::size_t i) {
        if (c.loopFrames == 0) return static_cast<std::int32_t>(1 + i % 30);
        return static_cast<std::int32_t>(i < 30 ? i + 1 : 1001 + (i - 30) % c.loopFrames);
    };
    ASSERT_EQ(ear.left.size(), 800u);
    for (std::size_t i = 0; i < ear.left.size(); ++i)
        ASSERT_EQ(ear.left[i], expected(i)) << "frame " << i;
    EXPECT_EQ(ear.left, ear.right);
    EXPECT_EQ(player.status(), 2);
    EXPECT_EQ(source->restarts, 1);

    // Played again from the start: the intro is heard again.
    player.stop();
    EXPECT_EQ(player.status(), 0);
    ear.left.clear();
    ASSERT_FALSE(player.play(true));
    EXPECT_EQ(source->restarts, 2);
    run(3);
    for (std::size_t i = 0; i < ear.left.size(); ++i)
        ASSERT_EQ(ear.left[i], expected(i)) << "frame " << i << " after the replay";
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, StreamingPlayerLoopTest,
    ::testing::Values(LoopCase{"StreamedIntroAndLoop", kHalfMs, 25},
                      LoopCase{"StreamedWithoutLoopPart", kHalfMs, 0},
                      LoopCase{"WholeIntroAndLoop", CSoundPlayer::kWholeSound, 25},
                      LoopCase{"WholeWithoutLoopPart", CSoundPlayer::kWholeSound, 0}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

TEST_F(StreamingPlayerTest, PlayWhilePlayingChangesNothing) {
    const auto source = sound(300);
    ASSERT_FALSE(player.open(source, kHalfMs));
    ASSERT_FALSE(player.play(false));
    run(2);
    EXPECT_FALSE(player.play(true));
    EXPECT_EQ(player.status(), 1);
    EXPECT_EQ(source->restarts, 1);
    run(2);
    EXPECT_EQ(ear.sounding(), values(ramp(1, 80)));
}

TEST_F(StreamingPlayerTest, StartTickAndLiveness) {
    CVirtualClock clock;
    clock.set(1234);
    setClock(&clock);
    EXPECT_FALSE(player.isAlive());
    EXPECT_TRUE(player.play(true)) << "not open";
    ASSERT_FALSE(player.open(sound(30), kHalfMs));
    EXPECT_FALSE(player.isAlive());
    EXPECT_EQ(player.playStartTick(), 0u);
    ASSERT_FALSE(player.play(true));
    EXPECT_EQ(player.playStartTick(), 1234u);
    EXPECT_TRUE(player.isAlive());
    player.stop();
    EXPECT_EQ(player.playStartTick(), 0u);
    EXPECT_FALSE(player.isAlive());
    ASSERT_FALSE(player.play(false));
    player.close();
    EXPECT_FALSE(player.isAlive());
    EXPECT_EQ(player.status(), 0);
    setClock(nullptr);
}

// A decoding error stops the sound for good: the player closes, nothing already in the buffer
// is heard again, and a once-only sound reports its end.
struct ErrorCase {
    const char* name;
    bool loop;
    std::int32_t mainFrames;
};

class StreamingPlayerErrorTest : public StreamingPlayerTest,
                                 public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(StreamingPlayerErrorTest, DecodingErrorStopsAndCloses) {
    const ErrorCase& c = GetParam();
    const auto source = sound(c.mainFrames);
    // The error comes after 100 frames, in the first refill of the second half.
    source->failAfter(100 * 2);
    ASSERT_FALSE(player.open(source, kHalfMs));
    player.setFinishHandler([this] { ++finished; });
    ASSERT_FALSE(player.play(c.loop));
    run(1);
    EXPECT_EQ(player.status(), 0);
    EXPECT_FALSE(player.isAlive());
    EXPECT_EQ(finished, c.loop ? 0 : 1);
    EXPECT_TRUE(player.play(c.loop)) << "closed";
    run(50);
    // Heard: the 20 frames played before the error, then silence for good.
    EXPECT_EQ(ear.sounding(), values(ramp(1, 20)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, StreamingPlayerErrorTest,
                         ::testing::Values(ErrorCase{"Looping", true, 30},
                                           ErrorCase{"Once", false, 300}),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(StreamingPlayerTest, DecodingErrorOrNothingAtPlayFails) {
    auto broken = sound(30);
    broken->failAfter(0);
    ASSERT_FALSE(player.open(broken, kHalfMs));
    EXPECT_TRUE(player.play(false));
    EXPECT_EQ(player.status(), 0);
    ASSERT_FALSE(player.open(broken, CSoundPlayer::kWholeSound));
    EXPECT_TRUE(player.play(true));
    auto empty = std::make_shared<CFakeSound>(kRate, 16, 1, std::vector<std::uint8_t>{});
    empty->reportSizes(160, 0);
    ASSERT_FALSE(player.open(empty, kHalfMs));
    EXPECT_TRUE(player.play(true));
    EXPECT_TRUE(player.play(false));
    EXPECT_EQ(player.status(), 0);
}

// When the frame thread stalls and the next half is not refilled in time, the device hears
// silence until it is, never the half it played before.
struct UnderrunCase {
    const char* name;
    std::int32_t outputRate;
    bool loop;
};

class StreamingPlayerUnderrunTest : public ::testing::TestWithParam<UnderrunCase> {};

TEST_P(StreamingPlayerUnderrunTest, StaleAudioIsNeverReplayed) {
    const UnderrunCase& c = GetParam();
    auto mixer = std::make_shared<CAudioMixer>(c.outputRate);
    CListener ear(*mixer);
    CSoundPlayer player(mixer);
    // Rising samples, longer than the four halves heard.
    ASSERT_FALSE(
        player.open(std::make_shared<CFakeSound>(kRate, 16, 1, pcm16(ramp(100, 400))), kHalfMs));
    ASSERT_FALSE(player.play(c.loop));
    // Each stall lasts three halves of the sound in device frames.
    const std::int32_t stall = 3 * kHalfFrames * c.outputRate / kRate;
    ear.listen(stall);  // the first half, then a wait for the second
    for (int i = 0; i < 3; ++i) {
        // One half refilled, heard, then a wait: the other half holds what was heard already.
        player.update();
        ear.listen(stall);
    }

    const std::vector<std::int32_t> heard = ear.sounding();
    ASSERT_FALSE(heard.empty());
    for (std::size_t i = 1; i < heard.size(); ++i)
        ASSERT_GE(heard[i], heard[i - 1]) << "sample " << i << " goes back: stale audio";
    EXPECT_EQ(heard.front(), 100);
    EXPECT_EQ(heard.back(), 419);
    if (c.outputRate == kRate) {
        EXPECT_EQ(heard, values(ramp(100, 320)));
    }
    // Each stall is heard as silence after the half that was ready.
    const std::size_t halfOut = static_cast<std::size_t>(kHalfFrames * c.outputRate / kRate);
    for (std::size_t s = 0; s < 4; ++s) {
        EXPECT_NE(ear.left[s * stall + 1], 0);
        EXPECT_EQ(ear.left[s * stall + halfOut + 2], 0);
        EXPECT_EQ(ear.left[(s + 1) * stall - 1], 0);
    }
    EXPECT_EQ(player.status(), c.loop ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Rates, StreamingPlayerUnderrunTest,
                         ::testing::Values(UnderrunCase{"SameRateOnce", kRate, false},
                                           UnderrunCase{"SameRateLooping", kRate, true},
                                           UnderrunCase{"ResampledOnce", 44100, false},
                                           UnderrunCase{"ResampledLooping", 44100, true}),
                         [](const ::testing::TestParamInfo<UnderrunCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(StreamingPlayerTest, VolumeAndPanReachTheMix) {
    ASSERT_FALSE(player.open(
        std::make_shared<CFakeSound>(kRate, 16, 1, pcm16(std::vector<std::int16_t>(400, 10000))),
        kHalfMs));
    player.setVolume(500);
    player.setPan(500);
    EXPECT_EQ(player.volume(), 500);
    EXPECT_EQ(player.pan(), 500);
    EXPECT_EQ(player.bufferVolume(), -602);
    EXPECT_EQ(player.bufferPan(), 602);
    ASSERT_FALSE(player.play(false));
    run(1);
    // -6.02 dB on both sides, and another -6.02 dB on the left.
    EXPECT_NEAR(ear.left[5], 2500, 1);
    EXPECT_NEAR(ear.right[5], 5000, 1);
    player.setPan(-500);
    EXPECT_EQ(player.bufferPan(), -602);
    run(1);
    EXPECT_NEAR(ear.left.back(), 5000, 1);
    EXPECT_NEAR(ear.right.back(), 2500, 1);
    // Levels set before open apply to the buffer made by open.
    CSoundPlayer other(mixer);
    other.setVolume(0);
    ASSERT_FALSE(other.open(sound(10), kHalfMs));
    EXPECT_EQ(other.bufferVolume(), -10000);
}

TEST(SoundPlayerHalfSize, WholeFramesWithoutOverflow) {
    struct Case {
        std::uint32_t bytesPerSecond;
        std::int32_t blockAlign;
        std::int32_t milliseconds;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {176400, 4, 0, 352800},                  // below 1: two seconds
        {176400, 4, -5, 352800},                 //
        {176400, 4, 1000, 176400},               //
        {176400, 4, 333, 58740},                 // 58741.2 bytes: down to whole frames
        {88200, 2, 333, 29370},                  //
        {11025, 1, 1, 11},                       //
        {400, 4, 1, 4},                          // less than a frame: one frame
        {800000, 4, 2147483647, 1717986917600},  // beyond 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSoundPlayer::halfSize(c.bytesPerSecond, c.blockAlign, c.milliseconds),
                  c.expected)
            << c.bytesPerSecond << " B/s, " << c.milliseconds << " ms";
}

TEST_F(StreamingPlayerTest, OpenRefusesWhatNoBufferCanHold) {
    auto make = [](std::int32_t rate, std::int32_t bits, std::int32_t channels) {
        return std::make_shared<CFakeSound>(rate, bits, channels, std::vector<std::uint8_t>(64));
    };
    EXPECT_TRUE(player.open(nullptr, 0));
    EXPECT_TRUE(player.open(make(44100, 24, 2), 0));
    EXPECT_TRUE(player.open(make(44100, 16, 4), 0));
    EXPECT_TRUE(player.open(make(0, 16, 2), 0));
    EXPECT_TRUE(player.open(make(50, 16, 2), 0));
    EXPECT_TRUE(player.open(make(400000, 16, 2), 0));
    // A half of 2^31 - 1 ms, or a whole sound of more than 256 MiB.
    EXPECT_TRUE(player.open(make(44100, 16, 2), 2147483647));
    auto huge = make(44100, 16, 2);
    huge->reportSizes(0xF0000000u, 0x20000000u);
    EXPECT_TRUE(player.open(huge, CSoundPlayer::kWholeSound));
    auto empty = make(44100, 16, 2);
    empty->reportSizes(3, 0);
    EXPECT_TRUE(player.open(empty, CSoundPlayer::kWholeSound));
    EXPECT_FALSE(player.isAlive());
    // Odd sizes come out in whole frames.
    ASSERT_FALSE(player.open(make(44100, 16, 2), 333));
    EXPECT_EQ(player.halfBytes(), 58740u);
    ASSERT_FALSE(player.open(make(100, 8, 1), 1));
    EXPECT_EQ(player.halfBytes(), 1u);
}

TEST(SoundPlayerSilence, EndlessZeros) {
    CSoundPlayer::CSilence silence;
    EXPECT_FALSE(silence.open(nullptr));
    EXPECT_EQ(silence.sampleRate(), 44100);
    EXPECT_EQ(silence.bitsPerSample(), 16);
    EXPECT_EQ(silence.channels(), 2);
    EXPECT_EQ(silence.size(), 176400u);
    EXPECT_EQ(silence.loopSize(), 0u);
    std::vector<std::uint8_t> bytes(1000, 0xAB);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(silence.read(bytes.data(), 1000), 1000);
        EXPECT_EQ(bytes, std::vector<std::uint8_t>(1000, 0));
    }
    EXPECT_EQ(silence.read(bytes.data(), 0), 0);
}

}  // namespace
}  // namespace velmira
