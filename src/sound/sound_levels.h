#pragma once

#include <cstdint>

namespace velmira {

// The engine's volume (0 … 1000, 1000 = unity) in hundredths of a decibel, 0 … -10000:
// 0 from 1000 up, -10000 from 0 down, else floor(log10(volume / 1000) × 2000 + 0.5).
std::int32_t volumeLevel(std::int32_t volume);

// The engine's pan (-1000 left … 1000 right) in hundredths of a decibel, -10000 … 10000. A
// positive result attenuates the left side by that much, a negative one the right side:
// ±10000 from ±1000 outwards, 0 at 0, floor(-log10((1000 - pan) / 1000) × 2000 + 0.5) between
// 0 and 1000, floor(log10((pan + 1000) / 1000) × 2000 + 0.5) between -1000 and 0.
std::int32_t panLevel(std::int32_t pan);

// A level in hundredths of a decibel as a Q16 linear gain (65536 = unity):
// 10^(level / 2000), rounded; 0 (silence) from -10000 down, unity from 0 up.
std::int32_t gainFromLevel(std::int32_t level);

}  // namespace velmira
