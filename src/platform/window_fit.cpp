/*
 * Computes the main window's client size for a requested size. A non-positive side takes the whole
 * available area, a size that fits together with its decorations is kept, and an oversized one is
 * scaled down to the available area with its aspect kept and the derived side rounded to nearest.
 */
#include "platform/window_fit.h"

#include <algorithm>
#include <cmath>

namespace velmira {

ClientSize fitClientToScreen(std::int32_t width, std::int32_t height, std::int32_t screenWidth,
                             std::int32_t screenHeight, std::int32_t decorationWidth,
                             std::int32_t decorationHeight) {
    // At least 1, so the aspect division below never divides by zero, even when the decorations
    // exceed the screen.
    const std::int32_t availableWidth = std::max(screenWidth - decorationWidth, 1);
    const std::int32_t availableHeight = std::max(screenHeight - decorationHeight, 1);
    if (width <= 0 || height <= 0) return {availableWidth, availableHeight};
    // Sums in 64 bits: a requested side near INT32_MAX must not wrap into a fit.
    if (std::int64_t{width} + decorationWidth <= screenWidth &&
        std::int64_t{height} + decorationHeight <= screenHeight)
        return {width, height};
    // The aspect is a single-precision value, as the window keeps it.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float availableAspect =
        static_cast<float>(availableWidth) / static_cast<float>(availableHeight);
    ClientSize fitted;
    // Example: 1920x1080 on a 1280x1024 screen with 0x40 decorations leaves 1280x984 (aspect 1.30
    // < 1.78), so the width is 1280 and the height floor(1280 / 1.78 + 0.5) = 720.
    if (availableAspect > aspect) {
        fitted.height = availableHeight;
        fitted.width = static_cast<std::int32_t>(
            std::floor(static_cast<float>(availableHeight) * aspect + 0.5f));
    } else {
        fitted.width = availableWidth;
        fitted.height = static_cast<std::int32_t>(
            std::floor(static_cast<float>(availableWidth) / aspect + 0.5f));
    }
    // A very thin aspect can round the derived side to 0; the clamp keeps each side between 1 and
    // the available size.
    fitted.width = std::clamp(fitted.width, 1, availableWidth);
    fitted.height = std::clamp(fitted.height, 1, availableHeight);
    return fitted;
}

}  // namespace velmira
