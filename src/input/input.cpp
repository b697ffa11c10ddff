/*
 * Keeps the per-key state table and fills it once per frame. CInputBase::step turns each down or
 * up sample into the five-state cycle. CInput::update samples codes 0-255 from injected queues,
 * touch or the device. readController then maps one controller onto codes 256-319, and last the
 * device ends its frame. update never steps the wheel codes, which change only through setState.
 */
#include "input/input.h"

#include "input/velmira_touch.h"

namespace velmira {

namespace {

// Axis direction codes 288-303 in order: the axis and whether the low end presses it.
struct AxisDirection {
    ControllerState::Axis axis;
    bool negative;
};
// Entry d is code 288 + d, so the order of this table must follow the key-code layout.
constexpr std::array<AxisDirection, 16> kAxisDirections{{
    {ControllerState::kX, true},         // 288
    {ControllerState::kY, true},         // 289
    {ControllerState::kX, false},        // 290
    {ControllerState::kY, false},        // 291
    {ControllerState::kZ, true},         // 292
    {ControllerState::kZ, false},        // 293
    {ControllerState::kRx, true},        // 294
    {ControllerState::kRy, true},        // 295
    {ControllerState::kRx, false},       // 296
    {ControllerState::kRy, false},       // 297
    {ControllerState::kRz, true},        // 298
    {ControllerState::kRz, false},       // 299
    {ControllerState::kSlider0, true},   // 300
    {ControllerState::kSlider0, false},  // 301
    {ControllerState::kSlider1, true},   // 302
    {ControllerState::kSlider1, false},  // 303
}};

// An axis direction counts as down from a magnitude of 500. A value of -500 presses the negative
// direction, while -499 presses neither.
constexpr std::int32_t kAxisThreshold = 500;

// The pressed direction of a hat (0 left, 1 up, 2 right, 3 down), or -1 when centred.
int hatDirection(std::uint32_t value) {
    // A low word of 0xFFFF means centred. Other values fall into four ranges: 22500-31499 left,
    // 31500 and up or below 4500 up, up to 13499 right, and the rest down. For example, 9000 gives
    // 2 and 18000 gives 3.
    if ((value & 0xFFFFu) == 0xFFFFu) return -1;
    if (value >= 22500 && value <= 31499) return 0;
    if (value >= 31500 || value < 4500) return 1;
    if (value <= 13499) return 2;
    return 3;
}

}  // namespace

CInputBase::~CInputBase() = default;

std::int32_t CInputBase::state(std::int32_t code) const {
    return keycode::isValid(code) ? states_[static_cast<std::size_t>(code)] : kUp;
}

std::uint32_t CInputBase::pressTick(std::int32_t code) const {
    return keycode::isValid(code) ? pressTicks_[static_cast<std::size_t>(code)] : 0;
}

void CInputBase::setState(std::int32_t code, std::int32_t state) {
    if (keycode::isValid(code)) states_[static_cast<std::size_t>(code)] = state;
}

void CInputBase::step(std::int32_t code, bool down, std::uint32_t now) {
    if (!keycode::isValid(code)) return;
    const auto i = static_cast<std::size_t>(code);
    std::int32_t& s = states_[i];
    if (down) {
        // A key that is kReleased goes straight to kPressed, so a release and a press in
        // back-to-back frames still report a fresh press.
        if (s == kUp || s == kReleased) {
            s = kPressed;
            pressTicks_[i] = now;
        } else {
            // Unsigned difference: correct across the wrap of the 32-bit tick.
            s = now - pressTicks_[i] > repeatDelay_ ? kRepeating : kHeld;
        }
    } else {
        // Up after any down state releases for one frame, and the next up sample moves kReleased
        // to kUp.
        s = (s == kPressed || s == kHeld || s == kRepeating) ? kReleased : kUp;
    }
}

void CInputBase::clear() {
    states_.fill(kUp);
    pressTicks_.fill(0);
}

CInput::CInput(IInputDevice& device) : device_(device), swapButtons_(device.swapsMouseButtons()) {}

void CInput::update(std::uint32_t now) {
    // Touch is read once for the whole frame.
    const bool touching = touch_ != nullptr && touch_->isTouching();
    for (std::int32_t code = 0; code < keycode::kKeyboardCount; ++code) {
        if (keycode::isWheel(code)) continue;
        auto& queue = injected_[static_cast<std::size_t>(code)];
        bool down;
        // An injected state beats touch and the device, and one is used per frame. A queued down
        // then up gives a press on one frame and a release on the next.
        if (!queue.empty()) {
            down = queue.front();
            queue.pop_front();
        } else if (code == keycode::kLeftButton && touching) {
            down = true;
        } else {
            std::int32_t physical = code;
            // The table keeps the logical button, and only the device read uses the swapped
            // physical one.
            if (swapButtons_ && code == keycode::kLeftButton) physical = keycode::kRightButton;
            if (swapButtons_ && code == keycode::kRightButton) physical = keycode::kLeftButton;
            down = device_.isKeyDown(physical);
        }
        step(code, down, now);
    }
    readController(now);
    // endFrame runs after the controller read, even when no controller was read.
    device_.endFrame();
}

void CInput::readController(std::uint32_t now) {
    ControllerState pad;
    // With no controller, codes 256-319 are not stepped and keep their last states.
    if (!device_.readController(pad)) return;
    for (std::size_t b = 0; b < ControllerState::kButtons; ++b)
        step(keycode::kControllerButton + static_cast<std::int32_t>(b), pad.buttons[b], now);
    for (std::size_t d = 0; d < kAxisDirections.size(); ++d) {
        const std::int32_t value = pad.axes[kAxisDirections[d].axis];
        const bool down =
            kAxisDirections[d].negative ? value <= -kAxisThreshold : value >= kAxisThreshold;
        step(keycode::kControllerAxis + static_cast<std::int32_t>(d), down, now);
    }
    for (std::size_t h = 0; h < ControllerState::kHats; ++h) {
        const int pressed = hatDirection(pad.hats[h]);
        for (int direction = 0; direction < 4; ++direction)
            step(keycode::kControllerHat + static_cast<std::int32_t>(4 * h) + direction,
                 direction == pressed, now);
    }
}

void CInput::inject(std::int32_t code, bool down) {
    // The wheel codes are refused because update never steps them, so their queues would never
    // drain.
    if (code < 0 || code >= keycode::kKeyboardCount || keycode::isWheel(code)) return;
    injected_[static_cast<std::size_t>(code)].push_back(down);
}

}  // namespace velmira
