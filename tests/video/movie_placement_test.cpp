// The letterbox fit of full-window movies.

#include <gtest/gtest.h>

#include "video/movie_placement.h"

namespace velmira {
namespace {

TEST(MoviePlacement, FitsThePictureWithItsAspectAndCentresIt) {
    struct Case {
        int nativeWidth, nativeHeight, clientWidth, clientHeight;
        MoviePlacement expected;
    };
    const Case cases[] = {
        // Same aspect: the whole client area.
        {640, 480, 800, 600, {0, 0, 800, 600}},
        // Wider picture: full width, bars above and below.
        {1280, 720, 800, 600, {0, 75, 800, 525}},
        // Narrower picture: full height, bars left and right.
        {640, 480, 1280, 720, {160, 0, 1120, 720}},
        // Odd leftovers: the bar above gets the smaller half.
        {64, 32, 64, 47, {0, 7, 64, 39}},
        // The height is truncated: 100 / (3 / 1) = 33.33.
        {300, 100, 100, 100, {0, 33, 100, 66}},
        // Nothing to fit: the whole client area.
        {0, 480, 800, 600, {0, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        const MoviePlacement p =
            placeMovie(c.nativeWidth, c.nativeHeight, c.clientWidth, c.clientHeight);
        EXPECT_EQ(p.left, c.expected.left) << c.nativeWidth << "x" << c.nativeHeight;
        EXPECT_EQ(p.top, c.expected.top) << c.nativeWidth << "x" << c.nativeHeight;
        EXPECT_EQ(p.right, c.expected.right) << c.nativeWidth << "x" << c.nativeHeight;
        EXPECT_EQ(p.bottom, c.expected.bottom) << c.nativeWidth << "x" << c.nativeHeight;
    }
}

}  // namespace
}  // namespace velmira
