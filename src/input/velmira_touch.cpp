/*
 * Reads touch from the device on each call; points ignores suspension and, without multi-touch,
 * keeps only the first point.
 */
#include "input/velmira_touch.h"

namespace velmira {

bool CVelmiraTouch::isTouching() {
    return !suspended_ && device_.hasTouch() && !device_.touchPoints().empty();
}

std::vector<TouchPoint> CVelmiraTouch::points() {
    if (!device_.hasTouch()) return {};
    std::vector<TouchPoint> all = device_.touchPoints();
    if (!multiTouch_ && all.size() > 1) all.resize(1);
    return all;
}

}  // namespace velmira
