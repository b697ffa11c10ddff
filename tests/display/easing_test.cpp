/*
 * Tests the easing tables and easeValue. easingNumber and easingName convert between curve names
 * and table indices. easeValue(easing, t, duration, begin, change, shape) returns the curve's
 * value at time t. Checks cover every curve at fixed points, exact ends and degenerate inputs, and
 * shape parameters that replace the back overshoot and the elastic amplitude and period.
 */
#include "display/easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace velmira {
namespace {

// Both directions must round-trip for each index, so the array order fixes the numbers: inserting
// a curve in the middle would renumber every curve after it.
TEST(Easing, NamesMapToNumbersInTableOrder) {
    const char* const names[kEasingCount] = {"none",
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
                                             "easeinout_bounce"};
    for (int i = 0; i < kEasingCount; ++i) {
        EXPECT_EQ(easingNumber(names[i]), i) << names[i];
        EXPECT_EQ(easingName(i), names[i]);
    }
    // Missing, unknown and differently cased names are linear.
    for (const char* other : {"", "EaseIn_Quad", "easein_quad ", "linear", "easein"})
        EXPECT_EQ(easingNumber(other), 0) << other;
}

// Every curve at a quarter, a half and three quarters of a change from 10 by 100 over 1000:
// values worked out from the curve definitions with their single-precision constants, so a
// curve written with double-precision pi or overshoot, or with its terms in another order,
// shows here.
TEST(Easing, EveryCurveGivesItsValues) {
    // Each row holds the expected values at t = 250, 500 and 750 with begin 10 and change 100. For
    // example, easein_quad at 250 gives u = 0.25 and 10 + 100 * 0.0625 = 16.25. Values outside
    // 10..110, such as 118.77 for easeout_back or 1.23 for easein_back, are the curves' overshoot.
    const struct {
        int easing;
        double values[3];
    } cases[] = {
        {0, {35.0, 60.0, 85.0}},
        {1, {16.25, 35.0, 66.25}},
        {2, {53.75, 85.0, 103.75}},
        {3, {22.5, 60.0, 97.5}},
        {4, {11.5625, 22.5, 52.1875}},
        {5, {67.8125, 97.5, 108.4375}},
        {6, {16.25, 60.0, 103.75}},
        {7, {10.390625, 16.25, 41.640625}},
        {8, {78.359375, 103.75, 109.609375}},
        {9, {13.125, 60.0, 106.875}},
        {10, {10.09765625, 13.125, 33.73046875}},
        {11, {86.26953125, 106.875, 109.90234375}},
        {12, {11.5625, 60.0, 108.4375}},
        {13, {10.552427172801991, 13.125, 27.67766952966369}},
        {14, {92.32233047033631, 106.875, 109.447572827198}},
        {15, {11.5625, 60.0, 108.4375}},
        {16, {13.175416344814575, 23.39745962155614, 43.85621722338523}},
        {17, {76.14378277661477, 96.60254037844386, 106.82458365518542}},
        {18, {16.69872981077807, 60.0, 103.30127018922192}},
        {19, {17.61204716706196, 39.28932342677628, 71.73165979229543}},
        {20, {48.26834424611044, 80.71067966408575, 102.38795450570049}},
        {21, {24.64466171338814, 60.0000021855695, 95.35534137747382}},
        {22, {3.58634352684021, 1.2302494049072266, 28.25903058052063}},
        {23, {91.74096941947937, 118.76975059509277, 116.41365647315979}},
        {24, {0.03181542479694599, 60.0, 119.96818457520305}},
        {25, {9.447572827198016, 8.437499780792038, 18.838834479413713}},
        {26, {101.16116685896885, 111.56250045580279, 110.55242717280197}},
        {27, {11.196944481973512, 60.00000000000005, 108.80305543022293}},
        {28, {12.734375558793516, 33.43749888241271, 62.734375}},
        {29, {57.265625, 86.56250111758729, 107.26562444120648}},
        {30, {21.718749441206356, 60.0, 98.28125055879364}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 3; ++i) {
            // t runs over 250, 500 and 750, i.e. u = 0.25, 0.5 and 0.75 of the duration.
            const double t = 250.0 * (i + 1);
            // EXPECT_DOUBLE_EQ allows only a few ulps, which is tight enough to tell a
            // single-precision constant from a double-precision one.
            EXPECT_DOUBLE_EQ(easeValue(c.easing, t, 1000.0, 10.0, 100.0), c.values[i])
                << easingName(c.easing) << " at " << t;
        }
    }
}

TEST(Easing, EndsAndDegenerateInputs) {
    // The expo and elastic curves meet their ends exactly.
    EXPECT_EQ(easeValue(13, 0, 700, 3, 50), 3.0);
    EXPECT_EQ(easeValue(14, 700, 700, 3, 50), 53.0);
    EXPECT_EQ(easeValue(15, 0, 700, 3, 50), 3.0);
    EXPECT_EQ(easeValue(15, 700, 700, 3, 50), 53.0);
    for (const int elastic : {25, 26, 27}) {
        EXPECT_EQ(easeValue(elastic, 0, 700, 3, 50), 3.0) << elastic;
        EXPECT_EQ(easeValue(elastic, 700, 700, 3, 50), 53.0) << elastic;
    }
    // The single-precision quarter turn: the sine curves stop a hair off their ends.
    EXPECT_EQ(easeValue(20, 1, 1, 0, 1), std::sin(1.5707963705062866));
    EXPECT_NE(easeValue(20, 1, 1, 0, 1), 1.0);
    // Numbers outside the table are linear; no duration gives the end value.
    EXPECT_EQ(easeValue(31, 250, 1000, 10, 100), 35.0);
    EXPECT_EQ(easeValue(-1, 250, 1000, 10, 100), 35.0);
    // With zero duration the result is begin + change = 110 even at t = 0, without dividing by the
    // duration.
    EXPECT_EQ(easeValue(5, 0, 0, 10, 100), 110.0);
}

// The optional pair replaces the defaults: the first value is the back overshoot or the elastic
// amplitude, the second the elastic period. In the back case, overshoot 2 at u = 0.5 gives 100 *
// 0.25 * (3 * 0.5 - 2) = -12.5.
TEST(Easing, ShapeParametersReplaceTheDefaults) {
    // Back: the overshoot.
    EXPECT_DOUBLE_EQ(easeValue(22, 500, 1000, 0, 100, {2.0, 0.0}), 100 * 0.25 * (3 * 0.5 - 2));
    // Elastic: a period of its own; an amplitude not smaller than the change sets the phase
    // by asin, a smaller one is ignored.
    const double p = 200, s = p / 4;
    // u is t / duration = 500 / 1000.
    const double u = 0.5;
    // Expected easein_elastic with its default phase s = p / 4 = 50; 6.2831854820251465 is 2 pi
    // rounded to single precision, matching the curve's constant.
    const double plain = -(100 * std::pow(2.0, 10 * (u - 1)) *
                           std::sin(6.2831854820251465 * (1000 * (u - 1) - s) / p));
    EXPECT_DOUBLE_EQ(easeValue(25, 500, 1000, 0, 100, {0.0, p}), plain);
    // Amplitude 50 is below the change of 100, so it is ignored and the result equals the
    // zero-amplitude case.
    EXPECT_DOUBLE_EQ(easeValue(25, 500, 1000, 0, 100, {50.0, p}), plain);
    // With amplitude 200 the phase becomes p / (2 pi) * asin(0.5), about 200 / 12 = 16.7 instead
    // of the default 50, and the amplitude scales the whole curve.
    const double a = 200, phase = p / 6.2831854820251465 * std::asin(100 / a);
    EXPECT_DOUBLE_EQ(easeValue(25, 500, 1000, 0, 100, {a, p}),
                     -(a * std::pow(2.0, 10 * (u - 1)) *
                       std::sin(6.2831854820251465 * (1000 * (u - 1) - phase) / p)));
}

}  // namespace
}  // namespace velmira
