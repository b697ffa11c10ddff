#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "platform/input_events.h"

namespace velmira {

class CVelmiraTouch;

// Key codes of the engine's key table (32-bit): 0-255 Windows virtual-key codes (mouse
// buttons included) with 136/137 standing for one wheel notch up/down; 256-287 the 32
// controller buttons; 288-303 the controller axis directions; 304-319 the four hats'
// directions (304 + 4 x hat + 0 left, 1 up, 2 right, 3 down). Any other code is never down.
namespace keycode {
inline constexpr std::int32_t kCount = 320;
inline constexpr std::int32_t kKeyboardCount = 256;
inline constexpr std::int32_t kLeftButton = 1;
inline constexpr std::int32_t kRightButton = 2;
inline constexpr std::int32_t kMiddleButton = 4;
inline constexpr std::int32_t kXButton1 = 5;
inline constexpr std::int32_t kXButton2 = 6;
inline constexpr std::int32_t kEnter = 13;
inline constexpr std::int32_t kShift = 16;
inline constexpr std::int32_t kControl = 17;
inline constexpr std::int32_t kAlt = 18;
inline constexpr std::int32_t kEscape = 27;
inline constexpr std::int32_t kSpace = 32;
inline constexpr std::int32_t kUp = 38;
inline constexpr std::int32_t kDown = 40;
inline constexpr std::int32_t kWheelUp = 136;
inline constexpr std::int32_t kWheelDown = 137;
inline constexpr std::int32_t kControllerButton = 256;
inline constexpr std::int32_t kControllerAxis = 288;
inline constexpr std::int32_t kControllerHat = 304;

inline constexpr bool isValid(std::int32_t code) {
    return code >= 0 && code < kCount;
}
inline constexpr bool isWheel(std::int32_t code) {
    return code == kWheelUp || code == kWheelDown;
}
inline constexpr bool isMouseButton(std::int32_t code) {
    return code == kLeftButton || code == kRightButton || code == kMiddleButton ||
           code == kXButton1 || code == kXButton2;
}
// A keyboard key: a virtual-key code that is neither a mouse button nor a wheel code.
inline constexpr bool isKeyboard(std::int32_t code) {
    return code >= 0 && code < kKeyboardCount && !isMouseButton(code) && !isWheel(code);
}
}  // namespace keycode

// The key state table: one state per key code with the tick of its last press, and the
// per-frame transitions from "is the key down now".
class CInputBase {
public:
    enum KeyState : std::int32_t {
        kUp = 0,
        kPressed = 1,    // went down in this frame
        kHeld = 2,       // down, within the repeat delay
        kRepeating = 3,  // down past the repeat delay
        kReleased = 4,   // went up in this frame
    };
    static constexpr std::uint32_t kDefaultRepeatDelay = 500;

    virtual ~CInputBase();

    // 0 (up) for codes outside 0-319.
    std::int32_t state(std::int32_t code) const;
    std::uint32_t pressTick(std::int32_t code) const;
    void setState(std::int32_t code, std::int32_t state);
    // One frame of key `code`: down from up/released presses (tick = now); down otherwise
    // holds, repeating once now is past press tick + repeat delay; up from any down state
    // releases, otherwise the key rests up.
    void step(std::int32_t code, bool down, std::uint32_t now);
    // Every key up, press ticks 0 (a dialog takes the keyboard).
    virtual void clear();

    std::uint32_t repeatDelay() const { return repeatDelay_; }
    void setRepeatDelay(std::uint32_t ms) { repeatDelay_ = ms; }

private:
    std::array<std::int32_t, keycode::kCount> states_{};
    std::array<std::uint32_t, keycode::kCount> pressTicks_{};
    std::uint32_t repeatDelay_ = kDefaultRepeatDelay;
};

// The device side: reads keyboard, mouse buttons, touch and one controller into the table
// once per frame.
class CInput : public CInputBase {
public:
    // The device stays owned by the caller and must outlive the input. The mouse-button
    // swap setting is taken from it now.
    explicit CInput(IInputDevice& device);

    // The per-frame read: codes 0-255 (not the wheel codes) from injected states, the touch
    // device (code 1) or the device; then the controller codes 256-319.
    virtual void update(std::uint32_t now);
    // Queues a state for code 0-255 (not 136/137): later frames take one each instead of
    // reading the device.
    void inject(std::int32_t code, bool down);

    // The touch input whose touches count as the left button (nullptr: none).
    void setTouch(CVelmiraTouch* touch) { touch_ = touch; }
    bool swapsMouseButtons() const { return swapButtons_; }
    IInputDevice& device() { return device_; }

private:
    void readController(std::uint32_t now);

    IInputDevice& device_;
    CVelmiraTouch* touch_ = nullptr;
    bool swapButtons_ = false;
    std::array<std::deque<bool>, keycode::kKeyboardCount> injected_;
};

}  // namespace velmira
