/*
 * Checks how the SDL window turns SDL events into WindowEvents: keys become virtual key codes
 * without repeats, wheel notches become multiples of 120, close and quit both become Close, and
 * touch copies of mouse presses are dropped. It also checks that a missing display server gives an
 * error isNoDisplayError recognizes, and that under a real X server the client area gets the
 * requested size.
 */
#include "platform/sdl/sdl_window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace velmira {
namespace {

// The SDL window under the dummy video driver (set for every test run), fed with events
// pushed onto SDL's queue.
class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // create returns true on failure; the drain discards whatever events creating the window
        // queued, so each test sees only the events it pushes.
        ASSERT_FALSE(window.create(320, 240, "test", {}, error)) << error;
        drain();
    }
    std::vector<WindowEvent> drain() {
        std::vector<WindowEvent> out;
        for (WindowEvent e; window.pollEvent(e);)
            out.push_back(e);
        return out;
    }
    // SDL_PushEvent returns 1 when the event was queued.
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void pushKey(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        // The window ID and keysym are filled in as SDL would fill them for a real key press.
        e.key.windowID = SDL_GetWindowID(window.sdlWindow());
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        e.key.repeat = repeat;
        push(e);
    }
    void pushWheel(Sint32 y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        e.wheel.direction = direction;
        push(e);
    }
    CSdlWindow window;
};

TEST_F(SdlWindowTest, KeysArriveAsVirtualKeyCodesWithoutRepeats) {
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    // A nonzero repeat flag marks auto-repeat, which the window drops, leaving two events.
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, 1);
    pushKey(SDL_KEYUP, SDL_SCANCODE_A);
    const auto events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, WindowEvent::Kind::Input);
    EXPECT_EQ(events[0].input, (InputEvent{InputEventType::KeyDown, 13}));
    // The A scancode arrives as 65 and Return as 13.
    EXPECT_EQ(events[1].input, (InputEvent{InputEventType::KeyUp, 65}));
}

TEST_F(SdlWindowTest, WheelNotchesAreMultiplesOf120) {
    pushWheel(1);
    pushWheel(-1);
    pushWheel(2);
    // A flipped direction negates y, so 1 becomes -120.
    pushWheel(1, SDL_MOUSEWHEEL_FLIPPED);
    // A y of 0 yields no event, so five pushes give four deltas.
    pushWheel(0);  // horizontal only
    std::vector<std::int32_t> deltas;
    for (const WindowEvent& e : drain()) {
        ASSERT_EQ(e.input.type, InputEventType::Wheel);
        deltas.push_back(e.input.code);
    }
    EXPECT_EQ(deltas, (std::vector<std::int32_t>{120, -120, 240, -120}));
}

TEST_F(SdlWindowTest, CloseAndQuitBothAreTheCloseButton) {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(window.sdlWindow());
    push(close);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    const auto events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, WindowEvent::Kind::Close);
    EXPECT_EQ(events[1].kind, WindowEvent::Kind::Close);
}

TEST_F(SdlWindowTest, ButtonsAndPointerCarryTheirPosition) {
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_RIGHT;
    down.button.x = 30;
    down.button.y = 40;
    push(down);
    SDL_Event touchMouse = down;  // SDL's mouse copy of a touch is not a mouse press
    // SDL_TOUCH_MOUSEID in which marks the copy; only the first press remains, with button 2 for
    // right.
    touchMouse.button.which = SDL_TOUCH_MOUSEID;
    push(touchMouse);
    const auto events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].input, (InputEvent{InputEventType::ButtonDown, 2, 30, 40}));
}

TEST(SdlWindowDisplayTest, NoDisplayServerIsAClearError) {
    const char* saved = std::getenv("SDL_VIDEODRIVER");
    const std::string driver = saved ? saved : "";
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display ? display : "";
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string savedWayland = wayland ? wayland : "";
    // Forcing the x11 driver with neither DISPLAY nor WAYLAND_DISPLAY set makes window creation
    // fail.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    CSdlWindow window;
    std::string error;
    EXPECT_TRUE(window.create(320, 240, "", {}, error));
    EXPECT_TRUE(isNoDisplayError(error)) << error;
    // Restores all three variables; SDL_VIDEODRIVER is first set back to its old text and then
    // unset if it had none.
    setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
    if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
    if (wayland) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
    if (!saved) unsetenv("SDL_VIDEODRIVER");
}

// A real X server: the window gets exactly the requested client size. The test runs itself
// again under xvfb-run, where the inner run does the check.
TEST(SdlWindowXvfbTest, OpensAtTheRequestedClientSize) {
    // Set only in the inner run, which does the real check and returns.
    if (std::getenv("VELMIRA_INSIDE_XVFB")) {
        CSdlWindow window;
        std::string error;
        ASSERT_FALSE(window.create(640, 360, "xvfb", {false, true}, error)) << error;
        std::int32_t w = 0, h = 0;
        window.clientSize(w, h);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 360);
        window.present(nullptr, 640, 360, 0);
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = SDL_GetWindowID(window.sdlWindow());
        SDL_PushEvent(&close);
        bool closed = false;
        for (WindowEvent e; window.pollEvent(e);)
            closed = closed || e.kind == WindowEvent::Kind::Close;
        EXPECT_TRUE(closed);
        return;
    }
    // std::system returns nonzero when command -v cannot find xvfb-run.
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    // /proc/<pid>/exe names the running test binary, and the filter runs only this test in the
    // inner process; its output is discarded, so only the exit status counts.
    const std::string command =
        // The X libraries keep allocations to the end of the process.
        "VELMIRA_INSIDE_XVFB=1 SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 xvfb-run -a /proc/" +
        std::to_string(getpid()) +
        "/exe --gtest_filter=SdlWindowXvfbTest.OpensAtTheRequestedClientSize >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
}  // namespace velmira
