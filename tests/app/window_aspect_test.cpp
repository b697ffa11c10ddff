#include "app/window_aspect.h"

#include <gtest/gtest.h>

#include "app/screen_saver_guard.h"

namespace velmira {
namespace {

// A 4:3 window resized in steps; each step starts from the previous corrected size, so the
// driving axis remembered from the last step matters.
TEST(FixedAspectTest, TheChangedAxisDrivesTheOther) {
    struct Step {
        std::int32_t w, h;  // proposed
        std::int32_t wantW, wantH;
        bool widthDrove;
    };
    const Step steps[] = {
        {1000, 600, 1000, 750, true},     // right edge dragged: the height follows
        {1000, 900, 1200, 900, false},    // bottom edge dragged: the width follows
        {1300, 1000, 1333, 1000, false},  // after a height step, a corner keeps the height
        {1400, 1000, 1400, 1050, true},   // only the width changed: it drives again
        {1500, 1100, 1500, 1125, true},   // after a width step, a corner keeps the width
        {1500, 1125, 1500, 1125, false},  // the echo of a correction: nothing to do
    };
    CFixedAspect aspect(800.0f / 600.0f);
    std::int32_t oldW = 800, oldH = 600;
    for (const Step& s : steps) {
        std::int32_t w = s.w, h = s.h;
        const bool changed = aspect.correct(oldW, oldH, w, h);
        EXPECT_EQ(w, s.wantW) << s.w << "x" << s.h;
        EXPECT_EQ(h, s.wantH) << s.w << "x" << s.h;
        EXPECT_EQ(changed, w != s.w || h != s.h);
        EXPECT_EQ(aspect.widthDrove(), s.widthDrove) << s.w << "x" << s.h;
        oldW = w;
        oldH = h;
    }
}

TEST(ScreenSaverGuardTest, FirstMoveOnlySetsTheReference) {
    CScreenSaverGuard guard;
    EXPECT_FALSE(guard.ends({InputEventType::PointerMove, 0, 10, 20}));
    EXPECT_FALSE(guard.ends({InputEventType::PointerMove, 0, 10, 20}));
    EXPECT_TRUE(guard.ends({InputEventType::PointerMove, 0, 11, 20}));
}

TEST(ScreenSaverGuardTest, KeysButtonsAndWheelEndIt) {
    for (const InputEvent& e : {InputEvent{InputEventType::KeyDown, 65},
                                InputEvent{InputEventType::ButtonDown, kVkRightButton},
                                InputEvent{InputEventType::Wheel, -kWheelNotch}}) {
        CScreenSaverGuard guard;
        EXPECT_TRUE(guard.ends(e)) << static_cast<int>(e.type);
    }
    CScreenSaverGuard guard;
    EXPECT_FALSE(guard.ends({InputEventType::KeyUp, 65}));
    EXPECT_FALSE(guard.ends({InputEventType::FocusLost}));
}

}  // namespace
}  // namespace velmira
