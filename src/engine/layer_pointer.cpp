/*
 * Adapts the engine's input to the layers' mouse interface; each method forwards to one input
 * query about the pointer or the left button.
 */
#include "engine/layer_pointer.h"

#include "input/velmira_input.h"

#include <cstdint>

namespace velmira {

TPointI CLayerPointer::mousePosition() const {
    std::int32_t x = 0, y = 0;
    input_.mousePixel(x, y);
    return TPointI(x, y);
}

TPointF CLayerPointer::mousePositionF() const {
    const StagePoint p = input_.mousePosition();
    return TPointF(p.x, p.y);
}

TPointF CLayerPointer::mouseTargetPosition() const {
    std::int32_t x = 0, y = 0;
    input_.device().pointerPosition(x, y);
    // Adding 0.5 moves to the pixel centre: window pixel (10, 4) becomes the hit point (10.5,
    // 4.5).
    return TPointF(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
}

bool CLayerPointer::takeClick() {
    return input_.takeClick(keycode::kLeftButton);
}

bool CLayerPointer::clickTriggered() {
    return input_.isDecide(keycode::kLeftButton);
}

bool CLayerPointer::leftButtonDown() const {
    return input_.isDown(keycode::kLeftButton);
}

bool CLayerPointer::leftButtonPressed() const {
    return input_.isDownEdge(keycode::kLeftButton);
}

}  // namespace velmira
