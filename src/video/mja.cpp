/*
 * Drives an MJA file onto a surface. open decodes frame 0 and arms playback. Each update then maps
 * the clock to a frame and decodes only when that frame differs from the one shown. open, and the
 * calls it makes on the file, return true on failure.
 */
#include "video/mja.h"

#include "platform/clock.h"
#include "render/surface.h"

namespace velmira {

bool CMja::open(std::shared_ptr<ISurface> surface, std::shared_ptr<CFile> file, bool loop) {
    playing_ = false;
    if (!surface || !file || mja_.open(std::move(file))) return true;
    surface_ = std::move(surface);
    loop_ = loop;
    if (mja_.decodeFrame(0, *surface_)) {
        mja_.close();
        return true;
    }
    // shown_ is 0 to match the frame decoded above, so an update that lands on frame 0 decodes
    // nothing again.
    shown_ = 0;
    started_ = false;
    playing_ = true;
    return false;
}

void CMja::update() {
    if (!playing_) return;
    const std::uint32_t now = clock().now();
    if (!started_) {
        started_ = true;
        startTime_ = now;
    }
    int frame = mja_.frameForTime(now, startTime_);
    if (frame >= mja_.frameCount()) {
        if (!loop_) {
            playing_ = false;
            mja_.close();
            if (finishHandler_) {
                // The handler is called through a copy, so it may replace or clear finishHandler_
                // while running.
                const std::function<void()> handler = finishHandler_;
                handler();
            }
            return;
        }
        // Looping wraps by the frame count: with 10 frames, frame 23 shows as 3.
        frame %= mja_.frameCount();
    }
    if (frame == shown_) return;
    // A frame that does not decode leaves the previous picture.
    mja_.decodeFrame(frame, *surface_);
    shown_ = frame;
}

}  // namespace velmira
