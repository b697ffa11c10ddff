// The full-window movie in the engine's states: a debug skip passes the tag by, and a window
// button that the scenario handles ends the movie first.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/engine_fixture.h"
#include "render/surface.h"
#include "support/movie_fixtures.h"

namespace velmira {
namespace {

using test::EngineTest;

class FullWindowVideoTest : public EngineTest {
protected:
    void writeMovie() {
        test::MovieSpec spec;
        spec.colours.assign(10, 0xFF0000u);
        ASSERT_FALSE(test::writeMovie(dir_ + "/op.avi", spec));
    }
    static bool isRed(std::uint32_t rgb) {
        return (rgb >> 16) >= 0xF0 && ((rgb >> 8) & 0xFF) < 0x10 && (rgb & 0xFF) < 0x10;
    }
    // The middle pixel of the frame as drawn now, 0xRRGGBB.
    std::uint32_t middlePixel() {
        engine().draw();
        CSurface shot;
        engine().stage().capture(shot);
        return static_cast<std::uint32_t>(shot.pixel(shot.width() / 2, shot.height() / 2)) &
               0xFFFFFFu;
    }
};

TEST_F(FullWindowVideoTest, ADebugSkipPlaysNoMovie) {
    writeMovie();
    boot("[video file=\"op.avi\"][var name=\"t.after\" data=\"1\"][stop]");
    engine().setDebugSkipTarget(1000);
    frame();
    EXPECT_EQ(var("t.after"), "1");
    // Not played (and so not skipped either), not failed.
    EXPECT_EQ(var("s.clickskip"), "");
    EXPECT_EQ(logged("再生に失敗しました。"), 0);
    EXPECT_FALSE(isRed(middlePixel()));
}

TEST_F(FullWindowVideoTest, AHandledWindowButtonStopsTheMovie) {
    writeMovie();
    boot(
        "[setonwindowbutton button=\"0\" label=\"closed\"][video file=\"op.avi\"]"
        "[var name=\"t.after\" data=\"1\"][stop]\n*closed\n[var name=\"t.closed\" data=\"1\"]"
        "[stop]\n");
    frame();
    ASSERT_EQ(engine().state(), engine_state::kVideo);
    EXPECT_TRUE(isRed(middlePixel()));
    EXPECT_TRUE(engine().onWindowButton(0));
    frame();
    EXPECT_EQ(var("t.closed"), "1");
    EXPECT_EQ(var("t.after"), "");
    // The movie is gone from the screen.
    EXPECT_EQ(engine().state(), engine_state::kStopped);
    EXPECT_FALSE(isRed(middlePixel()));
}

}  // namespace
}  // namespace velmira
