/*
 * Checks CTweenRegistry, which owns tweens, gives out ids from 1 upwards that are not reused (0
 * for a null tween), and advances every tween from one frame time. Finished and cancelled tweens
 * stop at once but are destroyed at the next advance. A tween registered during an advance waits
 * for the next frame, and the registry's 64-bit clock runs on across the wrap of 32-bit frame
 * times.
 */
#include "display/tween_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmira {
namespace {

// The tween has no delay and appends each value it writes to out, which must outlive it.
std::unique_ptr<TTween<float>> tween(std::vector<float>& out, double from, double to,
                                     std::uint32_t duration) {
    return std::make_unique<TTween<float>>(from, to, duration, 0,
                                           [&out](float v) { out.push_back(v); });
}

TEST(TweenRegistry, AdvancesRegisteredTweensAndDropsEndedOnes) {
    CTweenRegistry registry;
    std::vector<float> a, b;
    EXPECT_EQ(registry.registerTween(tween(a, 0, 100, 1000)), 1);
    EXPECT_EQ(registry.registerTween(tween(b, 0, 1, 16)), 2);
    EXPECT_EQ(registry.registerTween(nullptr), 0);
    registry.advanceTweens(1);
    // b's clock started at 1, so at 17 its 16 ms are over: it writes 1, ends and leaves the
    // registry in that same advance.
    registry.advanceTweens(17);
    EXPECT_EQ(b, (std::vector<float>{0, 1}));
    EXPECT_FALSE(registry.isRunning(2));
    EXPECT_EQ(registry.size(), 1u);
    // a also started at 1, so 501 is 500 of its 1000 ms: 50.
    registry.advanceTweens(501);
    EXPECT_FLOAT_EQ(a.back(), 50);
    EXPECT_TRUE(registry.isRunning(1));
    EXPECT_EQ(registry.registerTween(tween(b, 0, 1, 16)), 3);  // ids are not reused
}

TEST(TweenRegistry, FinishAndCancelByIdMarkTheTween) {
    CTweenRegistry registry;
    std::vector<float> a, b;
    const std::int32_t finished = registry.registerTween(tween(a, 0, 100, 1000));
    const std::int32_t cancelled = registry.registerTween(tween(b, 0, 100, 1000));
    registry.advanceTweens(1);
    registry.finishTween(finished);
    registry.cancelTween(cancelled);
    registry.finishTween(99);  // unknown ids are ignored
    registry.cancelTween(0);
    EXPECT_EQ(a, (std::vector<float>{0, 100}));
    EXPECT_EQ(b, std::vector<float>{0});
    EXPECT_FALSE(registry.isRunning(finished));
    EXPECT_FALSE(registry.isRunning(cancelled));
    EXPECT_EQ(registry.size(), 2u);  // destroyed at the next advance
    registry.advanceTweens(17);
    EXPECT_EQ(registry.size(), 0u);
}

TEST(TweenRegistry, TweensMadeDuringAnAdvanceStartInTheNextFrame) {
    CTweenRegistry registry;
    std::vector<float> first, second;
    std::int32_t secondId = 0;
    // With duration 0 the starter ends at its first advance, and its completion registers the
    // second tween mid-advance.
    auto starter = tween(first, 0, 1, 0);
    starter->setOnComplete([&] { secondId = registry.registerTween(tween(second, 5, 6, 100)); });
    registry.registerTween(std::move(starter));
    registry.advanceTweens(10);
    EXPECT_NE(secondId, 0);
    // Not advanced in the frame that made it, yet it already counts as running.
    EXPECT_TRUE(second.empty());
    EXPECT_TRUE(registry.isRunning(secondId));
    registry.finishTween(secondId);  // the pending one is found too
    EXPECT_EQ(second, std::vector<float>{6});
}

TEST(TweenRegistry, ClearingFromInsideAnAdvanceIsSafe) {
    CTweenRegistry registry;
    std::vector<float> a, b;
    auto clearer = tween(a, 0, 1, 0);
    clearer->setOnComplete([&] { registry.clear(); });
    registry.registerTween(std::move(clearer));
    registry.registerTween(tween(b, 0, 100, 1000));
    registry.advanceTweens(1);
    registry.advanceTweens(500);
    EXPECT_EQ(registry.size(), 0u);
    // b may or may not have been advanced before the clear, so either no value or one is accepted.
    EXPECT_LE(b.size(), 1u);
}

TEST(TweenRegistry, ItsClockRunsOnAcrossTheFrameClockWrap) {
    CTweenRegistry registry;
    std::vector<float> a;
    registry.advanceTweens(0xFFFFFF00u);
    registry.registerTween(tween(a, 0, 100, 1000));
    registry.advanceTweens(0xFFFFFFF0u);
    // a started at 0xFFFFFFF0; 16 ms reach the wrap and 0x1E4 adds 484, 500 in all, so a is at 50.
    registry.advanceTweens(0x000001E4u);  // 500 ms later, past the wrap
    EXPECT_FLOAT_EQ(a.back(), 50);
    EXPECT_EQ(registry.clock(), 0xFFFFFFF0ull + 500);
    // This is read as 4 ms before the last time, so the clock stays put.
    registry.advanceTweens(0x000001E0u);  // a time behind the last does not go back
    EXPECT_EQ(registry.clock(), 0xFFFFFFF0ull + 500);
}

}  // namespace
}  // namespace velmira
