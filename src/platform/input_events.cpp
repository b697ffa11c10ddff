/*
 * Keeps, from a stream of events, the device state that the input reads each frame. apply updates
 * key bits, pointer position, touches and focus, and the getters answer from that state. endFrame
 * clears what was held over for one read only: a press released before a read, and a lifted touch.
 */
#include "platform/input_events.h"

namespace velmira {

IInputDevice::~IInputDevice() = default;
IInputEventSource::~IInputEventSource() = default;

namespace {

bool isVirtualKey(std::int32_t code) {
    return code >= 0 && code < 256;
}

}  // namespace

void CInputDeviceState::apply(const InputEvent& event) {
    // There are two switches because button events change both the key bits and the pointer
    // position.
    switch (event.type) {
        case InputEventType::KeyDown:
        case InputEventType::ButtonDown:
            // Codes outside 0–255 would index past the bitsets, so they change no key state.
            if (isVirtualKey(event.code)) {
                down_.set(static_cast<std::size_t>(event.code));
                // tapped_ is cleared only by endFrame. KeyDown 65 then KeyUp 65 before a read
                // still reports 65 down for that read.
                tapped_.set(static_cast<std::size_t>(event.code));
            }
            break;
        case InputEventType::KeyUp:
        case InputEventType::ButtonUp:
            if (isVirtualKey(event.code)) down_.reset(static_cast<std::size_t>(event.code));
            break;
        default:
            break;
    }
    switch (event.type) {
        case InputEventType::PointerMove:
        case InputEventType::ButtonDown:
        case InputEventType::ButtonUp:
            pointerX_ = event.x;
            pointerY_ = event.y;
            break;
        case InputEventType::TouchDown:
        case InputEventType::TouchMove:
            // A new touch on a finger drops its lifted entry, so the same finger is not reported
            // twice.
            touches_[event.finger] = TouchPoint{event.finger, event.x, event.y};
            tappedTouches_.erase(event.finger);
            break;
        case InputEventType::TouchUp: {
            const auto it = touches_.find(event.finger);
            if (it != touches_.end()) {
                // A lifted finger is kept until the next endFrame, so a touch that came and went
                // between reads is still seen once.
                tappedTouches_[event.finger] = it->second;
                touches_.erase(it);
            }
            break;
        }
        case InputEventType::FocusGained:
            foreground_ = true;
            break;
        case InputEventType::FocusLost:
            foreground_ = false;
            break;
        default:
            break;
    }
}

void CInputDeviceState::setClientSize(std::int32_t width, std::int32_t height) {
    clientWidth_ = width;
    clientHeight_ = height;
}

void CInputDeviceState::setController(const ControllerState* state) {
    hasController_ = state != nullptr;
    // nullptr keeps the last stored state but marks the controller absent, so readController
    // returns false.
    if (state) controller_ = *state;
}

bool CInputDeviceState::isPointerInClient() {
    // Every position counts as inside only when both sides are 0 or less.
    if (clientWidth_ <= 0 && clientHeight_ <= 0) return true;
    return pointerX_ >= 0 && pointerY_ >= 0 && pointerX_ < clientWidth_ &&
           pointerY_ < clientHeight_;
}

void CInputDeviceState::pointerPosition(std::int32_t& x, std::int32_t& y) {
    x = pointerX_;
    y = pointerY_;
}

bool CInputDeviceState::rawDown(std::int32_t code) const {
    const auto i = static_cast<std::size_t>(code);
    return down_.test(i) || tapped_.test(i);
}

bool CInputDeviceState::isKeyDown(std::int32_t code) {
    if (!isVirtualKey(code)) return false;
    switch (code) {
        case 16:  // Shift: either side
            // Codes 160/161, 162/163 and 164/165 are the sided variants of Shift, Ctrl and Alt;
            // either one down makes the generic code down.
            return rawDown(16) || rawDown(160) || rawDown(161);
        case 17:  // Ctrl
            return rawDown(17) || rawDown(162) || rawDown(163);
        case 18:  // Alt
            return rawDown(18) || rawDown(164) || rawDown(165);
        default:
            return rawDown(code);
    }
}

bool CInputDeviceState::readController(ControllerState& state) {
    if (!hasController_) return false;
    state = controller_;
    return true;
}

std::vector<TouchPoint> CInputDeviceState::touchPoints() {
    std::vector<TouchPoint> points;
    points.reserve(touches_.size() + tappedTouches_.size());
    for (const auto& [finger, point] : touches_)
        points.push_back(point);
    for (const auto& [finger, point] : tappedTouches_)
        points.push_back(point);
    return points;
}

void CInputDeviceState::endFrame() {
    tapped_.reset();
    tappedTouches_.clear();
}

}  // namespace velmira
