/*
 * Maps easing names to numbers and back, and evaluates a curve at time t of duration d, from start
 * b by change c. A name's place in the table is its number, and easeValue switches on that number.
 * The in-out curves run their in half while t/(d/2) is below 1 and their out half above it. Bounce
 * and elastic curves go through helpers, and CEasingShape, when nonzero, replaces the back
 * overshoot, elastic amplitude and elastic period.
 */
#include "display/easing.h"

#include <cmath>
#include <cstdlib>

namespace velmira {

namespace {

// The curves were defined in single precision: these are the exact values of their float
// constants. (The in-out elastic period is 0.3f times 1.5 in float, one step above the float
// nearest to 0.45.)
constexpr double kHalfPi = 1.5707963705062866;
constexpr double kPi = 3.1415927410125732;
constexpr double kTwoPi = 6.2831854820251465;
constexpr double kBackOvershoot = 1.7015800476074219;
constexpr double kBackInOutFactor = 1.524999976158142;
constexpr double kElasticPeriod = 0.30000001192092896;
constexpr double kElasticInOutPeriod = 0.45000001788139343;

// The bounce thresholds and offsets: 1, 1.5, 2, 2.25, 2.5 and 2.625 over 2.75.
constexpr double kBounce1 = 0.3636363744735718;
constexpr double kBounce15 = 0.5454545617103577;
constexpr double kBounce2 = 0.7272727489471436;
constexpr double kBounce225 = 0.8181818127632141;
constexpr double kBounce25 = 0.9090909361839294;
constexpr double kBounce2625 = 0.9545454382896423;

// The index of a name is the number easeValue switches on, so this order must match its case
// labels.
constexpr std::string_view kNames[kEasingCount] = {
    "none",
    "easein_quad",
    "easeout_quad",
    "easeinout_quad",
    "easein_cubic",
    "easeout_cubic",
    "easeinout_cubic",
    "easein_quart",
    "easeout_quart",
    "easeinout_quart",
    "easein_quint",
    "easeout_quint",
    "easeinout_quint",
    "easein_expo",
    "easeout_expo",
    "easeinout_expo",
    "easein_circ",
    "easeout_circ",
    "easeinout_circ",
    "easein_sine",
    "easeout_sine",
    "easeinout_sine",
    "easein_back",
    "easeout_back",
    "easeinout_back",
    "easein_elastic",
    "easeout_elastic",
    "easeinout_elastic",
    "easein_bounce",
    "easeout_bounce",
    "easeinout_bounce",
};

// Four parabolas with the same curvature, each centred in its interval and lifted nearer to 1. For
// example, u = 0.5 falls in the second: u - kBounce15 ≈ -0.0455, giving c * (7.5625 * 0.00207 +
// 0.75) ≈ 0.766c. At u = 1 the last piece gives about c.
double bounceOut(double t, double b, double c, double d) {
    double u = t / d;
    if (u < kBounce1) return c * 7.5625 * u * u + b;
    if (u < kBounce2) {
        u -= kBounce15;
        return c * (7.5625 * u * u + 0.75) + b;
    }
    if (u < kBounce25) {
        u -= kBounce225;
        return c * (7.5625 * u * u + 0.9375) + b;
    }
    u -= kBounce2625;
    return c * (7.5625 * u * u + 0.984375) + b;
}

// Runs bounceOut backwards from d and subtracts it from c, so t = 0 gives about b and t = d gives
// b + c.
double bounceIn(double t, double b, double c, double d) {
    return c - bounceOut(d - t, 0.0, c, d) + b;
}

// The amplitude and phase of the elastic curves: the given amplitude when it is not smaller
// than the change (taken as a whole number), else the change itself with a quarter period.
void elasticShape(double c, double p, double amplitude, double& a, double& s) {
    // A zero amplitude always takes the second branch. With c = 100 and amplitude 150: a = 150 and
    // s = p / 2π * asin(2/3); with amplitude 50: a = 100 and s = p / 4.
    if (amplitude != 0.0 && amplitude >= std::fabs(std::trunc(c))) {
        a = amplitude;
        s = p / kTwoPi * std::asin(c / a);
    } else {
        a = c;
        s = p / 4.0;
    }
}

}  // namespace

// An unknown name gives 0, which easeValue treats as linear.
int easingNumber(std::string_view name) {
    for (int i = 0; i < kEasingCount; ++i) {
        if (kNames[i] == name) return i;
    }
    return 0;
}

std::string_view easingName(int easing) {
    // Numbers out of range give the first name instead of failing.
    return easing >= 0 && easing < kEasingCount ? kNames[easing] : kNames[0];
}

double easeValue(int easing, double t, double d, double b, double c, CEasingShape shape) {
    // A zero, negative or NaN duration jumps to the end value b + c, so no curve divides by it.
    if (!(d > 0.0)) return b + c;
    // A back amplitude of 0 means the default overshoot.
    const double back = shape.amplitude != 0.0 ? shape.amplitude : kBackOvershoot;
    double u;
    switch (easing) {
        case 1:
            u = t / d;
            return c * u * u + b;
        case 2:
            u = t / d;
            return -c * u * (u - 2.0) + b;
        case 3:
            // Time is scaled to 0..2 over the duration: below 1 the in curve rises to b + c/2,
            // above it the out curve, shifted by 2, finishes. For example, at t = d/4, u = 0.5 and
            // the result is b + c/8.
            u = t / (d / 2.0);
            if (u < 1.0) return c / 2.0 * u * u + b;
            return -c / 2.0 * ((u - 1.0) * (u - 3.0) - 1.0) + b;
        case 4:
            u = t / d;
            return c * u * u * u + b;
        case 5:
            u = t / d - 1.0;
            return c * (u * u * u + 1.0) + b;
        case 6:
            u = t / (d / 2.0);
            if (u < 1.0) return c / 2.0 * u * u * u + b;
            u -= 2.0;
            return c / 2.0 * (u * u * u + 2.0) + b;
        case 7:
            u = t / d;
            return c * u * u * u * u + b;
        case 8:
            u = t / d - 1.0;
            return -c * (u * u * u * u - 1.0) + b;
        case 9:
            u = t / (d / 2.0);
            if (u < 1.0) return c / 2.0 * u * u * u * u + b;
            u -= 2.0;
            return -c / 2.0 * (u * u * u * u - 2.0) + b;
        case 10:
            u = t / d;
            return c * u * u * u * u * u + b;
        case 11:
            u = t / d - 1.0;
            return c * (u * u * u * u * u + 1.0) + b;
        case 12:
            u = t / (d / 2.0);
            if (u < 1.0) return c / 2.0 * u * u * u * u * u + b;
            u -= 2.0;
            return c / 2.0 * (u * u * u * u * u + 2.0) + b;
        case 13:
            // The exponential curves never reach their ends exactly (2^-10 at t = 0), so the ends
            // are returned directly.
            if (t == 0.0) return b;
            return c * std::pow(2.0, 10.0 * (t / d - 1.0)) + b;
        case 14:
            if (t == d) return b + c;
            return c * (1.0 - std::pow(2.0, -10.0 * t / d)) + b;
        case 15:
            if (t == 0.0) return b;
            if (t == d) return b + c;
            u = t / (d / 2.0);
            if (u < 1.0) return c / 2.0 * std::pow(2.0, 10.0 * (u - 1.0)) + b;
            return c / 2.0 * (2.0 - std::pow(2.0, -10.0 * (u - 1.0))) + b;
        case 16:
            u = t / d;
            return -c * (std::sqrt(1.0 - u * u) - 1.0) + b;
        case 17:
            u = t / d - 1.0;
            return c * std::sqrt(1.0 - u * u) + b;
        case 18:
            u = t / (d / 2.0);
            if (u < 1.0) return -c / 2.0 * (std::sqrt(1.0 - u * u) - 1.0) + b;
            u -= 2.0;
            return c / 2.0 * (std::sqrt(1.0 - u * u) + 1.0) + b;
        case 19:
            return -c * std::cos(t / d * kHalfPi) + c + b;
        case 20:
            return c * std::sin(t / d * kHalfPi) + b;
        case 21:
            return -c / 2.0 * (std::cos(kPi * t / d) - 1.0) + b;
        case 22:
            u = t / d;
            // With the default overshoot the curve dips below b first: at u = 0.5 it gives c *
            // 0.25 * (2.70158 * 0.5 - 1.70158) ≈ -0.0877c.
            return c * u * u * ((back + 1.0) * u - back) + b;
        case 23:
            u = t / d - 1.0;
            return c * (u * u * ((back + 1.0) * u + back) + 1.0) + b;
        case 24: {
            // The in-out overshoot is the back amplitude times kBackInOutFactor, about 2.5949 by
            // default.
            const double s = back * kBackInOutFactor;
            u = t / (d / 2.0);
            if (u < 1.0) return c / 2.0 * (u * u * ((s + 1.0) * u - s)) + b;
            u -= 2.0;
            return c / 2.0 * (u * u * ((s + 1.0) * u + s) + 2.0) + b;
        }
        case 25:
        case 26: {
            // The ends are exact. Between them the sine's period is p time units (by default 0.3
            // of the duration), under a power-of-2 envelope that grows for the in curve and decays
            // for the out curve.
            if (t == 0.0) return b;
            u = t / d;
            if (u == 1.0) return b + c;
            const double p = shape.period != 0.0 ? shape.period : d * kElasticPeriod;
            double a, s;
            elasticShape(c, p, shape.amplitude, a, s);
            if (easing == 25)
                return -(a * std::pow(2.0, 10.0 * (u - 1.0)) *
                         std::sin(kTwoPi * (d * (u - 1.0) - s) / p)) +
                       b;
            return a * std::pow(2.0, -10.0 * u) * std::sin(kTwoPi * (d * u - s) / p) + c + b;
        }
        case 27: {
            if (t == 0.0) return b;
            u = t / (d / 2.0);
            // u reaches 2 only at t == d. The default period is 0.45 of the duration, and both
            // halves share the phase k.
            if (u == 2.0) return b + c;
            const double p = shape.period != 0.0 ? shape.period : d * kElasticInOutPeriod;
            double a, s;
            elasticShape(c, p, shape.amplitude, a, s);
            const double k = std::sin(kTwoPi * (d * (u - 1.0) - s) / p);
            if (u < 1.0) return -0.5 * a * std::pow(2.0, 10.0 * (u - 1.0)) * k + b;
            return 0.5 * a * std::pow(2.0, -10.0 * (u - 1.0)) * k + c + b;
        }
        case 28:
            return bounceIn(t, b, c, d);
        case 29:
            return bounceOut(t, b, c, d);
        case 30:
            // Each half runs the whole bounce at double speed and half height. The second half
            // adds c/2, so it carries on from b + c/2.
            if (t < d / 2.0) return bounceIn(t * 2.0, 0.0, c, d) * 0.5 + b;
            return bounceOut(t * 2.0 - d, 0.0, c, d) * 0.5 + c * 0.5 + b;
        default:
            // Number 0 ("none") and unknown numbers are linear: t = d/2 gives b + c/2.
            return c / d * t + b;
    }
}

}  // namespace velmira
