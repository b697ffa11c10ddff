#pragma once

#include "display/layer.h"

namespace velmira {

class CVelmiraInput;

// The pointer and the left button as the layers see them, read from the engine's input.
// Stage positions come through the input's window-to-stage transform; the hit point is the
// centre of the pointer's window pixel, the space the world matrices map to (they include
// the stage-to-window screen matrix), so hits agree with what is drawn at any window scale
// and on neither letterbox bar.
class CLayerPointer : public IMouseSource {
public:
    // The input must outlive the pointer.
    explicit CLayerPointer(CVelmiraInput& input) : input_(input) {}

    TPointI mousePosition() const override;
    TPointF mousePositionF() const override;
    TPointF mouseTargetPosition() const override;
    // The input's trigger test for the left button, answered true once per frame.
    bool takeClick() override;
    // The input's trigger test for the left button, not taken.
    bool clickTriggered() override;
    bool leftButtonDown() const override;
    bool leftButtonPressed() const override;

private:
    CVelmiraInput& input_;
};

}  // namespace velmira
