#pragma once

#include <cstdint>

#include "platform/input_events.h"

namespace velmira {

// The screen-saver protocol of the main window: any key, mouse button or wheel ends a
// running screen saver, and so does the pointer moving away from where it was first seen
// (the first move only records the reference, since the system reports the resting
// pointer once when the window appears).
class CScreenSaverGuard {
public:
    // True when `event` ends the screen saver.
    bool ends(const InputEvent& event);

private:
    std::int32_t refX_ = 0;
    std::int32_t refY_ = 0;
};

}  // namespace velmira
