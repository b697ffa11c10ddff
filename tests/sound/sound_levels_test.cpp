/*
 * Checks the engine's level laws: a volume of 0 to 1000 and a pan of ±1000 become hundredths of a
 * decibel, and a level becomes a Q16 gain in which 65536 is unity.
 */
#include "sound/sound_levels.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace velmira {
namespace {

struct Law {
    std::int32_t engine;
    std::int32_t level;
};

// 20·log10(500/1000) = -6.02 dB gives -602, and each further halving adds another -602. Values of
// 0 or below clamp to -10000.
TEST(SoundLevels, VolumeInHundredthsOfADecibel) {
    const Law cases[] = {
        {1000, 0},    {1500, 0},   {999, -1},  {500, -602}, {250, -1204},
        {100, -2000}, {10, -4000}, {1, -6000}, {0, -10000}, {-5, -10000},
    };
    for (const Law& c : cases)
        EXPECT_EQ(volumeLevel(c.engine), c.level) << "volume " << c.engine;
}

// Pan p attenuates one side by the volume law of 1000 - |p|: for 750 that is 250, which gives
// 1204.
TEST(SoundLevels, PanInHundredthsOfADecibel) {
    // Positive: the left side is attenuated; negative: the right side.
    const Law cases[] = {
        {0, 0},        {1, 1},          {500, 602},      {750, 1204},  {999, 6000},
        {1000, 10000}, {2000, 10000},   {-1, -1},        {-500, -602}, {-750, -1204},
        {-999, -6000}, {-1000, -10000}, {-2000, -10000},
    };
    for (const Law& c : cases)
        EXPECT_EQ(panLevel(c.engine), c.level) << "pan " << c.engine;
}

// -602 gives 65536·10^(-6.02/20) ≈ 32770. Levels at or above 0 stay at unity, and -9999 still
// gives 1 while -10000 gives 0.
TEST(SoundLevels, LevelsAsQ16Gains) {
    const Law cases[] = {
        {0, 65536},  {100, 65536}, {-602, 32770}, {-2000, 6554},
        {-6000, 66}, {-9999, 1},   {-10000, 0},   {-20000, 0},
    };
    for (const Law& c : cases)
        EXPECT_EQ(gainFromLevel(c.engine), c.level) << "level " << c.engine;
}

}  // namespace
}  // namespace velmira
