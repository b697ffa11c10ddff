/*
 * Keeps the exact-frames switch in one atomic flag that any thread may read.
 */
#include "video/video_clock.h"

#include <atomic>

namespace velmira {

namespace {
std::atomic<bool> exactFrames{false};
}  // namespace

void setExactVideoFrames(bool exact) {
    exactFrames = exact;
}

bool exactVideoFrames() {
    return exactFrames;
}

}  // namespace velmira
