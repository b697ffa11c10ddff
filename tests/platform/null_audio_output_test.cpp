/*
 * Checks that the null audio output, which plays nothing, still calls the render callback as a
 * device would: each pump renders the frames due for the time the process clock has moved since
 * open. The fixture puts a virtual clock in place of the process clock, so each test decides when
 * time passes.
 */
#include "platform/headless/null_audio_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/headless/virtual_clock.h"

namespace velmira {
namespace {

class NullAudioOutputTest : public ::testing::Test {
protected:
    // Installed before any open, so every tick the output reads comes from the virtual clock;
    // TearDown puts the system clock back.
    void SetUp() override { setClock(&clock); }
    void TearDown() override { setClock(nullptr); }
    void open(std::int32_t rate = 44100) {
        std::string error;
        ASSERT_FALSE(output.open(
            rate,
            [this](std::int16_t* frames, std::int32_t count) {
                calls.push_back(count);
                rendered += count;
                // Writing the last of 2 * count samples checks that the block holds count stereo
                // frames.
                frames[2 * count - 1] = 1;  // the whole block is writable
            },
            error))
            << error;
    }

    CVirtualClock clock;
    CNullAudioOutput output;
    std::vector<std::int32_t> calls;
    std::int64_t rendered = 0;
};

TEST_F(NullAudioOutputTest, RendersTheFramesTheClockHasMovedOnBy) {
    output.pump();
    open();
    EXPECT_EQ(output.sampleRate(), 44100);
    output.pump();
    EXPECT_EQ(rendered, 0);
    // 16, 17, 17 ms: 705.6, 1455.3, 2205 frames due; no rounding error builds up.
    const std::uint32_t steps[] = {16, 17, 17};
    const std::int64_t due[] = {705, 1455, 2205};
    for (int i = 0; i < 3; ++i) {
        clock.advance(steps[i]);
        output.pump();
        EXPECT_EQ(rendered, due[i]);
    }
    EXPECT_EQ(output.framesRendered(), 2205u);
    // A long gap is rendered in blocks.
    calls.clear();
    clock.advance(10000);
    output.pump();
    // 10000 ms at 44100 Hz is 441000 more frames.
    EXPECT_EQ(rendered, 2205 + 441000);
    for (std::int32_t count : calls)
        EXPECT_LE(count, CNullAudioOutput::kChunkFrames);
    output.close();
    clock.advance(1000);
    output.pump();
    EXPECT_EQ(rendered, 2205 + 441000);
    EXPECT_EQ(output.sampleRate(), 0);
}

TEST_F(NullAudioOutputTest, TheTickMayWrap) {
    clock.set(0xFFFFFFF0u);
    open(8000);
    // The tick wraps from 0xFFFFFFF0 to 0x10, yet the 32 ms between them still give 32 * 8 = 256
    // frames.
    clock.advance(32);
    output.pump();
    EXPECT_EQ(rendered, 256);
}

TEST_F(NullAudioOutputTest, OpenNeedsARateAndACallback) {
    std::string error;
    EXPECT_TRUE(output.open(
        0, [](std::int16_t*, std::int32_t) {}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(output.open(44100, nullptr, error));
}

}  // namespace
}  // namespace velmira
