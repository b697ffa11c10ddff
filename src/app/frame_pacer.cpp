/*
 * Paces each frame against a schedule base and a fractional millisecond budget carried from frame
 * to frame, sleeping only whole milliseconds on the process clock.
 */
#include "app/frame_pacer.h"

#include <cmath>

#include "platform/clock.h"

namespace velmira {

CFps::CFps(std::int32_t frameRate)
    : frameRate_(frameRate), frameLength_(1000.0f / static_cast<float>(frameRate)) {}

void CFps::wait() {
    now_ = clock().now();
    if (unthrottled_) {
        base_ = 0;
        late_ = false;
        return;
    }
    if (base_ == 0) {
        base_ = now_;
        late_ = false;
        return;
    }
    const std::uint32_t elapsed = now_ - base_;
    if (elapsed >= 1000) {
        base_ = now_;
        budget_ = 0.0f;
        late_ = false;
        unthrottled_ = false;
        frameLength_ = 1000.0f / static_cast<float>(frameRate_);
        return;
    }
    // Rest is what is left of this frame's share: at 60 a second, with budget 0 and 5 ms elapsed,
    // rest is 16.67 - 5 = 11.67, so 11 ms are slept and the unslept part stays in the budget.
    const float rest = frameLength_ + budget_ - static_cast<float>(elapsed);
    if (rest < 0.0f) {
        // Behind schedule: keep the base so the next frame is measured against it.
        budget_ = frameLength_ + budget_;
        late_ = true;
    } else if (rest < 1.0f) {
        base_ = now_;
        budget_ = rest;
        late_ = false;
    } else {
        clock().sleep(static_cast<std::uint32_t>(std::floor(rest)));
        const std::uint32_t t = clock().now();
        base_ = t;
        budget_ = rest - static_cast<float>(t - now_);
        now_ = t;
        late_ = false;
    }
}

}  // namespace velmira
