/*
 * Decides whether an input event ends the screen saver; the first pointer move sets the reference
 * that later moves are compared with.
 */
#include "app/screen_saver_guard.h"

namespace velmira {

bool CScreenSaverGuard::ends(const InputEvent& event) {
    switch (event.type) {
        case InputEventType::KeyDown:
        case InputEventType::Wheel:
            return true;
        case InputEventType::ButtonDown:
            return event.code == kVkLeftButton || event.code == kVkRightButton ||
                   event.code == kVkMiddleButton;
        case InputEventType::PointerMove:
            // While the reference is (0, 0) a move only sets it.
            if (refX_ == 0 && refY_ == 0) {
                refX_ = event.x;
                refY_ = event.y;
                return false;
            }
            // A first move reported at (0, 0) leaves the reference unset, so the next move sets it
            // again.
            return event.x != refX_ || event.y != refY_;
        default:
            return false;
    }
}

}  // namespace velmira
