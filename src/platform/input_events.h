#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace velmira {

// Platform-neutral input, as the window backends (SDL, the headless script) produce it.
// Keys and mouse buttons are named by Windows virtual-key codes, the codes the engine's
// key table and key configuration use: 1 left button, 2 right button, 4 middle button,
// 13 Enter, 16/17/18 Shift/Ctrl/Alt, 160–165 their left and right variants, and so on.
enum class InputEventType : std::uint8_t {
    KeyDown,      // code = virtual-key code 0–255
    KeyUp,        // code = virtual-key code 0–255
    PointerMove,  // x, y = pointer position in window client pixels
    ButtonDown,   // code = 1, 2 or 4; x, y = pointer position
    ButtonUp,     // code = 1, 2 or 4; x, y = pointer position
    Wheel,        // code = wheel delta in Windows units: +120 one notch up, -120 one down
    TouchDown,    // finger = touch id; x, y = position in window client pixels
    TouchMove,
    TouchUp,
    FocusGained,  // the window became the foreground window
    FocusLost,
    Close,  // the window's close button
};

struct InputEvent {
    InputEventType type = InputEventType::PointerMove;
    std::int32_t code = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int64_t finger = 0;
    bool operator==(const InputEvent&) const = default;
};

// Virtual-key codes of the mouse buttons and the wheel delta of one notch.
inline constexpr std::int32_t kVkLeftButton = 1;
inline constexpr std::int32_t kVkRightButton = 2;
inline constexpr std::int32_t kVkMiddleButton = 4;
inline constexpr std::int32_t kWheelNotch = 120;

// One game controller, as read once per frame. Axes run from -1000 to 1000 in the order
// X, Y, Z, Rx, Ry, Rz, slider 0, slider 1. A hat holds its angle in hundredths of a degree
// clockwise from up, or kHatCentred (any value with 0xFFFF in its low 16 bits) when centred.
struct ControllerState {
    static constexpr std::size_t kButtons = 32;
    static constexpr std::size_t kAxes = 8;
    static constexpr std::size_t kHats = 4;
    static constexpr std::uint32_t kHatCentred = 0xFFFFFFFFu;
    enum Axis : std::size_t { kX, kY, kZ, kRx, kRy, kRz, kSlider0, kSlider1 };

    std::array<bool, kButtons> buttons{};
    std::array<std::int32_t, kAxes> axes{};
    std::array<std::uint32_t, kHats> hats{kHatCentred, kHatCentred, kHatCentred, kHatCentred};
};

struct TouchPoint {
    std::int64_t finger = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The device state the input reads once per frame (the engine's per-frame input step).
class IInputDevice {
public:
    virtual ~IInputDevice();
    // Whether the main window (or the engine's dialog window) is the foreground window:
    // without it no key counts as pressed.
    virtual bool isForeground() = 0;
    // Whether the pointer is inside the main window's client area.
    virtual bool isPointerInClient() = 0;
    // The pointer position in window client pixels.
    virtual void pointerPosition(std::int32_t& x, std::int32_t& y) = 0;
    // The physical state of virtual-key code 0–255 (mouse buttons included). The generic
    // modifier codes 16, 17 and 18 are down while either of their sided variants is.
    virtual bool isKeyDown(std::int32_t code) = 0;
    // Whether the system swaps the left and right mouse buttons.
    virtual bool swapsMouseButtons() = 0;
    // Fills `state` and returns true when a controller gave input in this frame; false
    // when there is none or it could not be read (its keys then keep their states).
    virtual bool readController(ControllerState& state) = 0;
    virtual bool hasController() = 0;
    // Touch points currently down, in window client pixels.
    virtual bool hasTouch() = 0;
    virtual std::vector<TouchPoint> touchPoints() = 0;
    // Called once after every per-frame read: presses that came and went between two
    // reads have then been seen.
    virtual void endFrame() = 0;
};

// Where a frame's events come from: the window's event queue, or the headless script.
class IInputEventSource {
public:
    virtual ~IInputEventSource();
    // Appends the events of frame `frame` (frames count from 1) to `out`, in order.
    virtual void pollEvents(std::uint32_t frame, std::vector<InputEvent>& out) = 0;
};

// Device state kept from events: what the headless runner (and an event-driven window
// backend) hands to the input. A key or button pressed and released between two frame
// reads is reported down for one read, so a short tap is never lost. Wheel and Close events
// are not device state: the window passes those to the engine itself.
class CInputDeviceState : public IInputDevice {
public:
    void apply(const InputEvent& event);
    // The client area size; while it is 0 x 0 the pointer counts as inside.
    void setClientSize(std::int32_t width, std::int32_t height);
    void setForeground(bool foreground) { foreground_ = foreground; }
    void setSwapMouseButtons(bool swap) { swap_ = swap; }
    // A controller state for the next reads; nullptr removes the controller.
    void setController(const ControllerState* state);
    void setTouchAvailable(bool available) { touchAvailable_ = available; }

    bool isForeground() override { return foreground_; }
    bool isPointerInClient() override;
    void pointerPosition(std::int32_t& x, std::int32_t& y) override;
    bool isKeyDown(std::int32_t code) override;
    bool swapsMouseButtons() override { return swap_; }
    bool readController(ControllerState& state) override;
    bool hasController() override { return hasController_; }
    bool hasTouch() override { return touchAvailable_; }
    std::vector<TouchPoint> touchPoints() override;
    void endFrame() override;

private:
    bool rawDown(std::int32_t code) const;

    std::bitset<256> down_;
    std::bitset<256> tapped_;  // went down since the last frame read
    std::int32_t pointerX_ = 0;
    std::int32_t pointerY_ = 0;
    std::int32_t clientWidth_ = 0;
    std::int32_t clientHeight_ = 0;
    bool foreground_ = true;
    bool swap_ = false;
    bool hasController_ = false;
    ControllerState controller_;
    bool touchAvailable_ = false;
    std::map<std::int64_t, TouchPoint> touches_;
    std::map<std::int64_t, TouchPoint> tappedTouches_;  // lifted before a frame read saw them
};

}  // namespace velmira
