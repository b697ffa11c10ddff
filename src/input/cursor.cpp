/*
 * Runs the auto-hide state over an ICursorControl. hidden_ mirrors what was last sent, and
 * suspended_ stops movement from showing the cursor. lastMove_ also arms the rest timer, with 0
 * meaning nothing is being timed.
 */
#include "input/cursor.h"

namespace velmira {

ICursorControl::~ICursorControl() = default;

void CCursorAutoHide::setVisible(bool visible) {
    // Only a change reaches the control. A request for the state it is already in returns here.
    if (hidden_ != visible) return;
    hidden_ = !visible;
    control_.showCursor(visible);
}

void CCursorAutoHide::setDelay(std::uint32_t ms) {
    delay_ = ms;
    if (ms == 0 && hidden_ && !suspended_) setVisible(true);
}

void CCursorAutoHide::onPointerMoved(std::uint32_t now) {
    if (delay_ == 0 || suspended_) return;
    setVisible(true);
    lastMove_ = now;
}

void CCursorAutoHide::update(std::uint32_t now) {
    if (delay_ == 0 || hidden_ || lastMove_ == 0) return;
    // Unsigned subtraction keeps the elapsed time right across a wrap of the tick.
    if (now - lastMove_ < delay_) return;
    setVisible(false);
    lastMove_ = 0;
}

void CCursorAutoHide::hide() {
    suspended_ = true;
    setVisible(false);
    lastMove_ = 0;
}

void CCursorAutoHide::show(std::uint32_t now) {
    suspended_ = false;
    setVisible(true);
    // A show at time 0 stores 1, because update treats a lastMove_ of 0 as not timing.
    lastMove_ = now != 0 ? now : 1;
}

}  // namespace velmira
