#pragma once

#include <cstdint>
#include <vector>

#include "platform/input_events.h"

namespace velmira {

// Touch input. A touch counts as the left mouse button in the per-frame read unless touch
// is suspended (a dialog owns the input). The gesture settings are kept for scripts; the
// points themselves come from the device in window pixels.
class CVelmiraTouch {
public:
    explicit CVelmiraTouch(IInputDevice& device) : device_(device) {}

    // Whether the device has touch input at all.
    bool isAvailable() { return device_.hasTouch(); }
    // A finger is down and touch is not suspended.
    bool isTouching();
    // Points down, in window pixels; with multi-touch off at most the first one.
    std::vector<TouchPoint> points();

    void setSuspended(bool suspended) { suspended_ = suspended; }
    bool isSuspended() const { return suspended_; }
    void setUseMultiTouch(bool on) { multiTouch_ = on; }
    bool useMultiTouch() const { return multiTouch_; }
    void setUseTouchHold(bool on) { touchHold_ = on; }
    bool useTouchHold() const { return touchHold_; }
    void setFlickSensitivity(std::int32_t value) { flickSensitivity_ = value; }
    std::int32_t flickSensitivity() const { return flickSensitivity_; }

private:
    IInputDevice& device_;
    bool suspended_ = false;
    bool multiTouch_ = false;
    bool touchHold_ = false;
    std::int32_t flickSensitivity_ = 0;
};

}  // namespace velmira
