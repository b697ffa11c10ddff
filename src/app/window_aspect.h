#pragma once

#include <cstdint>

namespace velmira {

// Keeps a resizable window's client area at the aspect of its creation size. The window
// system reports only the new size, so the axis the user changed drives the other: after a
// width-driven correction the width drives again whenever it changed; after a height-driven
// one the width drives only when the height stayed as it was.
class CFixedAspect {
public:
    // aspect = creation width / creation height.
    explicit CFixedAspect(float aspect) : aspect_(aspect) {}

    // The client size that keeps the aspect for a resize from (oldWidth, oldHeight) to
    // (width, height); the result is written back into width and height. Returns true when
    // it differs from what was proposed.
    bool correct(std::int32_t oldWidth, std::int32_t oldHeight, std::int32_t& width,
                 std::int32_t& height);

    bool widthDrove() const { return widthDrove_; }

private:
    float aspect_;
    bool widthDrove_ = true;
};

}  // namespace velmira
