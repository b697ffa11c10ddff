#include "platform/window_fit.h"

#include <gtest/gtest.h>

namespace velmira {
namespace {

TEST(WindowFit, KeepsWhatFitsAndShrinksTheRestToTheScreenWithItsAspect) {
    struct Case {
        std::int32_t width, height;                      // requested client size
        std::int32_t screenWidth, screenHeight;          //
        std::int32_t decorationWidth, decorationHeight;  //
        ClientSize expected;
    } cases[] = {
        {800, 600, 1920, 1080, 0, 0, {800, 600}},
        {1920, 1080, 1920, 1080, 0, 0, {1920, 1080}},  // exactly the screen
        {2560, 1440, 1920, 1080, 0, 0, {1920, 1080}},
        {3000, 1000, 1920, 1080, 0, 0, {1920, 640}},   // wider than the screen's aspect
        {1000, 2000, 1920, 1080, 0, 0, {540, 1080}},   // taller
        {1920, 1081, 1920, 1080, 0, 0, {1918, 1080}},  // floor(1080 * 1920/1081 + 0.5)
        // Decorations count: the window, not only its client area, must fit.
        {1920, 1080, 1920, 1080, 16, 39, {1851, 1041}},
        {1280, 1040, 1280, 1080, 16, 39, {1264, 1027}},  // here the width limits
        // A zero side asks for the whole screen.
        {0, 600, 1920, 1080, 0, 0, {1920, 1080}},
        {800, 0, 1920, 1080, 16, 39, {1904, 1041}},
    };
    for (const Case& c : cases) {
        const ClientSize got = fitClientToScreen(c.width, c.height, c.screenWidth, c.screenHeight,
                                                 c.decorationWidth, c.decorationHeight);
        EXPECT_EQ(got, c.expected) << c.width << "x" << c.height << " on " << c.screenWidth << "x"
                                   << c.screenHeight << " got " << got.width << "x" << got.height;
    }
}

}  // namespace
}  // namespace velmira
