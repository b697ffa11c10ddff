/*
 * Steps a virtual clock through the 60-per-second frame schedule and resolves launcher paths
 * against the working directory.
 */
#include "app/headless_frames.h"

#include <unistd.h>

#include <climits>

#include "platform/clock.h"
#include "platform/headless/virtual_clock.h"

namespace velmira {

std::uint32_t frameLength(std::int64_t n) {
    // Differences of floored running totals: frames 1, 2 and 3 get 16, 17 and 17 ms, and the
    // totals telescope to 1000 at frame 60.
    return static_cast<std::uint32_t>(n * 1000 / 60 - (n - 1) * 1000 / 60);
}

void runHeadlessFrames(std::int32_t frames) {
    CVirtualClock virtualClock;
    setClock(&virtualClock);
    for (std::int32_t f = 1; f <= frames; ++f) {
        clock().sleep(frameLength(f));
        // The engine's update and draw join here.
    }
    setClock(nullptr);
}

std::string absoluteFromHere(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) return path;
    return std::string(buffer) + "/" + path;
}

}  // namespace velmira
