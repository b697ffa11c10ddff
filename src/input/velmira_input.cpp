/*
 * Adds the engine's key queries to CInput. Each query first checks a per-frame override for the
 * code, then whether input is enabled, then the state table. Wheel answers of true clear the wheel
 * state, so one notch counts once. update and clear reset the overrides and taken clicks, so
 * overrides set before update are lost. This file also converts between window and stage
 * coordinates.
 */
#include "input/velmira_input.h"

#include <cmath>

namespace velmira {

namespace {

// Nearest-below integer of `v`, clamped to the 32-bit range (NaN gives the minimum).
std::int32_t floorToInt32(float v) {
    const float r = std::floor(v);
    // !(r > min) catches NaN as well as values at or below the minimum. For example, -3e9 gives
    // INT32_MIN.
    if (!(r > -2147483648.0f)) return -2147483647 - 1;
    // 2147483647.0f rounds to 2^31 as a float, so any r that reaches it would overflow the cast.
    if (r >= 2147483647.0f) return 2147483647;
    return static_cast<std::int32_t>(r);
}

}  // namespace

void CVelmiraInput::update(std::uint32_t now) {
    CInput::update(now);
    // Overrides and taken clicks last one frame and are cleared right after the table is stepped.
    overrides_.fill(0);
    clickTaken_.reset();
}

void CVelmiraInput::clear() {
    CInput::clear();
    overrides_.fill(0);
    clickTaken_.reset();
}

std::int32_t CVelmiraInput::overrideOf(std::int32_t code) const {
    return keycode::isValid(code) ? overrides_[static_cast<std::size_t>(code)] : 0;
}

void CVelmiraInput::overrideKey(std::int32_t code, std::int32_t status) {
    if (keycode::isValid(code)) overrides_[static_cast<std::size_t>(code)] = status;
}

void CVelmiraInput::setReleaseFires(std::int32_t code, bool releaseFires) {
    if (code >= 0 && code < keycode::kKeyboardCount)
        releaseFires_.set(static_cast<std::size_t>(code), releaseFires);
}

bool CVelmiraInput::enabled(std::int32_t code) {
    if (!keycode::isValid(code)) return false;
    // Input counts only while the window is in the foreground. The left and right buttons also
    // need the pointer inside the client area.
    if (!device().isForeground()) return false;
    if ((code == keycode::kLeftButton || code == keycode::kRightButton) &&
        !device().isPointerInClient())
        return false;
    return true;
}

bool CVelmiraInput::consumeWheel(std::int32_t code, bool answer) {
    if (answer && keycode::isWheel(code)) setState(code, kUp);
    return answer;
}

bool CVelmiraInput::isPush(std::int32_t code) {
    // A nonzero override settles the answer alone, ignoring enabled and the table. An override of
    // 0 means none.
    if (const std::int32_t o = overrideOf(code)) return (o & kOverridePush) != 0;
    if (!enabled(code)) return false;
    const std::int32_t s = state(code);
    // kRepeating is set on every frame past the repeat delay, so a held key pushes on each such
    // frame.
    return consumeWheel(code, s == kPressed || s == kRepeating);
}

bool CVelmiraInput::isDown(std::int32_t code) {
    if (const std::int32_t o = overrideOf(code)) return (o & kOverrideDown) != 0;
    if (!enabled(code)) return false;
    const std::int32_t s = state(code);
    return consumeWheel(code, s == kPressed || s == kHeld || s == kRepeating);
}

bool CVelmiraInput::isDownEdge(std::int32_t code) {
    if (const std::int32_t o = overrideOf(code)) return (o & kOverrideDownEdge) != 0;
    if (!enabled(code)) return false;
    return consumeWheel(code, state(code) == kPressed);
}

bool CVelmiraInput::isUpEdge(std::int32_t code) {
    if (const std::int32_t o = overrideOf(code)) return (o & kOverrideUpEdge) != 0;
    if (!enabled(code)) return false;
    return state(code) == kReleased;
}

bool CVelmiraInput::isDecide(std::int32_t code) {
    if (const std::int32_t o = overrideOf(code)) return (o & kOverrideDecide) != 0;
    // Keyboard keys marked by setReleaseFires decide on release. Mouse buttons and the wheel codes
    // always decide on press.
    if (keycode::isKeyboard(code) && releaseFires_.test(static_cast<std::size_t>(code)))
        return isUpEdge(code);
    return isDownEdge(code);
}

bool CVelmiraInput::isAdvance(std::int32_t code) {
    // With click-wait repeat on, a plain keyboard key advances on every repeating frame through
    // isPush. Overridden or release-firing keys keep the single decide.
    if (clickWaitRepeat_ && keycode::isKeyboard(code) && overrideOf(code) == 0 &&
        !releaseFires_.test(static_cast<std::size_t>(code)))
        return isPush(code);
    return isDecide(code);
}

bool CVelmiraInput::takeClick(std::int32_t code) {
    if (!keycode::isValid(code)) return false;
    const auto i = static_cast<std::size_t>(code);
    // Each code gives at most one taken click per frame, until update or clear resets clickTaken_.
    if (clickTaken_.test(i) || !isDecide(code)) return false;
    clickTaken_.set(i);
    return true;
}

void CVelmiraInput::onWheel(std::int32_t delta) {
    // Only a delta of exactly one notch, up or down, registers. Any other delta is ignored.
    if (delta == kWheelNotch)
        setState(keycode::kWheelUp, kPressed);
    else if (delta == -kWheelNotch)
        setState(keycode::kWheelDown, kPressed);
}

void CVelmiraInput::setStageTransform(float scale, float offsetX, float offsetY) {
    stageScale_ = scale;
    offsetX_ = offsetX;
    offsetY_ = offsetY;
}

StagePoint CVelmiraInput::windowToStage(float x, float y) const {
    // The stage scale multiplies window distances from the offset. stageToWindow divides instead
    // and treats a scale of 0 as 1.
    return StagePoint{(x - offsetX_) * stageScale_, (y - offsetY_) * stageScale_};
}

void CVelmiraInput::stageToWindow(float x, float y, std::int32_t& windowX,
                                  std::int32_t& windowY) const {
    const float scale = stageScale_ != 0.0f ? stageScale_ : 1.0f;
    // Adding 0.5 before flooring rounds to the nearest pixel: 10.6 becomes 11 and 10.4 becomes 10.
    windowX = floorToInt32(x / scale + offsetX_ + 0.5f);
    windowY = floorToInt32(y / scale + offsetY_ + 0.5f);
}

StagePoint CVelmiraInput::mousePosition() {
    std::int32_t x = 0, y = 0;
    device().pointerPosition(x, y);
    return windowToStage(static_cast<float>(x), static_cast<float>(y));
}

void CVelmiraInput::mousePixel(std::int32_t& x, std::int32_t& y) {
    const StagePoint p = mousePosition();
    // Stage coordinates are floored, not rounded, so -0.5 gives -1.
    x = floorToInt32(p.x);
    y = floorToInt32(p.y);
}

}  // namespace velmira
