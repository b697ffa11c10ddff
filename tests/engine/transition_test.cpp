// `trans` types 1 and 2 through the engine: the waits they make, how clicks, skipping and a
// flip cut them short, the rule image and its failures. (Pictures: tests/app.)

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "display/velmira_layer.h"
#include "engine_fixture.h"
#include "render/image_fixtures.h"

namespace velmira::test {
namespace {

using engine_state::kRunning;
using engine_state::kTransition;
using engine_state::kWaiting;
using ::testing::ElementsAre;

// kRuleMissing is logged both for an absent rule file and for a truncated one; kRuleNotGray is
// logged for an RGB file. The count is taken through logged.
constexpr char kRuleMissing[] = "エクスターナルトランジション用のルール画像が読み込めません。";
constexpr char kRuleNotGray[] =
    "エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。";

// An 8-bit gray PNG whose pixel (x, y) is value(x, y).
template <typename F>
std::string grayPng(int width, int height, F value) {
    // The samples are row-major with one byte per pixel, and the cast keeps only the low 8 bits of
    // each value.
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            samples.push_back(static_cast<std::uint8_t>(value(x, y)));
    return encodePng(PngFixture(width, height, PNG_COLOR_TYPE_GRAY, 8, samples));
}

class TransitionTest : public EngineTest {
protected:
    // Boots `scenario` after a red layer "a" made on the back page, and runs the first frame
    // (tick 1), which starts the transition.
    void start(const std::string& scenario) {
        // Layer "a" is made before the scenario runs, so it sits on the back page only until a
        // commit copies it to the front.
        boot("[lyc id=\"a\" width=\"4\" height=\"4\" color=\"FF0000\"]" + scenario +
             "[var name=\"after\" data=\"1\"][stop]");
        frame();
    }
    CTransition& transition() { return engine().stage().transition(); }
    // The front page has no children until a commit, so true here means layer "a" has been
    // committed.
    bool shown() { return !engine().stage().root()->frontChildMap().empty(); }
    // Runs a tag with no attributes.
    void run(const std::string& name) { engine().execTag(CScriptBlock(name, 1), false); }
};

TEST_F(TransitionTest, ACrossFadeWaitsAndCommitsAtItsEnd) {
    // The first frame, at tick 1, starts the transition; the fade's 100 ms are counted from tick
    // 17.
    start("[trans type=\"1\" time=\"100\"]");
    EXPECT_EQ(engine().state(), kTransition);
    EXPECT_EQ(transition().state(), CTransition::kCrossFade);
    EXPECT_EQ(transition().layer()->alpha(), 0);
    EXPECT_FALSE(shown());
    frame();  // tick 17: the fade's clock starts
    // 50 ms after the clock started at tick 17, the 100 ms fade is half done, so alpha is 0.5.
    framesUntil(67);
    EXPECT_FLOAT_EQ(transition().layer()->alpha(), 0.5f);
    EXPECT_FALSE(shown());
    // At tick 116 only 99 ms have passed, so the wait still holds the script.
    framesUntil(116);
    EXPECT_EQ(var("after"), "");
    // The end commits, and the script goes on in the same frame.
    frame(1);
    EXPECT_TRUE(shown());
    EXPECT_FALSE(transition().active());
    EXPECT_EQ(var("after"), "1");
    EXPECT_EQ(var("s.clickskip"), "");
}

TEST_F(TransitionTest, ANoLengthTransitionShowsTheOldPictureOneMoreFrame) {
    // With a length of zero the commit still waits for the next frame, so the first frame keeps
    // the old front page.
    start("[trans type=\"1\" time=\"0\"]");
    EXPECT_FALSE(shown());
    EXPECT_EQ(var("after"), "");
    frame();
    EXPECT_TRUE(shown());
    EXPECT_EQ(var("after"), "1");
}

TEST_F(TransitionTest, InputChoosesWhetherClicksAndSkippingCutIt) {
    // input 0 always waits plainly, even while skipping. Input 2 waits plainly unless skipping, in
    // which case it becomes cuttable. Absent, 1 and an unknown value all make a cuttable
    // transition.
    const struct {
        const char* input;  // nullptr: absent
        bool skipping;
        std::int32_t state;
    } cases[] = {
        {nullptr, false, kTransition}, {"0", false, kWaiting},   {"0", true, kWaiting},
        {"2", false, kWaiting},        {"2", true, kTransition}, {"1", false, kTransition},
        {"x", false, kTransition},
    };
    for (const auto& c : cases) {
        const std::string input = c.input ? std::string(" input=\"") + c.input + "\"" : "";
        // Each case writes main.iet again and boots a new engine from it, so no case sees another
        // case's state.
        write("main.iet",
              "[trans type=\"1\" time=\"100\"" + input + "][var name=\"after\" data=\"1\"][stop]");
        bootEngine();
        if (c.skipping) engine().setCommandSkip(true, true);
        frame();
        const std::string what =
            std::string(c.input ? c.input : "absent") + (c.skipping ? " skipping" : "");
        EXPECT_EQ(engine().state(), c.state) << what;
        frame();
        if (c.skipping && c.state == kTransition) {
            // Skipping cuts a cuttable transition in its first wait frame.
            EXPECT_EQ(var("after"), "1") << what;
            EXPECT_EQ(var("s.clickskip"), "1") << what;
        } else {
            EXPECT_EQ(engine().state(), c.state) << what;
            EXPECT_EQ(var("after"), "") << what;
        }
    }
}

TEST_F(TransitionTest, AClickEndsItAtOnceUnlessInputIsZero) {
    start("[trans type=\"1\" time=\"1000\"]");
    // The click lands during the fade. It sets alpha to 1 and commits. It also leaves no tween
    // running, so the fade's tween is removed as well.
    frame();
    click();
    EXPECT_TRUE(shown());
    EXPECT_FALSE(transition().active());
    EXPECT_EQ(transition().layer()->alpha(), 1);
    EXPECT_EQ(var("after"), "1");
    EXPECT_EQ(var("s.clickskip"), "1");
    EXPECT_EQ(engine().tweens().size(), 0u);

    write("main.iet",
          "[lyc id=\"a\" width=\"4\" height=\"4\" color=\"FF0000\"]"
          "[trans type=\"1\" time=\"1000\" input=\"0\"][var name=\"after\" data=\"1\"][stop]");
    // With input 0 the same click leaves the engine waiting and the transition running.
    bootEngine();
    frame();
    click();
    EXPECT_EQ(engine().state(), kWaiting);
    EXPECT_TRUE(transition().active());
    EXPECT_EQ(var("after"), "");
}

TEST_F(TransitionTest, ARuleTransitionStepsThroughTheRuleValues) {
    // The rule rises from 0 at the left edge to 255 at x = 799 (799 * 255 / 799).
    write("rule.png", grayPng(800, 600, [](int x, int) { return x * 255 / 799; }));
    start("[trans type=\"2\" rule=\"rule\" vague=\"20\" time=\"1000\"]");
    EXPECT_EQ(transition().state(), CTransition::kRule);
    EXPECT_EQ(transition().ruleVague(), 20);
    // The step starts at minus the soft edge. It then crosses 295 values, which is 255 + 2 * 20,
    // over the 1000 ms.
    EXPECT_EQ(transition().ruleStep(), -20);
    frame();  // tick 17
    framesUntil(517);
    EXPECT_EQ(transition().ruleStep(), 127);  // -20 + 295 / 2, truncated
    // A rule of the stage's size is used as it is.
    EXPECT_EQ(transition().ruleSurface()->pixel(799, 0), 255);
    // By tick 1017 the whole 1000 ms from tick 17 have run, so the end commits.
    framesUntil(1017);
    EXPECT_TRUE(shown());
    EXPECT_FALSE(transition().active());
    EXPECT_EQ(var("after"), "1");
}

TEST_F(TransitionTest, ARuleOfAnotherSizeIsTiledFromTheTopLeft) {
    // The values x + 2y reach at most 63 + 126 = 189, so they fit in a byte.
    write("rule.png", grayPng(64, 64, [](int x, int y) { return x + 2 * y; }));
    start("[trans type=\"2\" rule=\"rule\" vague=\"-30\" time=\"1000\"]");
    ISurface& rule = *transition().ruleSurface();
    ASSERT_EQ(rule.width(), 800);
    ASSERT_EQ(rule.height(), 600);
    ASSERT_EQ(rule.format(), kSurfaceFormatMask);
    // The points cover the tile's seams and the far edges. For example, (130, 70) reads tile pixel
    // (2, 6), which is 2 + 12 = 14.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {0, 0}, {63, 63}, {64, 0}, {130, 70}, {799, 599}, {768, 576}, {5, 599}})
        EXPECT_EQ(rule.pixel(x, y), x % 64 + 2 * (y % 64)) << x << "," << y;
    // A negative soft edge is none.
    EXPECT_EQ(transition().ruleVague(), 0);
    // With no soft edge the step starts at 0 instead of a negative value.
    EXPECT_EQ(transition().ruleStep(), 0);
}

TEST_F(TransitionTest, AnUnusableRuleChangesNothing) {
    // A fixture RGB image, which fails the grayscale check.
    write("rgb.png", encodePng(PngFixture(8, 8, PNG_COLOR_TYPE_RGB, 8)));
    std::string damaged = grayPng(8, 8, [](int, int) { return 9; });
    // Cutting the file in half leaves a PNG that cannot be decoded, so it is logged like a missing
    // file.
    damaged.resize(damaged.size() / 2);
    write("damaged.png", damaged);
    const struct {
        const char* rule;
        const char* message;
    } cases[] = {{"missing", kRuleMissing}, {"damaged", kRuleMissing}, {"rgb", kRuleNotGray}};
    for (const auto& c : cases) {
        // Clearing the log lets each case count only its own message.
        lines.clear();
        start(std::string("[trans type=\"2\" rule=\"") + c.rule + "\" time=\"100\"]");
        EXPECT_EQ(logged(c.message), 1) << c.rule;
        // No transition, no commit; the script goes on.
        EXPECT_FALSE(transition().active()) << c.rule;
        EXPECT_FALSE(shown()) << c.rule;
        EXPECT_EQ(var("after"), "1") << c.rule;
        // No wait is made, so the script runs on to [stop] in the first frame.
        EXPECT_EQ(engine().state(), engine_state::kStopped) << c.rule;
    }
}

TEST_F(TransitionTest, AFlipInTheMiddleCommitsAndTheEndCommitsAgain) {
    write("rule.png", grayPng(8, 8, [](int, int) { return 128; }));
    start("[trans type=\"2\" rule=\"rule\" time=\"100\" input=\"0\"]");
    frame();
    frame();
    // Drawing after two frames gives the layer its rule mask, which the flip must then clear.
    transition().drawOver(CMatrix2D());
    EXPECT_TRUE(transition().layer()->mask());
    run("flip");
    EXPECT_TRUE(shown());
    EXPECT_FALSE(transition().active());
    EXPECT_FALSE(transition().layer()->mask());
    // After the flip the layer holds no mask and its mask transition is reset to (-1, 0).
    EXPECT_EQ(transition().layer()->maskTransition(), std::make_pair(-1, 0));
    // Edits made now still show at the transition's end, which commits again.
    engine().execTag(
        [] {
            CScriptBlock tag("lydel", 1);
            tag.setAttribute("id", "a");
            return tag;
        }(),
        false);
    EXPECT_TRUE(shown());
    // The transition's own end at tick 117 commits again, so the deletion of "a" made after the
    // flip now shows.
    framesUntil(117);
    EXPECT_FALSE(shown());
    EXPECT_EQ(var("after"), "1");
}

}  // namespace
}  // namespace velmira::test
