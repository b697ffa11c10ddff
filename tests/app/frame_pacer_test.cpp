#include "app/frame_pacer.h"

#include <gtest/gtest.h>

#include "platform/headless/virtual_clock.h"

namespace velmira {
namespace {

class FramePacerTest : public ::testing::Test {
protected:
    void SetUp() override { setClock(&clock_); }
    void TearDown() override { setClock(nullptr); }
    CVirtualClock clock_;
};

TEST_F(FramePacerTest, KeepsSixtyFramesASecondInWholeMilliseconds) {
    CFps fps;
    std::vector<std::uint32_t> ticks;
    for (int f = 0; f < 61; ++f) {
        fps.wait();
        EXPECT_FALSE(fps.late());
        ticks.push_back(fps.now());
    }
    EXPECT_EQ(ticks[0], 1u);
    EXPECT_EQ(ticks[1], 17u);  // 16.67 ms: sleep 16, carry 0.67
    EXPECT_EQ(ticks[2], 34u);  // 17.33: sleep 17
    EXPECT_EQ(ticks[3], 50u);  // 16.67 + 0.33 in single precision is just under 17
    EXPECT_NEAR(static_cast<double>(ticks[60] - ticks[0]), 1000.0, 1.0);
}

TEST_F(FramePacerTest, LateFramesAndStalls) {
    CFps fps;
    fps.wait();
    clock_.advance(40);  // the frame's work took 40 ms
    fps.wait();
    EXPECT_TRUE(fps.late());
    EXPECT_EQ(fps.now(), 41u);
    clock_.advance(1500);  // a stall of more than a second starts a new schedule
    fps.wait();
    EXPECT_FALSE(fps.late());
    const std::uint32_t base = fps.now();
    fps.wait();
    EXPECT_EQ(fps.now(), base + 16);
}

TEST_F(FramePacerTest, UnthrottledFramesNeverWait) {
    CFps fps;
    fps.setUnthrottled(true);
    for (int f = 0; f < 5; ++f)
        fps.wait();
    EXPECT_EQ(fps.now(), 1u);
}

}  // namespace
}  // namespace velmira
