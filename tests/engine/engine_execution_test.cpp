// Running scenarios: files, calls, macros, expressions, waits and modes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace velmira::test {
namespace {

using engine_state::kClickWait;
using engine_state::kExit;
using engine_state::kRunning;
using engine_state::kStopped;
using engine_state::kWaiting;

// Characters fade in over a second, so text is still appearing for a while after it is printed.
const std::string kSlowText =
    "[scetween mode=\"add\" type=\"in\" param=\"alpha\" diff=\"-255\" time=\"1000\"]";

// The top file's end sets kExit, but the end of sub.iet hands control back to the tag after the
// [call], so "back" is set before the game ends and the call stack is empty again.
TEST_F(EngineTest, TheEndOfTheTopFileExitsButACalledFileReturns) {
    boot("[call file=\"sub.iet\"][var name=\"back\" data=\"1\"]");
    write("sub.iet", "[var name=\"inside\" data=\"1\"]");
    frame();
    EXPECT_EQ(var("inside"), "1");
    EXPECT_EQ(var("back"), "1");
    EXPECT_EQ(engine().state(), kExit);
    EXPECT_TRUE(engine().callStack().empty());
    // [return] at the top level ends the game too.
    boot("[return][var name=\"after\" data=\"1\"]");
    frame();
    EXPECT_EQ(engine().state(), kExit);
    // The [return] ended the game before the [var] after it could run, so "after" reads as an
    // empty string.
    EXPECT_EQ(var("after"), "");
}

// Three lookups fail here: the label "nope" in an existing file, the file none.iet, and the label
// "nowhere". Each logs the same message once, for 3 in all, and each is passed over. The script
// then reaches [stop] with no call frame or local scope left behind.
TEST_F(EngineTest, AMissingCallTargetIsLoggedAndChangesNothing) {
    boot(
        "[call file=\"sub.iet\" label=\"nope\"][var name=\"after\" data=\"1\"]"
        "[call file=\"none.iet\"][jump label=\"nowhere\"][var name=\"end\" data=\"1\"][stop]");
    write("sub.iet", "*here\n[return]");
    frame();
    EXPECT_EQ(logged("指定された場所は見つかりません。"), 3);
    // Each log line starts with the file and line, main.iet(1), then the tag as it was written,
    // then the message.
    EXPECT_EQ(logged("main.iet(1): [call file=\"sub.iet\" label=\"nope\"] 指定された"), 1);
    EXPECT_EQ(var("after"), "1");
    EXPECT_EQ(var("end"), "1");
    EXPECT_TRUE(engine().callStack().empty());
    EXPECT_EQ(engine().variables().localScopeCount(), 0u);
    // The failed call into sub.iet did not move the caret out of the boot file.
    EXPECT_EQ(engine().caret().file, "main.iet");
    EXPECT_EQ(engine().state(), kStopped);
}

// macro.iet is listed without any [macroadd], as the final macroFiles check shows. more.iet is
// added twice and deleted once, yet only macro.iet is left, so the second add did not list the
// file a second time. Each call's "a" lives in a local scope that is gone when the macro returns.
TEST_F(EngineTest, MacrosGetTheirAttributesAsLocalsAndTheNewestFileWins) {
    write("macro.iet",
          "*greet\n[var name=\"got\" data=\"$a\"][var name=\"from\" data=\"first\"]"
          "[return]");
    write("more.iet", "*greet\n[var name=\"from2\" data=\"$a\"][return]");
    boot(
        "[greet a=\"1\"]"
        "[macroadd file=\"more.iet\"][macroadd file=\"more.iet\"][greet a=\"2\"]"
        "[macrodel file=\"more.iet\"][greet a=\"3\"][stop]");
    frame();
    EXPECT_EQ(var("from2"), "2");  // the later file wins while it is listed
    EXPECT_EQ(var("got"), "3");    // and the first one is back after macrodel
    EXPECT_THAT(engine().macroFiles(), ::testing::ElementsAre("macro.iet"));
    EXPECT_EQ(engine().variables().localScopeCount(), 0u);
    EXPECT_EQ(engine().variables().find("a"), nullptr);  // the attribute was local to the call
}

TEST_F(EngineTest, UnknownTagsAreReportedAndExecutionGoesOn) {
    boot("[nosuchtag x=\"1\"][var name=\"after\" data=\"1\"][stop]");
    frame();
    EXPECT_EQ(logged("main.iet(1): [nosuchtag x=\"1\"] 未知のタグ、または未定義のマクロです。"), 1);
    EXPECT_EQ(var("after"), "1");
}

// Each leading dollar is one more round of evaluation. "$$v" turns v into "w" and then w into "3".
// "$1+2" is evaluated once, to 3. "$v" stops after one round at "w". In the trace, the attributes
// appear as data before name, with the result in parentheses.
TEST_F(EngineTest, DollarValuesAreEvaluatedOnTheCopyAsOftenAsTheyHaveDollars) {
    boot(
        "[var name=\"v\" data=\"w\"][var name=\"w\" data=\"3\"]"
        "[var name=\"r\" data=\"$$v\"][var name=\"s\" data=\"$1+2\"][var name=\"t\" data=\"$v\"]"
        "[stop]");
    frame();
    EXPECT_EQ(var("r"), "3");
    EXPECT_EQ(var("s"), "3");
    EXPECT_EQ(var("t"), "w");
    // The trace shows the written value and the result.
    EXPECT_EQ(logged("main.iet(1): [var data=\"$$v\"(3) name=\"r\"]"), 1);
}

// "0" and "abc" both count as false, while "$1" evaluates to 1 and runs its body. In the first
// [tag], the escaped comma stays inside the value, so d becomes "x,y". Of the two print forms, one
// prints an empty text and the other is logged once as an invalid parameter.
TEST_F(EngineTest, ConditionsAndTagData) {
    boot(
        "[if estimate=\"0\"][var name=\"a\" data=\"1\"][/if]"
        "[if estimate=\"abc\"][var name=\"b\" data=\"1\"][/if]"
        "[if estimate=\"$1\"][var name=\"c\" data=\"1\"][/if]"
        "[tag data=\"var,name,d,data,x\\\\,y\"][tag data=\"print\"][tag "
        "data=\"print,data\"][stop]");
    frame();
    EXPECT_EQ(var("a"), "");
    EXPECT_EQ(var("b"), "");
    EXPECT_EQ(var("c"), "1");
    EXPECT_EQ(var("d"), "x,y");
    EXPECT_THAT(printed(), ::testing::ElementsAre(""));
    EXPECT_EQ(logged("パラメータが不正です。"), 1);
}

// kSlowText fades the characters in over 1000 ms, so the text is still incomplete at the first
// click. That press only completes it and sets s.clickskip. The second press ends the wait.
TEST_F(EngineTest, AClickWaitNeedsTwoPressesWhileTextIsStillAppearing) {
    boot(kSlowText + "[print data=\"Hello\"][@][var name=\"done\" data=\"1\"][stop]");
    frame();
    EXPECT_EQ(engine().state(), kClickWait);
    click();
    EXPECT_EQ(engine().state(), kClickWait);  // the first press shows the rest of the text
    EXPECT_TRUE(engine().messageLayers().isTextComplete());
    EXPECT_EQ(var("s.clickskip"), "1");
    click();
    EXPECT_EQ(var("done"), "1");
    EXPECT_EQ(engine().state(), kStopped);
}

// With s.automodewait at 1000, the delay starts at tick 17, when the text is complete. At tick
// 1016 only 999 ms have passed, so the wait holds. At tick 1017 the full 1000 ms have passed and
// the script moves on.
TEST_F(EngineTest, AutomodeEndsAClickWaitAfterTheAutomodeWait) {
    boot("[exec command=\"automode\"][print data=\"Hi\"][@][var name=\"done\" data=\"1\"][stop]");
    engine().variables().setInt("s.automodewait", 1000);
    frame();  // tick 1: the click wait begins
    EXPECT_EQ(engine().state(), kClickWait);
    EXPECT_EQ(var("s.status.automode"), "1");
    frame();  // tick 17: the text is complete, the delay starts
    framesUntil(1016);
    EXPECT_EQ(engine().state(), kClickWait);
    framesUntil(1017);
    EXPECT_EQ(var("done"), "1");
}

// The first wait starts at tick 1, so at tick 500 only 499 ms have passed, and it ends at tick
// 501. The input="1" wait then shows as kClickWait and ends 500 ms later, at tick 1001. Under
// command skip, the input="2" wait ends at once, so "c" is set in that same frame.
TEST_F(EngineTest, TimedWaits) {
    boot(
        "[wait time=\"500\"][var name=\"a\" data=\"1\"]"
        "[wait time=\"500\" input=\"1\"][var name=\"b\" data=\"1\"]"
        "[exec command=\"skip\"][wait input=\"2\" time=\"500\"][var name=\"c\" data=\"1\"][stop]");
    frame();
    EXPECT_EQ(engine().state(), kWaiting);
    click();  // a click does not end a timed wait
    framesUntil(500);
    EXPECT_EQ(var("a"), "");
    framesUntil(501);
    EXPECT_EQ(var("a"), "1");
    EXPECT_EQ(engine().state(), kClickWait);
    framesUntil(1001);
    EXPECT_EQ(var("b"), "1");
    EXPECT_EQ(var("c"), "1");  // input 2 does nothing while skipping
    EXPECT_EQ(engine().state(), kStopped);
}

// The second frame finds the wait still holding, because the faded text is not yet complete. Once
// showAllText completes it, the next frame passes the wait.
TEST_F(EngineTest, ScenarioWaitsEndWhenTheTextIsComplete) {
    boot(kSlowText + "[print data=\"x\"][wait scenario=\"1\"][var name=\"a\" data=\"1\"][stop]");
    frame();
    frame();
    EXPECT_EQ(engine().state(), kWaiting);
    engine().messageLayers().showAllText();
    frame();
    EXPECT_EQ(var("a"), "1");
}

// Each plain [exec command="skip"] toggles command skip, so the status reads 1 and then 0.
// mode="1" turns it on while [skip allow="0"] is in force, and isSkipping reports false.
TEST_F(EngineTest, ExecSkipTwiceReturnsCommandSkipToItsValue) {
    boot(
        "[exec command=\"skip\"][var name=\"a\" data=\"$s.status.commandskip\"]"
        "[exec command=\"skip\"][var name=\"b\" data=\"$s.status.commandskip\"]"
        "[skip allow=\"0\"][exec command=\"skip\" mode=\"1\"][stop]");
    frame();
    EXPECT_EQ(var("a"), "1");
    EXPECT_EQ(var("b"), "0");
    // Forced on while skip is not allowed: on, but not effective.
    EXPECT_TRUE(engine().isCommandSkip());
    EXPECT_FALSE(engine().isSkipping());
}

// On the first pass every block is unread, and s.status.alreadyread reads 0. [skip unread="1"]
// lets the skip pass unread blocks, so three frames carry the script through both [@] tags to
// [stop].
TEST_F(EngineTest, SkippingEndsClickWaitsAndUnreadTextStopsIt) {
    boot(
        "[alreadyread][exec command=\"skip\"][@][var name=\"a\" data=\"1\"][@]"
        "[var name=\"b\" data=\"1\"][stop]");
    frame();
    // Every block is unread on the first pass: command skip stopped at the first one.
    EXPECT_FALSE(engine().isCommandSkip());
    EXPECT_EQ(var("s.status.alreadyread"), "0");

    boot(
        "[skip unread=\"1\"][exec command=\"skip\"][@][var name=\"a\" data=\"1\"][@]"
        "[var name=\"b\" data=\"1\"][stop]");
    frame();
    frame();
    frame();
    EXPECT_EQ(var("b"), "1");
    EXPECT_EQ(engine().state(), kStopped);
}

// On the first run, s.count becomes 1, g becomes 1 and first becomes 1, then [reset] runs. The
// reset clears g and first but keeps s.count. On the rerun, s.count becomes 2, the condition
// fails, and the script stops with first empty.
TEST_F(EngineTest, ResetRestartsTheBootFileAndTheCloseButtonEndsTheGame) {
    boot(
        "[var name=\"s.count\" data=\"$s.count+1\"][var name=\"g\" data=\"$s.count\"]"
        "[if estimate=\"$s.count==1\"][var name=\"first\" data=\"1\"][reset][/if][stop]");
    frame();
    // reset ran the boot file again after clearing the game variables.
    EXPECT_EQ(var("s.count"), "2");
    EXPECT_EQ(var("g"), "2");
    EXPECT_EQ(var("first"), "");
    EXPECT_EQ(engine().state(), kStopped);
    engine().onCloseButton();
    EXPECT_EQ(engine().state(), kExit);
}

// The right button goes down and comes up in separate frames. That runs rclick.iet, which adds 1
// to menu and returns. The engine is back in the same click wait with "a" unset, and a left click
// continues the script.
TEST_F(EngineTest, TheRightClickMenuRunsAsASubroutineAndReturnsToTheWait) {
    write("rclick.iet", "[var name=\"menu\" data=\"$menu+1\"][return]");
    boot("[@][var name=\"a\" data=\"1\"][stop]");
    frame();
    device.apply({InputEventType::ButtonDown, kVkRightButton, 0, 0, 0});
    frame();
    device.apply({InputEventType::ButtonUp, kVkRightButton, 0, 0, 0});
    frame();
    EXPECT_EQ(var("menu"), "1");
    EXPECT_FALSE(engine().isRightClickActive());
    EXPECT_EQ(engine().state(), kClickWait);
    EXPECT_EQ(var("a"), "");
    click();
    EXPECT_EQ(var("a"), "1");
}

// Each of these tags does nothing, and the script still reaches [stop]. [httpget] and [slider]
// each log their notice only once, even when [httpget] is used twice. [statusbar] logs no such
// notice.
TEST_F(EngineTest, StandInTagsLogOnceAndDoNothing) {
    boot("[httpget url=\"a\"][httpget url=\"b\"][slider id=\"1\"][statusbar][trophy][stop]");
    frame();
    EXPECT_EQ(logged("The [httpget] tag is not available yet"), 1);
    EXPECT_EQ(logged("The [slider] tag is not available yet"), 1);
    EXPECT_EQ(logged("statusbar] tag is not"), 0);
    EXPECT_EQ(engine().state(), kStopped);
}

// A full-window movie (no `id`) that does not play is logged each time and passed over.
TEST_F(EngineTest, FullWindowMoviesThatDoNotPlayArePassedOverWithALogLine) {
    // Unlike the once-only notices above, each failed movie logs its own line, for 2 here.
    boot("[video file=\"a\"][video file=\"b\"][var name=\"after\" data=\"1\"][stop]");
    frame();
    EXPECT_EQ(logged("再生に失敗しました。"), 2);
    EXPECT_EQ(var("after"), "1");
    EXPECT_EQ(engine().state(), kStopped);
}

}  // namespace
}  // namespace velmira::test
