#pragma once

#include <cstdint>
#include <vector>

namespace velmira {

// What the input needs of the window for the pointer: showing and hiding the cursor, and
// moving the pointer. The window implements it.
class ICursorControl {
public:
    virtual ~ICursorControl();
    virtual void showCursor(bool visible) = 0;
    // Moves the pointer to (x, y) in window client pixels.
    virtual void warpPointer(std::int32_t x, std::int32_t y) = 0;
};

// Does nothing (no window).
class CNullCursorControl : public ICursorControl {
public:
    void showCursor(bool) override {}
    void warpPointer(std::int32_t, std::int32_t) override {}
};

// Records the calls (tests).
class CRecordingCursorControl : public ICursorControl {
public:
    struct Call {
        enum Kind { kShow, kHide, kWarp } kind;
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool operator==(const Call&) const = default;
    };
    void showCursor(bool visible) override {
        calls.push_back({visible ? Call::kShow : Call::kHide});
    }
    void warpPointer(std::int32_t x, std::int32_t y) override {
        calls.push_back({Call::kWarp, x, y});
    }
    std::vector<Call> calls;
};

// Cursor auto-hide, driven by the `mouse` tag: with a delay set, the cursor hides once the
// pointer has rested that long and shows again when it moves. `mouse hide` hides it for
// good (movement no longer shows it) until `mouse hide="0"`.
class CCursorAutoHide {
public:
    explicit CCursorAutoHide(ICursorControl& control) : control_(control) {}

    // The delay in ms, 0 = never hide. Turning auto-hide off shows a cursor that auto-hide
    // had hidden.
    void setDelay(std::uint32_t ms);
    std::uint32_t delay() const { return delay_; }
    // The window saw the pointer move (at engine time `now`).
    void onPointerMoved(std::uint32_t now);
    // Once per frame: hides the cursor when the pointer has rested for the delay.
    void update(std::uint32_t now);
    // `mouse hide`: hidden now and kept hidden.
    void hide();
    // `mouse hide="0"`: shown now, auto-hide resumes (the rest counts from `now`).
    void show(std::uint32_t now);

    bool isHidden() const { return hidden_; }
    bool isSuspended() const { return suspended_; }
    // Time of the last movement; 0 while hidden.
    std::uint32_t lastMove() const { return lastMove_; }

private:
    void setVisible(bool visible);

    ICursorControl& control_;
    std::uint32_t delay_ = 0;
    std::uint32_t lastMove_ = 0;
    bool hidden_ = false;
    bool suspended_ = false;
};

}  // namespace velmira
