/*
 * Converts the engine's volume and pan scales to attenuation levels in hundredths of a decibel,
 * and those levels to Q16 linear gains; the end values are clamped before any logarithm runs.
 */
#include "sound/sound_levels.h"

#include <cmath>

namespace velmira {

std::int32_t volumeLevel(std::int32_t volume) {
    if (volume >= 1000) return 0;
    if (volume <= 0) return -10000;
    // Example: volume 500 gives log10(0.5) × 2000 ≈ -602.06; adding 0.5 and flooring gives -602.
    return static_cast<std::int32_t>(std::floor(std::log10(volume / 1000.0) * 2000.0 + 0.5));
}

std::int32_t panLevel(std::int32_t pan) {
    if (pan >= 1000) return 10000;
    if (pan <= -1000) return -10000;
    if (pan == 0) return 0;
    if (pan > 0)
        return static_cast<std::int32_t>(
            std::floor(-std::log10((1000 - pan) / 1000.0) * 2000.0 + 0.5));
    return static_cast<std::int32_t>(std::floor(std::log10((pan + 1000) / 1000.0) * 2000.0 + 0.5));
}

std::int32_t gainFromLevel(std::int32_t level) {
    if (level >= 0) return 1 << 16;
    if (level <= -10000) return 0;
    // Example: -602 gives 10^-0.301 ≈ 0.50003, which becomes 32770.
    return static_cast<std::int32_t>(std::lround(std::pow(10.0, level / 2000.0) * 65536.0));
}

}  // namespace velmira
