/*
 * Corrects a proposed client size to the stored aspect, letting one axis drive the other and
 * remembering which axis drove for the next call.
 */
#include "app/window_aspect.h"

namespace velmira {

bool CFixedAspect::correct(std::int32_t oldWidth, std::int32_t oldHeight, std::int32_t& width,
                           std::int32_t& height) {
    if (!(aspect_ > 0.0f)) return false;
    const bool widthDrives = widthDrove_ ? width != oldWidth : height == oldHeight;
    std::int32_t newWidth = width;
    std::int32_t newHeight = height;
    if (widthDrives) {
        // With an aspect of 2.0, a proposed width of 1000 gives a height of 500; the float result
        // is truncated.
        newHeight = static_cast<std::int32_t>(static_cast<float>(width) / aspect_);
    } else {
        newWidth = static_cast<std::int32_t>(static_cast<float>(height) * aspect_);
    }
    widthDrove_ = widthDrives;
    if (newWidth < 1) newWidth = 1;
    if (newHeight < 1) newHeight = 1;
    const bool changed = newWidth != width || newHeight != height;
    width = newWidth;
    height = newHeight;
    return changed;
}

}  // namespace velmira
