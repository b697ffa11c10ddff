/*
 * Tests CVelmiraInput, the per-frame key state machine, by feeding synthetic events to a
 * CInputDeviceState and driving update with a CVirtualClock. The fixture's frame() advances the
 * clock and then calls update, so every frame sees a new tick, and answers() packs the five
 * boolean queries of one code into a letter string. Cases cover the press, hold, repeat and
 * release cycle across the tick wrap, focus and pointer hiding, one-frame overrides and
 * injections, the wheel, the controller code layout, decide and click rules, touch, and the stage
 * coordinate transform.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/velmira_input.h"
#include "input/velmira_touch.h"
#include "platform/headless/virtual_clock.h"

namespace velmira {
namespace {

InputEvent keyEvent(std::int32_t code, bool down) {
    return {down ? InputEventType::KeyDown : InputEventType::KeyUp, code};
}
// The default position (10, 10) lies inside the 640 x 480 client area, so the button counts as
// down.
InputEvent buttonEvent(std::int32_t code, bool down, std::int32_t x = 10, std::int32_t y = 10) {
    return {down ? InputEventType::ButtonDown : InputEventType::ButtonUp, code, x, y};
}

class InputTest : public ::testing::Test {
protected:
    // The client size bounds where mouse buttons count; a pointer at x = 700 falls outside it.
    InputTest() { device.setClientSize(640, 480); }

    // One frame: the pacer moves the clock, then the engine reads the input.
    void frame(std::uint32_t ms = 16) {
        // The clock moves before update so each frame reads a later tick, as the step table traces
        // from tick 17.
        clock.advance(ms);
        input.update(clock.now());
    }
    // Letters P, D, E, U, C stand for push, down, down edge, up edge and decide, '-' for false; a
    // fresh press reads "PDE-C".
    std::string answers(std::int32_t code) {
        std::string s;
        s += input.isPush(code) ? 'P' : '-';
        s += input.isDown(code) ? 'D' : '-';
        s += input.isDownEdge(code) ? 'E' : '-';
        s += input.isUpEdge(code) ? 'U' : '-';
        s += input.isDecide(code) ? 'C' : '-';
        return s;
    }

    CVirtualClock clock;
    CInputDeviceState device;
    CVelmiraInput input{device};
};

TEST_F(InputTest, KeyGoesThroughPressHoldRepeatAndRelease) {
    struct Step {
        bool down;
        std::uint32_t advance;
        std::int32_t state;
        const char* answers;
    };
    // Pressed at tick 17: the repeat phase starts once the tick is past 17 + 500.
    const Step steps[] = {
        {true, 16, CInputBase::kPressed, "PDE-C"},    // tick 17
        {true, 16, CInputBase::kHeld, "-D---"},       // 33
        {true, 484, CInputBase::kHeld, "-D---"},      // 517: not yet past
        {true, 1, CInputBase::kRepeating, "PD---"},   // 518
        {true, 16, CInputBase::kRepeating, "PD---"},  // every repeat frame pushes again
        {false, 16, CInputBase::kReleased, "---U-"}, {false, 16, CInputBase::kUp, "-----"},
        {true, 16, CInputBase::kPressed, "PDE-C"},  // a new press, a new tick
    };
    int i = 0;
    for (const Step& s : steps) {
        // The device state is set before each frame, so each row gives the answers right after
        // that frame's update.
        device.apply(keyEvent(13, s.down));
        frame(s.advance);
        EXPECT_EQ(input.state(13), s.state) << "step " << i;
        EXPECT_EQ(answers(13), s.answers) << "step " << i;
        ++i;
    }
    // pressTick holds the tick of the latest new press, which is the last row's frame.
    EXPECT_EQ(input.pressTick(13), clock.now());
}

TEST_F(InputTest, RepeatSurvivesTheTickWrap) {
    // 256 ms before the wrap: the press is seen at 0xFFFFFF10, and 416 ms later the tick wraps to
    // 0xB0; the next 100 ms brings the hold to 516 ms, past the 500 ms repeat threshold.
    clock.set(0xFFFFFF00u);
    device.apply(keyEvent(65, true));
    frame();
    frame(416);  // past the wrap, 416 ms after the press
    EXPECT_EQ(input.state(65), CInputBase::kHeld);
    frame(100);
    EXPECT_EQ(input.state(65), CInputBase::kRepeating);
}

TEST_F(InputTest, TapBetweenTwoFramesIsStillSeen) {
    // Down and up both land before one update: that frame still reports the down edge, the next
    // the up edge.
    device.apply(keyEvent(32, true));
    device.apply(keyEvent(32, false));
    frame();
    EXPECT_TRUE(input.isDownEdge(32));
    frame();
    EXPECT_TRUE(input.isUpEdge(32));
}

TEST_F(InputTest, BackgroundWindowAndPointerOutsideHideKeys) {
    device.apply(keyEvent(13, true));
    device.apply(buttonEvent(1, true));
    frame();
    EXPECT_TRUE(input.isDown(13));
    EXPECT_TRUE(input.isDown(1));

    // Only the mouse button is hidden when the pointer leaves the client area; key 13 stays down.
    device.apply({InputEventType::PointerMove, 0, 700, 10});  // right of the client area
    EXPECT_TRUE(input.isDown(13));
    EXPECT_FALSE(input.isDown(1));

    device.apply({InputEventType::FocusLost});
    // Code 256 is the first controller code, so keys, mouse and controller are all silenced
    // without focus.
    for (std::int32_t code : {1, 13, 256})
        EXPECT_EQ(answers(code), "-----") << code;
    // An override is answered even in the background.
    input.overrideKey(13, CVelmiraInput::kOverrideDown);
    EXPECT_TRUE(input.isDown(13));
}

TEST_F(InputTest, OverrideAnswersFromItsBitsForOneFrame) {
    frame();
    input.overrideKey(40, CVelmiraInput::kOverridePush | CVelmiraInput::kOverrideDecide);
    EXPECT_EQ(answers(40), "P---C");
    // A non-zero override wins over the real state.
    device.apply(keyEvent(38, true));
    frame();
    input.overrideKey(38, CVelmiraInput::kOverrideUpEdge);
    EXPECT_EQ(answers(38), "---U-");
    // Overrides last one frame: 40 falls back to nothing and 38 to its real held state.
    frame();
    EXPECT_EQ(answers(40), "-----");
    EXPECT_EQ(answers(38), "-D---");
}

TEST_F(InputTest, WheelNotchIsSeenOnceAndWaitsToBeRead) {
    input.onWheel(240);  // two notches in one message: ignored
    input.onWheel(-120);
    frame();
    // Neither frame consumes the wheel-down notch: isDecide takes it once, and the code then reads
    // as up.
    frame();  // the per-frame read leaves the wheel codes alone
    EXPECT_FALSE(input.isUpEdge(keycode::kWheelUp));
    EXPECT_FALSE(input.isDown(keycode::kWheelUp));
    EXPECT_TRUE(input.isDecide(keycode::kWheelDown));
    EXPECT_FALSE(input.isDecide(keycode::kWheelDown));
    EXPECT_EQ(input.state(keycode::kWheelDown), CInputBase::kUp);

    // A one-notch message shows as down at once, without a frame, but never as a push.
    input.onWheel(120);
    EXPECT_TRUE(input.isDown(keycode::kWheelUp));
    EXPECT_FALSE(input.isPush(keycode::kWheelUp));
}

TEST_F(InputTest, InjectedStatesReplaceTheDeviceOneFrameEach) {
    input.inject(90, true);
    // The queue is consumed one entry per frame: true gives pressed, true gives held, false gives
    // released, then the still-down device presses again.
    input.inject(90, true);
    input.inject(90, false);
    input.inject(keycode::kWheelUp, true);  // not a key of the per-frame read
    device.apply(keyEvent(90, true));
    frame();
    EXPECT_EQ(input.state(90), CInputBase::kPressed);
    frame();
    EXPECT_EQ(input.state(90), CInputBase::kHeld);
    frame();
    EXPECT_EQ(input.state(90), CInputBase::kReleased);
    frame();  // the queue is empty: the device again
    EXPECT_EQ(input.state(90), CInputBase::kPressed);
    EXPECT_EQ(input.state(keycode::kWheelUp), CInputBase::kUp);
}

TEST_F(InputTest, SwappedButtonsExchangeLeftAndRight) {
    device.setSwapMouseButtons(true);
    // The swap is set before this object is built; it then reports physical button 1 as code 2.
    CVelmiraInput swapped(device);
    device.apply(buttonEvent(1, true));
    swapped.update(clock.now());
    EXPECT_TRUE(swapped.isDown(2));
    EXPECT_FALSE(swapped.isDown(1));
}

TEST_F(InputTest, ControllerMapsButtonsAxesAndHats) {
    struct Case {
        const char* what;
        void (*set)(ControllerState&);
        std::vector<std::int32_t> down;
    };
    // From the cases: buttons are 256 + index; axis i gives 288 + 2i when negative and one more
    // when positive, at magnitude 500 or more; hat h gives 304 + 4h plus 0 left, 1 up, 2 right, 3
    // down, e.g. hat 1 down is 311 and hat 3 left is 316.
    const Case cases[] = {
        {"button 0 and 31",
         [](ControllerState& s) { s.buttons[0] = s.buttons[31] = true; },
         {256, 287}},
        {"X left, Y down",
         [](ControllerState& s) {
             s.axes[0] = -500;
             s.axes[1] = 1000;
         },
         {288, 291}},
        {"X just inside",
         [](ControllerState& s) {
             s.axes[0] = -499;
             s.axes[1] = 499;
         },
         {}},
        {"Z, Rx, Ry, Rz",
         [](ControllerState& s) {
             s.axes[ControllerState::kZ] = 600;
             s.axes[ControllerState::kRx] = -600;
             s.axes[ControllerState::kRy] = 700;
             s.axes[ControllerState::kRz] = -700;
         },
         {293, 294, 297, 298}},
        {"sliders",
         [](ControllerState& s) {
             s.axes[6] = 500;
             s.axes[7] = -500;
         },
         {301, 302}},
        {"hat 0 up-ish", [](ControllerState& s) { s.hats[0] = 35999; }, {305}},
        {"hat 0 at 4500 is right", [](ControllerState& s) { s.hats[0] = 4500; }, {306}},
        {"hat 1 down", [](ControllerState& s) { s.hats[1] = 13500; }, {308 + 3}},
        {"hat 3 left", [](ControllerState& s) { s.hats[3] = 31499; }, {316}},
        {"hat centred by low word", [](ControllerState& s) { s.hats[2] = 0x1234FFFF; }, {}},
    };
    for (const Case& c : cases) {
        ControllerState pad;
        c.set(pad);
        device.setController(&pad);
        CVelmiraInput fresh(device);
        fresh.update(clock.now());
        std::vector<std::int32_t> down;
        // Scans the whole controller range 256 to 319; code 320 and above is outside it.
        for (std::int32_t code = 256; code < 320; ++code)
            if (fresh.isDown(code)) down.push_back(code);
        EXPECT_EQ(down, c.down) << c.what;
    }
}

TEST_F(InputTest, UnreadableControllerKeepsItsStates) {
    ControllerState pad;
    pad.buttons[3] = true;
    device.setController(&pad);
    frame();
    // Without a controller the frame leaves code 259 at kPressed instead of moving it to kHeld.
    device.setController(nullptr);  // a frame without controller input skips its codes
    frame();
    EXPECT_EQ(input.state(259), CInputBase::kPressed);
    EXPECT_FALSE(input.isDown(320));
    EXPECT_FALSE(input.isDown(-1));
}

TEST_F(InputTest, DecideOnReleaseAndDuringClickWaitRepeat) {
    // With release firing set, decide fires on the release frame and not on the press.
    input.setReleaseFires(13, true);
    device.apply(keyEvent(13, true));
    frame();
    EXPECT_FALSE(input.isDecide(13));
    device.apply(keyEvent(13, false));
    frame();
    EXPECT_TRUE(input.isDecide(13));
    input.setReleaseFires(13, false);

    // While a click wait with key repeat runs, a held key advances in its repeat frames;
    // a mouse button does not, and the plain decide test still fires once per press.
    input.setClickWaitRepeat(true);
    device.apply(keyEvent(32, true));
    device.apply(buttonEvent(1, true));
    frame();
    EXPECT_TRUE(input.isAdvance(32));
    // 600 ms is past the 500 ms threshold, so key 32 is in a repeat frame and advances again.
    frame(600);
    EXPECT_TRUE(input.isAdvance(32));
    EXPECT_FALSE(input.isDecide(32));
    EXPECT_FALSE(input.isAdvance(1));
    input.setClickWaitRepeat(false);
    EXPECT_FALSE(input.isAdvance(32));
}

TEST_F(InputTest, ClickIsTakenOncePerFrame) {
    device.apply(buttonEvent(1, true));
    frame();
    // takeClick consumes the frame's click; a later frame with a new press offers it again.
    EXPECT_TRUE(input.takeClick(1));
    EXPECT_FALSE(input.takeClick(1));
    EXPECT_TRUE(input.isDecide(1));  // the key configuration still sees the press
    device.apply(buttonEvent(1, false));
    frame();
    device.apply(buttonEvent(1, true));
    frame();
    EXPECT_TRUE(input.takeClick(1));
}

TEST_F(InputTest, TouchCountsAsLeftButtonUnlessSuspended) {
    device.setTouchAvailable(true);
    CVelmiraTouch touch(device);
    input.setTouch(&touch);
    device.apply({InputEventType::TouchDown, 0, 5, 6, 7});
    // Only the first touch is reported until multi-touch is switched on; it alone drives button 1.
    device.apply({InputEventType::TouchDown, 0, 50, 60, 8});
    frame();
    EXPECT_TRUE(input.isDownEdge(1));
    EXPECT_EQ(touch.points().size(), 1u);
    touch.setUseMultiTouch(true);
    EXPECT_EQ(touch.points().size(), 2u);

    touch.setSuspended(true);
    // Suspending touch releases button 1 at the next frame.
    frame();
    EXPECT_TRUE(input.isUpEdge(1));
}

TEST_F(InputTest, PointerInStageCoordinates) {
    // A 1280 x 720 stage in a 1920 x 1200 window: stage scale 1280/1920, bars of 60 above and
    // below.
    input.setStageTransform(1280.0f / 1920.0f, 0.0f, 60.0f);
    // x = 960 x 2/3 = 640; y = (600 - 60) x 2/3 = 360: the bar offset is removed in window pixels
    // before scaling.
    device.apply({InputEventType::PointerMove, 0, 960, 600});
    const StagePoint p = input.mousePosition();
    EXPECT_FLOAT_EQ(p.x, 640.0f);
    EXPECT_FLOAT_EQ(p.y, 360.0f);
    device.apply({InputEventType::PointerMove, 0, 0, 0});
    std::int32_t x = 0, y = 0;
    // The window origin lies in the top bar: (0 - 60) x 2/3 gives -40.
    input.mousePixel(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, -40);
    // The inverse transform: 640 x 3/2 = 960 and 360 x 3/2 + 60 = 600.
    input.stageToWindow(640.0f, 360.0f, x, y);
    EXPECT_EQ(x, 960);
    EXPECT_EQ(y, 600);
}

}  // namespace
}  // namespace velmira
