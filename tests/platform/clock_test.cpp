/*
 * Checks the process clock: the system clock counts milliseconds from 1 at its creation, the
 * virtual clock moves only through sleep, advance and set, and setClock swaps the clock() that
 * every caller shares.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "platform/headless/virtual_clock.h"

namespace velmira {
namespace {

TEST(ClockTest, SystemClockStartsAtOneAndAdvances) {
    const auto c = createSystemClock();
    const std::uint32_t first = c->now();
    EXPECT_GE(first, 1u);
    EXPECT_LT(first, 60000u);  // counted from creation, not from boot (generous bound)
    c->sleep(20);
    EXPECT_GE(c->now() - first, 20u);
}

TEST(ClockTest, VirtualClockMovesOnlyWhenAsked) {
    CVirtualClock v;
    EXPECT_EQ(v.now(), 1u);
    v.sleep(16);
    v.advance(4);
    EXPECT_EQ(v.now(), 21u);
    // 0xFFFFFFFF plus 2 is 2^32 + 1, which in 32 bits leaves 1.
    v.set(0xFFFFFFFFu);
    v.advance(2);
    EXPECT_EQ(v.now(), 1u);  // wraps as 32 bits
}

TEST(ClockTest, ProcessClockCanBeReplaced) {
    IClock& system = clock();
    CVirtualClock v;
    setClock(&v);
    EXPECT_EQ(&clock(), &v);
    clock().sleep(1000);  // returns at once
    EXPECT_EQ(v.now(), 1001u);
    setClock(nullptr);
    EXPECT_EQ(&clock(), &system);
}

}  // namespace
}  // namespace velmira
