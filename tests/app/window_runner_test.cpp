/*
 * Drives CWindowRunner against a fake window that only records what it is asked to do. Each test
 * calls run() once, which boots the engine from a scenario string and builds the runner. The test
 * then calls frame() and handle(), and checks the fake's fields or the engine's state. A virtual
 * clock stays installed for the fixture's whole life, so frames never depend on real time.
 */
#include "app/window_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "platform/clock.h"
#include "platform/headless/virtual_clock.h"
#include "support/movie_fixtures.h"

namespace velmira {
namespace {

// A window that records what the runner asks of it.
class CFakeWindow : public IWindow {
public:
    // Keeps the requested size, so later clientSize() reads return it, and returns false without
    // touching the error text.
    bool create(std::int32_t w, std::int32_t h, const std::string&, WindowStyle,
                std::string&) override {
        width = w;
        height = h;
        return false;
    }
    bool pollEvent(WindowEvent&) override { return false; }
    void setTitle(const std::string& t) override { titles.push_back(t); }
    void toggleFullscreen() override { fullscreen = !fullscreen; }
    bool isFullscreen() const override { return fullscreen; }
    void minimize() override { ++minimized; }
    // Counts as minimised while more minimize() calls than restore() calls have come, so two
    // minimises and one restore still count as minimised.
    bool isMinimized() const override { return minimized > restored; }
    void restore() override { ++restored; }
    void setClientSize(std::int32_t w, std::int32_t h) override {
        width = w;
        height = h;
        ++resizes;
    }
    void clientSize(std::int32_t& w, std::int32_t& h) const override {
        w = width;
        h = height;
    }
    void present(const std::uint32_t* pixels, std::int32_t w, std::int32_t h,
                 std::int32_t pitch) override {
        ++presents;
        // The middle pixel and the top-left one, as 0xRRGGBB.
        if (pixels != nullptr && w > 0 && h > 0) {
            // pitch is taken as bytes per row of 4-byte pixels, so pitch / 4 is the row stride in
            // pixels: for 800 x 600 with pitch 3200 the middle is index 300 * 800 + 400 = 240400.
            // The mask drops the top byte.
            middle = pixels[(h / 2) * (pitch / 4) + w / 2] & 0xFFFFFFu;
            corner = pixels[0] & 0xFFFFFFu;
        }
    }
    void showCursor(bool) override {}
    void warpPointer(std::int32_t, std::int32_t) override {}
    bool readController(ControllerState&) override { return false; }

    std::int32_t width = 800, height = 600;
    std::vector<std::string> titles;
    bool fullscreen = false;
    int minimized = 0, restored = 0, resizes = 0, presents = 0;
    std::uint32_t middle = 0, corner = 0;
};

WindowEvent key(InputEventType type, std::int32_t code) {
    WindowEvent e;
    e.input = {type, code};
    return e;
}

WindowEvent windowEvent(WindowEvent::Kind kind, std::int32_t w = 0, std::int32_t h = 0) {
    WindowEvent e;
    e.kind = kind;
    e.width = w;
    e.height = h;
    return e;
}

class WindowRunnerTest : public test::EngineTest {
protected:
    // The clock is installed before any engine boots and removed in the destructor, so no later
    // test sees a clock that has gone out of scope.
    WindowRunnerTest() { setClock(&clock_); }
    ~WindowRunnerTest() override { setClock(nullptr); }
    CWindowRunner& run(const std::string& mainText, CWindowRunner::Settings settings = {}) {
        // The window is handed over before boot(), and the runner is held in runner_ so the
        // returned reference stays valid for the whole test; a second run() would destroy the
        // first runner.
        useWindow(&window);
        boot(mainText);
        runner_ = std::make_unique<CWindowRunner>(window, engine(), device, settings);
        return *runner_;
    }
    CFakeWindow window;

private:
    CVirtualClock clock_;
    std::unique_ptr<CWindowRunner> runner_;
};

TEST_F(WindowRunnerTest, CloseButtonEndsTheGameWhenNothingHandlesIt) {
    CWindowRunner& r = run("ようこそ@\n");
    // frame() returns false while the game runs; after a close that nothing handles, the next
    // frame returns true.
    EXPECT_FALSE(r.frame());
    EXPECT_FALSE(r.handle(windowEvent(WindowEvent::Kind::Close)));
    EXPECT_TRUE(r.frame());
}

TEST_F(WindowRunnerTest, AltEnterExecAndMaximiseToggleFullscreen) {
    CWindowRunner& r = run("[exec command=\"fullscreen\"]text@\n");
    r.frame();
    EXPECT_TRUE(window.fullscreen);
    // Enter alone is a key; with Alt held it belongs to the window.
    r.handle(key(InputEventType::KeyDown, 13));
    r.handle(key(InputEventType::KeyUp, 13));
    EXPECT_TRUE(window.fullscreen);
    // With key 164 held down, the Enter KeyDown toggles fullscreen at once, and the key-ups that
    // follow change nothing.
    r.handle(key(InputEventType::KeyDown, 164));
    r.handle(key(InputEventType::KeyDown, 13));
    EXPECT_FALSE(window.fullscreen);
    r.handle(key(InputEventType::KeyUp, 13));
    r.handle(key(InputEventType::KeyUp, 164));

    r.handle(windowEvent(WindowEvent::Kind::Maximized));
    EXPECT_TRUE(window.fullscreen);
    // Without this variable a maximise turns into fullscreen; once it is 1, the window stays
    // windowed. The fake's flag is reset by hand so the second check starts from windowed.
    engine().variables().setInt("s.enablemaximizedwindow", 1);
    window.fullscreen = false;
    r.handle(windowEvent(WindowEvent::Kind::Maximized));
    EXPECT_FALSE(window.fullscreen);  // an ordinary maximised window
}

TEST_F(WindowRunnerTest, TheScenarioReadsWhetherTheWindowIsFullscreenOrMinimised) {
    CWindowRunner& r =
        run("[var name=\"f.fs0\" system=\"fullscreen\"][var name=\"f.mn0\" system=\"minimize\"]"
            "[exec command=\"fullscreen\"][exec command=\"minimize\"]"
            "[var name=\"f.fs1\" system=\"fullscreen\"][var name=\"f.mn1\" system=\"minimize\"]"
            "text@\n");
    r.frame();
    CVelmiraVariables& v = engine().variables();
    // Values read before the exec tags are 0 and after them 1, so each tag reads the window's
    // state at that moment.
    EXPECT_EQ(v.find("f.fs0")->getInt(), 0);
    EXPECT_EQ(v.find("f.mn0")->getInt(), 0);
    EXPECT_EQ(v.find("f.fs1")->getInt(), 1);
    EXPECT_EQ(v.find("f.mn1")->getInt(), 1);
}

TEST_F(WindowRunnerTest, CaptionBecomesTheTitleOnce) {
    CWindowRunner& r = run("[caption data=\"ゲーム\"]text@\n");
    r.frame();
    r.frame();
    // Two frames give one title, so the caption is passed to the window only once.
    EXPECT_EQ(window.titles, (std::vector<std::string>{"ゲーム"}));
}

TEST_F(WindowRunnerTest, FixedAspectCorrectsAResize) {
    CWindowRunner::Settings settings;
    settings.fixedAspect = true;
    CWindowRunner& r = run("ようこそ@\n", settings);
    // Against the 800 x 600 window's 4:3 ratio, a proposed 1000 x 600 becomes 1000 x 750 through
    // setClientSize.
    r.handle(windowEvent(WindowEvent::Kind::Resized, 1000, 600));
    EXPECT_EQ(window.width, 1000);
    EXPECT_EQ(window.height, 750);
    // The corrected size comes back as a resize of its own and is left alone.
    r.handle(windowEvent(WindowEvent::Kind::Resized, 1000, 750));
    // There is only one resize in all: the echoed 1000 x 750 already fits the ratio and brings no
    // second setClientSize.
    EXPECT_EQ(window.resizes, 1);
}

TEST_F(WindowRunnerTest, FramesAreDrawnAndAResizeRefitsTheStage) {
    CWindowRunner& r = run("ようこそ@\n");
    r.frame();
    EXPECT_EQ(window.presents, 1);
    EXPECT_EQ(engine().stage().renderer()->width(), 800);
    // The fake's size is changed directly too, so clientSize() agrees with the event.
    window.width = 1200;
    window.height = 900;
    r.handle(windowEvent(WindowEvent::Kind::Resized, 1200, 900));
    EXPECT_EQ(engine().stage().renderer()->width(), 1200);
    // 1200 / 800 gives a scale of 1.5, and the window point (600, 450) maps back to stage x = 600
    // / 1.5 = 400.
    EXPECT_FLOAT_EQ(engine().stage().scale(), 1.5f);
    // The pointer is mapped back into stage pixels the same way.
    EXPECT_FLOAT_EQ(engine().input().windowToStage(600, 450).x, 400.0f);
}

TEST_F(WindowRunnerTest, TheWindowShowsAFullWindowMovieLetterboxed) {
    // A 64 x 16 red movie in the 800 x 600 window: full width, bars above and below.
    test::MovieSpec spec;
    spec.width = 64;
    spec.height = 16;
    spec.colours.assign(5, 0xFF0000u);
    // The movie is written into dir_ under the name that the video tag asks for.
    ASSERT_FALSE(test::writeMovie(dir_ + "/op.avi", spec));
    CWindowRunner& r =
        run("[lyc id=\"bg\" width=\"800\" height=\"600\" color=\"00FF00\"]"
            "[flip][video file=\"op.avi\"][stop]\n");
    r.frame();
    EXPECT_EQ(engine().state(), engine_state::kVideo);
    // A 4:1 movie fitted to 800 x 600 becomes 800 x 200 and fills rows 200 to 399. The middle row
    // 300 is red within 12 per channel, while row 0 lies in a black bar rather than on the green
    // background.
    EXPECT_NEAR(static_cast<int>(window.middle >> 16), 255, 12);
    EXPECT_NEAR(static_cast<int>((window.middle >> 8) & 0xFF), 0, 12);
    EXPECT_EQ(window.corner, 0x000000u);
}

TEST_F(WindowRunnerTest, ScreenSaverEndsOnInputButNotOnTheFirstMove) {
    CWindowRunner::Settings settings;
    settings.screenSaver = true;
    CWindowRunner& r = run("ようこそ@\n", settings);
    WindowEvent move;
    move.input = {InputEventType::PointerMove, 0, 5, 5};
    // The first move only records (5, 5), and repeating it changes nothing; moving to x 6 ends the
    // screen saver, which handle reports as true.
    EXPECT_FALSE(r.handle(move));
    EXPECT_FALSE(r.handle(move));
    move.input.x = 6;
    EXPECT_TRUE(r.handle(move));
}

}  // namespace
}  // namespace velmira
