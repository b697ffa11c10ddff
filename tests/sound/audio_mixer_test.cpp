/*
 * Checks CAudioMixer output read through a CListener. It covers conversion to signed 16-bit
 * stereo, volume and pan gains, saturating sums, linear rate conversion, looping, and streamed
 * voices played region by region. Each test configures a CAudioVoice, copies samples into its
 * regions and marks them filled. It then attaches the voice, starts it and reads frames. configure
 * reports failure by returning true.
 */
#include "sound/audio_mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "sound/fake_sound.h"
#include "sound/mixer_listener.h"

namespace velmira {
namespace {

using test::CListener;
using test::pcm16;

// The output rate of every mixer here; source rates in the tests are given relative to it.
constexpr std::int32_t kRate = 8000;

// A whole voice holding `bytes`, attached to `mixer` and ready to start.
std::unique_ptr<CAudioVoice> wholeVoice(CAudioMixer& mixer, std::int32_t rate, std::int32_t bits,
                                        std::int32_t channels,
                                        const std::vector<std::uint8_t>& bytes) {
    // One region holding all bytes, not streamed. A false return means the format was accepted.
    auto voice = std::make_unique<CAudioVoice>();
    EXPECT_FALSE(
        voice->configure(rate, bits, channels, static_cast<std::uint32_t>(bytes.size()), 1, false));
    std::memcpy(voice->region(0), bytes.data(), bytes.size());
    voice->markFilled(0);
    mixer.attach(*voice);
    return voice;
}

struct FormatCase {
    const char* name;
    std::int32_t bits;
    std::int32_t channels;
    std::vector<std::uint8_t> bytes;
    std::vector<std::int32_t> left;
    std::vector<std::int32_t> right;
};

class AudioMixerFormatTest : public ::testing::TestWithParam<FormatCase> {};

// Eight-bit samples are unsigned: (value - 128) * 256, so 0xFF gives 127 * 256 = 32512 and 0x00
// gives -32768. Mono samples are copied to both sides.
TEST_P(AudioMixerFormatTest, SamplesComeOutAsSigned16BitStereo) {
    const FormatCase& c = GetParam();
    CAudioMixer mixer(kRate);
    CListener ear(mixer);
    const auto voice = wholeVoice(mixer, kRate, c.bits, c.channels, c.bytes);
    mixer.start(*voice, false, 0);
    ear.listen(static_cast<std::int32_t>(c.left.size()));
    EXPECT_EQ(ear.left, c.left);
    EXPECT_EQ(ear.right, c.right);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AudioMixerFormatTest,
    ::testing::Values(
        FormatCase{
            "Stereo16", 16, 2, pcm16({1000, -2000, 32767, -32768}), {1000, 32767}, {-2000, -32768}},
        FormatCase{"Mono16OnBothSides", 16, 1, pcm16({1234, -1234}), {1234, -1234}, {1234, -1234}},
        FormatCase{
            "Mono8Unsigned", 8, 1, {0x80, 0xFF, 0x00}, {0, 32512, -32768}, {0, 32512, -32768}},
        FormatCase{
            "Stereo8Unsigned", 8, 2, {0x81, 0x7F, 0x00, 0xFF}, {256, -32768}, {-256, 32512}}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// Volume and pan in hundredths of a decibel on a constant 10000: a positive pan attenuates the
// left side, a negative pan the right.
TEST(AudioMixerGain, VolumeAndPanAsLinearGains) {
    struct Case {
        std::int32_t volume, pan, left, right;
    };
    // Gain is 10^(dB/20): -602 halves 10000 to 5000, -2000 gives 1000, and -10000 rounds to 0. A
    // pan of 602 halves the left side only, and volume and pan gains multiply, as {-602, 602}
    // giving 2500 shows.
    const Case cases[] = {
        {0, 0, 10000, 10000},    {-602, 0, 5000, 5000},   {0, 602, 5000, 10000},
        {0, -602, 10000, 5000},  {-602, 602, 2500, 5000}, {-2000, 0, 1000, 1000},
        {-10000, 0, 0, 0},       {0, 10000, 0, 10000},    {0, -10000, 10000, 0},
        {-602, -10000, 5000, 0}, {500, 20000, 0, 10000},  // clamped to 0 and 10000
    };
    for (const Case& c : cases) {
        CAudioMixer mixer(kRate);
        CListener ear(mixer);
        const auto voice = wholeVoice(mixer, kRate, 16, 1, pcm16({10000, 10000}));
        voice->setVolume(c.volume);
        voice->setPan(c.pan);
        mixer.start(*voice, false, 0);
        ear.listen(1);
        // A tolerance of 1 allows for rounding in the gain.
        EXPECT_NEAR(ear.left[0], c.left, 1) << c.volume << " / " << c.pan;
        EXPECT_NEAR(ear.right[0], c.right, 1) << c.volume << " / " << c.pan;
    }
}

// Frame 0: 30000+30000 saturates to 32767 and -30000-30000 to -32768. Frame 1: 20000-20000 = 0 and
// 100+200 = 300. Frame 2 is past both voices and silent.
TEST(AudioMixerSum, SaturatesTo16Bits) {
    CAudioMixer mixer(kRate);
    CListener ear(mixer);
    const auto a = wholeVoice(mixer, kRate, 16, 2, pcm16({30000, -30000, 20000, 100}));
    const auto b = wholeVoice(mixer, kRate, 16, 2, pcm16({30000, -30000, -20000, 200}));
    mixer.start(*a, false, 0);
    mixer.start(*b, false, 0);
    ear.listen(3);
    EXPECT_EQ(ear.left, (std::vector<std::int32_t>{32767, 0, 0}));
    EXPECT_EQ(ear.right, (std::vector<std::int32_t>{-32768, 300, 0}));
}

// The source position advances by sourceRate/kRate per output frame, interpolating between
// neighbours. At half rate this gives 0, 500, 1000 and so on, and at 1.5 times it gives 0, 1500,
// 3000. After the end the voice stops, and the two extra frames are silent.
TEST(AudioMixerRate, LinearInterpolationToTheOutputRate) {
    struct Case {
        std::int32_t sourceRate;
        std::vector<std::int32_t> left;
    };
    const Case cases[] = {
        {kRate / 2, {0, 500, 1000, 1500, 2000, 2500, 3000, 3000}},  // the last frame is held
        {kRate, {0, 1000, 2000, 3000}},
        {kRate * 2, {0, 2000}},
        {kRate * 3 / 2, {0, 1500, 3000}},
    };
    for (const Case& c : cases) {
        CAudioMixer mixer(kRate);
        CListener ear(mixer);
        const auto voice = wholeVoice(mixer, c.sourceRate, 16, 1, pcm16({0, 1000, 2000, 3000}));
        mixer.start(*voice, false, 0);
        ear.listen(static_cast<std::int32_t>(c.left.size()) + 2);
        std::vector<std::int32_t> expected = c.left;
        expected.insert(expected.end(), {0, 0});
        EXPECT_EQ(ear.left, expected) << c.sourceRate << " Hz";
        EXPECT_FALSE(voice->isPlaying());
    }
}

// Loop start 2 at half rate: after 3000 at frame 3, the half step interpolates toward frame 2
// (2500), then 2000, 2500, 3000 again.
TEST(AudioMixerRate, InterpolationAcrossTheLoopPoint) {
    CAudioMixer mixer(kRate);
    CListener ear(mixer);
    const auto voice = wholeVoice(mixer, kRate / 2, 16, 1, pcm16({0, 1000, 2000, 3000}));
    mixer.start(*voice, true, 2);
    ear.listen(12);
    EXPECT_EQ(ear.left, (std::vector<std::int32_t>{0, 500, 1000, 1500, 2000, 2500, 3000, 2500, 2000,
                                                   2500, 3000, 2500}));
}

// Played once, frames 1 to 5 are followed by silence. When looping from 2, output i past the first
// five is 3 + (i - 5) % 3, so 3, 4, 5 repeats.
TEST(AudioMixerWholeVoice, StopsAtItsEndOrLoopsFromTheLoopStart) {
    CAudioMixer mixer(kRate);
    CListener ear(mixer);
    const auto once = wholeVoice(mixer, kRate, 16, 1, pcm16({1, 2, 3, 4, 5}));
    mixer.start(*once, false, 0);
    ear.listen(7);
    EXPECT_EQ(ear.left, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 0, 0}));
    EXPECT_FALSE(once->isPlaying());
    mixer.detach(*once);

    ear.left.clear();
    const auto looped = wholeVoice(mixer, kRate, 16, 1, pcm16({1, 2, 3, 4, 5}));
    mixer.start(*looped, true, 2);
    // Blocks of the mixer are smaller than this: the loop runs across them.
    ear.listen(1000);
    for (std::size_t i = 0; i < ear.left.size(); ++i)
        ASSERT_EQ(ear.left[i], i < 5 ? static_cast<std::int32_t>(i + 1)
                                     : static_cast<std::int32_t>(3 + (i - 5) % 3))
            << i;
    EXPECT_TRUE(looped->isPlaying());
    // After stop, the output is silent at once.
    mixer.stop(*looped);
    ear.left.clear();
    ear.listen(3);
    EXPECT_EQ(ear.left, (std::vector<std::int32_t>{0, 0, 0}));
    mixer.detach(*looped);
}

// A streamed voice with two 8-byte regions of four mono frames each; both start consumed. A region
// plays once per markFilled, then there is silence until the next region is filled. Re-marking
// region 0 replays its old bytes, so the last output is 2.
TEST(AudioMixerStreamedVoice, RegionsArePlayedOncePerFill) {
    CAudioMixer mixer(kRate);
    CListener ear(mixer);
    CAudioVoice voice;
    ASSERT_FALSE(voice.configure(kRate, 16, 1, 8, 2, true));
    EXPECT_TRUE(voice.isConsumed(0));
    EXPECT_TRUE(voice.isConsumed(1));
    const auto first = pcm16({1, 2, 3, 4}), second = pcm16({5, 6, 7, 8});
    std::memcpy(voice.region(0), first.data(), 8);
    voice.markFilled(0);
    mixer.attach(voice);
    mixer.start(voice, false, 0);
    ear.listen(6);
    EXPECT_EQ(ear.left, (std::vector<std::int32_t>{1, 2, 3, 4, 0, 0}));
    EXPECT_TRUE(voice.isConsumed(0));
    // position() counts source frames played: 4 after the first region, not 8 bytes.
    EXPECT_EQ(voice.position(), 4u);
    std::memcpy(voice.region(1), second.data(), 8);
    voice.markFilled(1);
    ear.listen(6);
    EXPECT_EQ(ear.left, (std::vector<std::int32_t>{1, 2, 3, 4, 0, 0, 5, 6, 7, 8, 0, 0}));
    EXPECT_TRUE(voice.isConsumed(1));
    voice.markFilled(0);
    ear.listen(2);
    EXPECT_EQ(ear.left.back(), 2);
    EXPECT_TRUE(voice.isPlaying());
    mixer.detach(voice);
    // Detaching stops the voice.
    EXPECT_FALSE(voice.isPlaying());
}

// Each true return is a refusal: 24-bit samples, 3 channels, rates 99 and 200001, zero bytes, a
// size that is not whole 4-byte frames and an oversized region.
TEST(AudioMixerVoice, ConfigureRefusesBadFormats) {
    CAudioVoice voice;
    EXPECT_TRUE(voice.configure(44100, 24, 2, 64, 2, true));
    EXPECT_TRUE(voice.configure(44100, 16, 3, 64, 2, true));
    EXPECT_TRUE(voice.configure(99, 16, 2, 64, 2, true));
    EXPECT_TRUE(voice.configure(200001, 16, 2, 64, 2, true));
    EXPECT_TRUE(voice.configure(44100, 16, 2, 0, 2, true));
    EXPECT_TRUE(voice.configure(44100, 16, 2, 6, 2, true));           // not whole frames
    EXPECT_TRUE(voice.configure(44100, 16, 2, 0x08000000, 2, true));  // over 256 MiB
    EXPECT_FALSE(voice.configure(44100, 16, 2, 64, 2, true));
    // bufferBytes is region size times region count: 64 * 2 = 128.
    EXPECT_EQ(voice.bufferBytes(), 128u);
}

}  // namespace
}  // namespace velmira
