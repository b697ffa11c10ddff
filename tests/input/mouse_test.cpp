/*
 * Tests mouseTag against a CVelmiraInput, a CCursorAutoHide and a CRecordingCursorControl, which
 * logs every warp, hide and show call. The current time is passed explicitly, both to the tag (100
 * unless a test gives another) and to the cursor's update and onPointerMoved, so the moment of
 * hiding can be checked to the exact millisecond.
 */
#include <gtest/gtest.h>

#include <vector>

#include "input/cursor.h"
#include "input/input_tags.h"
#include "input/velmira_input.h"
#include "script/script_block.h"

namespace velmira {
namespace {

using Call = CRecordingCursorControl::Call;

CScriptBlock mouse(std::vector<std::pair<std::string, std::string>> attrs) {
    CScriptBlock tag("mouse", 1);
    for (auto& [key, value] : attrs)
        tag.setAttribute(key, value);
    return tag;
}

class MouseTest : public ::testing::Test {
protected:
    // Parses nothing itself; it builds a "mouse" tag from the attributes and passes the fixture's
    // input, cursor and control along with the time.
    void run(std::vector<std::pair<std::string, std::string>> attrs, std::uint32_t now = 100) {
        mouseTag(mouse(std::move(attrs)), input, cursor, control, now);
    }

    CInputDeviceState device;
    CVelmiraInput input{device};
    CRecordingCursorControl control;
    CCursorAutoHide cursor{control};
};

TEST_F(MouseTest, MovesThePointerToAStagePoint) {
    // Stage 800 x 600 shown at scale 2 with 100 pixels of bar on the left.
    input.setStageTransform(0.5f, 100.0f, 0.0f);
    // Stage point (10, 20) becomes window point (10 / 0.5 + 100, 20 / 0.5 + 0) = (120, 40).
    run({{"left", "10"}, {"top", "20"}});
    // Giving left without top produces no call, so the recorded calls hold only the one warp.
    run({{"left", "10"}});  // both are needed
    EXPECT_EQ(control.calls, (std::vector<Call>{{Call::kWarp, 120, 40}}));
}

TEST_F(MouseTest, HideKeepsTheCursorHiddenUntilShown) {
    run({{"autohide", "1000"}, {"hide", "1"}});
    EXPECT_TRUE(cursor.isHidden());
    EXPECT_EQ(cursor.delay(), 1000u);
    // A pointer move does not show a cursor that was hidden explicitly by the tag.
    cursor.onPointerMoved(200);
    EXPECT_TRUE(cursor.isHidden());

    run({{"hide", "0"}}, 300);
    EXPECT_FALSE(cursor.isHidden());
    cursor.update(1299);
    EXPECT_FALSE(cursor.isHidden());
    // The tag showed the cursor at 300, and the delay is 1000, so it hides at exactly 1300 and not
    // at 1299.
    cursor.update(1300);  // rested for the delay since the tag showed it
    EXPECT_TRUE(cursor.isHidden());
    // Each change is recorded once: hide, show, hide, with no repeated calls.
    EXPECT_EQ(control.calls, (std::vector<Call>{{Call::kHide}, {Call::kShow}, {Call::kHide}}));
}

TEST_F(MouseTest, AutoHideFollowsPointerMovement) {
    // With no auto-hide delay set, movement and updates never hide the cursor.
    cursor.onPointerMoved(50);  // no delay yet: nothing happens
    cursor.update(5000);
    EXPECT_FALSE(cursor.isHidden());

    run({{"autohide", "500"}});
    cursor.onPointerMoved(1000);
    cursor.update(1499);
    EXPECT_FALSE(cursor.isHidden());
    // The last move was at 1000 and the delay is 500, so the cursor hides at 1500.
    cursor.update(1500);
    EXPECT_TRUE(cursor.isHidden());
    // Hiding resets the last-move time to 0.
    EXPECT_EQ(cursor.lastMove(), 0u);
    cursor.onPointerMoved(1600);
    EXPECT_FALSE(cursor.isHidden());
    cursor.update(2000);
    // A delay of 0 turns auto-hide off, so even a very late update leaves the cursor shown.
    run({{"autohide", "0"}});
    cursor.update(90000);
    EXPECT_FALSE(cursor.isHidden());
    // Turning auto-hide off brings back a cursor that auto-hide had hidden.
    run({{"autohide", "500"}});
    cursor.update(90000);
    // With auto-hide back on and no move since, the rest period has long passed by 90000.
    EXPECT_TRUE(cursor.isHidden());
    run({{"autohide", "0"}});
    EXPECT_FALSE(cursor.isHidden());
}

}  // namespace
}  // namespace velmira
