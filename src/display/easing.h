#pragma once

#include <cstdint>
#include <string_view>

namespace velmira {

// The easing curves of tweens, by number: 0 linear, then in, out and in-out for quad, cubic,
// quart, quint, expo, circ, sine, back, elastic and bounce (1-30).
inline constexpr int kEasingCount = 31;

// The number of an easing name ("none", "easein_quad", ... "easeinout_bounce"), compared
// exactly; a missing or unknown name is 0 (linear).
int easingNumber(std::string_view name);
// The name of an easing number; "none" outside 0-30.
std::string_view easingName(int easing);

// The shape parameters of the back and elastic curves; 0 selects their defaults.
struct CEasingShape {
    double amplitude = 0.0;  // overshoot of the back curves, amplitude of the elastic curves
    double period = 0.0;     // period of the elastic curves
};

// The eased value at time t of a change from b by c over the duration d (t and d in the same
// unit, 0 <= t <= d). Numbers outside 1-30 are linear. A duration of 0 gives the end value.
double easeValue(int easing, double t, double d, double b, double c, CEasingShape shape = {});

}  // namespace velmira
