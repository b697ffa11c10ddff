// The tween tags through the engine: lytween, lytweendel, tweenset and /tweenset, their
// completions, the waits they make and the layer history they keep.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/velmira_layer.h"
#include "engine_fixture.h"

namespace velmira::test {
namespace {

using engine_state::kRunning;
using engine_state::kWaiting;
using ::testing::ElementsAre;

// The log text for an id that names no layer, counted through logged.
constexpr char kNotFound[] = "指定されたレイヤーが見つかりません。";

using Attributes = std::vector<std::pair<std::string, std::string>>;

class TweenTagsTest : public EngineTest {
protected:
    // Boots and runs the first frame, at tick 1. Tweens started afterwards take their clock from
    // the next frame, at tick 17.
    void start(const std::string& scenario = "[stop]") {
        boot(scenario);
        frame();
    }
    // skipFilter is passed as execTag's second argument; the replaying history case sets it to
    // true.
    void run(const std::string& name, const Attributes& attributes, bool skipFilter = false) {
        CScriptBlock tag(name, 1);
        for (const auto& [key, value] : attributes)
            tag.setAttribute(key, value);
        engine().execTag(tag, skipFilter);
    }
    // A 4 x 4 red layer at `id`, shown.
    void layerAt(const std::string& id) {
        run("lyc", {{"id", id}, {"width", "4"}, {"height", "4"}, {"color", "FF0000"}});
        // The flip commits the new layer, so it is also on the front page.
        run("flip", {});
    }
    CVelmiraLayer& root() { return *engine().stage().root(); }
    // Returns an empty pointer when no layer is at the path, which the tests use to check
    // deletion.
    std::shared_ptr<ILayer> layer(const std::string& path) { return root().child(path); }
    // Renders each history record as its tag name followed by "key=value" for every attribute
    // except id, in the order record.attributes yields them (alphabetical in the expectations). A
    // path with no records gives an empty list.
    std::vector<std::string> historyOf(const std::string& path) {
        std::vector<std::string> texts;
        if (const auto* records = engine().layerHistory().find(path)) {
            for (const CScriptBlock& record : *records) {
                std::string text = record.name;
                for (const auto& [key, value] : record.attributes)
                    if (key != "id") text += " " + key + "=" + value;
                texts.push_back(text);
            }
        }
        return texts;
    }
};

TEST_F(TweenTagsTest, MovesItsLayerFromTheFirstFrame) {
    start();
    layerAt("a");
    // Moving from 20 to 100 over 1000 ms that start at tick 17, tick 517 is halfway, so left is
    // 60.
    run("lytween",
        {{"id", "a"}, {"param", "left"}, {"from", "20"}, {"to", "100"}, {"time", "1000"}});
    // The start value is written at once; the clock starts with the next frame (tick 17).
    EXPECT_EQ(layer("a")->left(), 20);
    frame();
    EXPECT_EQ(layer("a")->left(), 20);
    framesUntil(517);
    EXPECT_EQ(layer("a")->left(), 60);
    // The setter reaches both pages: the move shows without a commit.
    EXPECT_EQ(std::dynamic_pointer_cast<CVelmiraLayer>(layer("a"))->frontPage()->left(), 60);
    framesUntil(1017);
    EXPECT_EQ(layer("a")->left(), 100);
    // A finished tween is dropped from the engine's list.
    EXPECT_EQ(engine().tweens().size(), 0u);
}

TEST_F(TweenTagsTest, ReadsItsAttributes) {
    // after is counted in ms from the frame that starts the tween's clock; running says whether
    // the tween should still be listed at that moment.
    struct Case {
        const char* what;
        Attributes attributes;
        std::uint32_t after;  // ms after the tween's first frame
        std::function<float(const ILayer&)> property;
        float expected;
        bool running;
    };
    const auto left = [](const ILayer& l) { return l.left(); };
    const auto top = [](const ILayer& l) { return l.top(); };
    // Traces: alpha 255 maps to 1, so halfway is 0.5. xscale 300 percent halfway from 100 is 200
    // percent, or 2.0. easein_quad at half time gives 100 * 0.5 * 0.5 = 25. With loopdelay 50 the
    // yoyo rests at 100 from 100 to 150 ms. A second play of loop or repeat at 150 ms is halfway,
    // at 50.
    const Case cases[] = {
        {"alpha is 0-255",
         {{"param", "alpha"}, {"from", "0"}, {"to", "255"}, {"time", "100"}},
         50,
         [](const ILayer& l) { return l.alpha(); },
         0.5f,
         true},
        {"xscale is percent",
         {{"param", "xscale"}, {"from", "100"}, {"to", "300"}, {"time", "100"}},
         50,
         [](const ILayer& l) { return l.xScale(); },
         2.0f,
         true},
        {"yscale is percent",
         {{"param", "yscale"}, {"from", "0"}, {"to", "50"}, {"time", "100"}},
         100,
         [](const ILayer& l) { return l.yScale(); },
         0.5f,
         false},
        {"rotate is degrees",
         {{"param", "rotate"}, {"from", "0"}, {"to", "90"}, {"time", "100"}},
         50,
         [](const ILayer& l) { return l.rotate(); },
         45.0f,
         true},
        {"msec stands in for time",
         {{"param", "top"}, {"to", "10"}, {"msec", "100"}},
         50,
         top,
         5,
         true},
        {"time wins over msec",
         {{"param", "top"}, {"to", "10"}, {"time", "100"}, {"msec", "900"}},
         100,
         top,
         10,
         false},
        {"no time ends at once",
         {{"param", "left"}, {"from", "3"}, {"to", "7"}},
         0,
         left,
         7,
         false},
        {"an easing by name",
         {{"param", "left"}, {"to", "100"}, {"time", "100"}, {"ease", "easein_quad"}},
         50,
         left,
         25,
         true},
        {"a delay holds the start",
         {{"param", "left"}, {"from", "4"}, {"to", "8"}, {"time", "100"}, {"delay", "100"}},
         100,
         left,
         4,
         true},
        {"loop plays again",
         {{"param", "left"}, {"to", "100"}, {"time", "100"}, {"loop", "1"}, {"repeat", "5"}},
         150,
         left,
         50,
         true},
        {"loop wins over repeat",
         {{"param", "left"}, {"to", "100"}, {"time", "100"}, {"loop", "1"}, {"repeat", "5"}},
         200,
         left,
         100,
         false},
        {"repeat stands in for loop",
         {{"param", "left"}, {"to", "100"}, {"time", "100"}, {"repeat", "1"}},
         150,
         left,
         50,
         true},
        {"yoyo swings back",
         {{"param", "left"}, {"to", "100"}, {"time", "100"}, {"yoyo", "1"}},
         150,
         left,
         50,
         true},
        {"yoyo is ignored beside repeat",
         {{"param", "left"}, {"to", "100"}, {"time", "100"}, {"repeat", "0"}, {"yoyo", "1"}},
         100,
         left,
         100,
         false},
        {"a loop delay pauses",
         {{"param", "left"}, {"to", "100"}, {"time", "100"}, {"yoyo", "1"}, {"loopdelay", "50"}},
         150,
         left,
         100,
         true},
        {"the root is !",
         {{"id", "!"}, {"param", "left"}, {"to", "10"}, {"time", "100"}},
         50,
         left,
         5,
         true},
    };
    start();
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a new layer, l0, l1 and so on, so no case inherits an earlier case's
        // position.
        const std::string id = "l" + std::to_string(n++);
        layerAt(id);
        Attributes attributes = {{"id", id}};
        attributes.insert(attributes.end(), c.attributes.begin(), c.attributes.end());
        run("lytween", attributes);
        frame();
        // The frame just run starts the tween's clock, so after is measured from now.
        const std::uint32_t started = now;
        framesUntil(started + c.after);
        // Only the root case begins its list with an id, "!", so the first value shows which layer
        // to read.
        const bool root = c.attributes.front().second == "!";
        const ILayer& target = root ? static_cast<const ILayer&>(this->root()) : *layer(id);
        EXPECT_FLOAT_EQ(c.property(target), c.expected) << c.what;
        EXPECT_EQ(engine().tweens().size(), c.running ? 1u : 0u) << c.what;
        // Ending the case's tween and running a frame leaves the list empty before the next case.
        run("lytweendel", {{"id", root ? "!" : id}});
        frame();
    }
}

TEST_F(TweenTagsTest, UnknownParametersAndLayers) {
    start();
    layerAt("a");
    // A param the tag does not know starts nothing and adds no record to the layer's history.
    run("lytween", {{"id", "a"}, {"param", "width"}, {"to", "10"}, {"time", "100"}});
    EXPECT_EQ(engine().tweens().size(), 0u);
    EXPECT_THAT(historyOf("a"), ElementsAre("lyc color=FF0000 height=4 width=4"));
    // A missing id, one starting with ~, and an empty id are each logged once as not found.
    for (const char* id : {"missing", "~message0", ""})
        run("lytween", {{"id", id}, {"param", "left"}, {"to", "10"}});
    EXPECT_EQ(logged(kNotFound), 3);
    EXPECT_EQ(engine().tweens().size(), 0u);
}

TEST_F(TweenTagsTest, SyncWaitsUntilTheTweenEnds) {
    // sync makes the script wait. The tween's clock starts at tick 17, so its 100 ms end at tick
    // 117.
    start(
        "[lyc id=\"a\" width=\"4\" height=\"4\" color=\"FF0000\"][flip]"
        "[lytween id=\"a\" param=\"left\" to=\"10\" time=\"100\" sync=\"1\"]"
        "[var name=\"after\" data=\"1\"][stop]");
    EXPECT_EQ(engine().state(), kWaiting);
    framesUntil(116);
    EXPECT_EQ(var("after"), "");
    // The tween ends at tick 117 and the script goes on in the same frame.
    frame(1);
    EXPECT_EQ(layer("a")->left(), 10);
    EXPECT_EQ(var("after"), "1");
}

// The right-click menu runs while the script waits for a tween; the tween ends while the
// menu waits on its own. The menu's wait keeps its length, and once the menu returns the
// script goes on, since its tween is over.
TEST_F(TweenTagsTest, ASyncWaitInterruptedByACallEndsAfterTheReturn) {
    write("rclick.iet",
          "[var name=\"menu\" data=\"1\"][wait time=\"300\"][var name=\"menudone\" data=\"1\"]"
          "[return]");
    start(
        "[lyc id=\"a\" width=\"4\" height=\"4\" color=\"FF0000\"][flip]"
        "[lytween id=\"a\" param=\"left\" to=\"10\" time=\"100\" sync=\"1\"]"
        "[var name=\"after\" data=\"1\"][stop]");
    // A press and a release on separate frames make one right click, which calls rclick.iet.
    device.apply({InputEventType::ButtonDown, kVkRightButton, 0, 0, 0});
    frame();
    device.apply({InputEventType::ButtonUp, kVkRightButton, 0, 0, 0});
    frame();
    EXPECT_EQ(var("menu"), "1");
    // The tween ended at tick 117 during the menu, but the menu's 300 ms wait started later than
    // tick 0 and is still running at tick 300.
    framesUntil(300);
    EXPECT_EQ(layer("a")->left(), 10);
    EXPECT_EQ(var("menudone"), "");
    EXPECT_EQ(var("after"), "");
    framesUntil(400);
    EXPECT_EQ(var("menudone"), "1");
    EXPECT_EQ(var("after"), "1");
}

TEST_F(TweenTagsTest, DeleteRemovesTheLayerAtTheEnd) {
    start();
    layerAt("a");
    // delete=1 removes the layer when the tween ends. Until then the fade only changes alpha.
    run("lytween", {{"id", "a"},
                    {"param", "alpha"},
                    {"from", "255"},
                    {"to", "0"},
                    {"time", "100"},
                    {"delete", "1"}});
    frame();
    EXPECT_TRUE(layer("a"));
    framesUntil(now + 100);
    EXPECT_FALSE(layer("a"));
    // Removing the layer also removes its history records.
    EXPECT_THAT(historyOf("a"), ElementsAre());

    // A layer made again at the path is not the one the tween deletes.
    layerAt("b");
    run("lytween", {{"id", "b"}, {"param", "left"}, {"to", "9"}, {"time", "100"}, {"delete", "1"}});
    frame();
    // Making "b" again replaces the tweened layer with a new object before the tween ends.
    layerAt("b");
    framesUntil(now + 200);
    // 200 ms later the new "b" still exists and never moved, so the tween's moves and its deletion
    // applied only to the replaced object.
    EXPECT_TRUE(layer("b"));
    EXPECT_EQ(layer("b")->left(), 0);
}

TEST_F(TweenTagsTest, HandlersRunAtTheEnd) {
    write("other.iet", "[stop]");
    // The first tween ends at tick 117 and runs a var tag that sets h; the second ends at tick 217
    // and jumps to *done. The scenario meanwhile jumps to other.iet, which stops.
    start(
        "[lyc id=\"a\" width=\"4\" height=\"4\" color=\"FF0000\"][flip]"
        "[lytween id=\"a\" param=\"left\" to=\"10\" time=\"100\" handler=\"var\" name=\"h\" "
        "data=\"1\"]"
        "[lytween id=\"a\" param=\"top\" to=\"10\" time=\"200\" label=\"done\"]"
        "[jump file=\"other.iet\"]\n"
        "*done\n[var name=\"done\" data=\"1\"][stop]");
    // Neither tween has ended by tick 100.
    framesUntil(100);
    EXPECT_EQ(var("h"), "");
    EXPECT_EQ(var("done"), "");
    // The label names no file: it is the file that ran the tag, not the one run at the end.
    // (The handler tag waits in the queue until the jump lets the script run.)
    framesUntil(250);
    EXPECT_EQ(var("h"), "1");
    EXPECT_EQ(var("done"), "1");
    // The caret is back in main.iet, where *done sets done.
    EXPECT_EQ(engine().caret().file, "main.iet");
}

TEST_F(TweenTagsTest, HistoryKeepsEndStatesAndEndlessTweens) {
    struct Case {
        Attributes attributes;
        bool replaying;
        // Each case adds to a tween of left from 5 to 50 with no time, which ends at once.
        std::vector<std::string> history;  // after lyc and lyprop top=3
    };
    const std::string made = "lyc color=FF0000 height=4 width=4";
    // Finite tweens fold their end value into the lyprop record; left is 5 after one yoyo swing
    // and 50 after two. Endless tweens, and a deleting one, keep a lytween record instead. A
    // replayed tag records nothing.
    const Case cases[] = {
        {{{"to", "50"}}, false, {made, "lyprop left=50 top=3"}},
        {{{"yoyo", "1"}}, false, {made, "lyprop left=5 top=3"}},
        {{{"yoyo", "2"}}, false, {made, "lyprop left=50 top=3"}},
        {{{"loop", "1"}, {"yoyo", "1"}}, false, {made, "lyprop left=50 top=3"}},
        {{{"loop", "-1"}}, false, {made, "lyprop top=3", "lytween"}},
        {{{"yoyo", "-1"}}, false, {made, "lyprop top=3", "lytween"}},
        {{{"repeat", "-3"}}, false, {made, "lyprop top=3", "lytween"}},
        {{{"delete", "1"}}, false, {made, "lyprop top=3", "lytween"}},
        {{{"delete", "0"}}, false, {made, "lyprop left=50 top=3"}},
        {{}, true, {made, "lyprop top=3"}},
    };
    start();
    for (const Case& c : cases) {
        layerAt("a");
        run("lyprop", {{"id", "a"}, {"top", "3"}});
        Attributes attributes = {{"id", "a"}, {"param", "left"}, {"from", "5"}, {"to", "50"}};
        attributes.insert(attributes.end(), c.attributes.begin(), c.attributes.end());
        // c.replaying is passed as the skip filter to execTag.
        run("lytween", attributes, c.replaying);
        std::vector<std::string> history = historyOf("a");
        // A third record is cut to its tag name so its attributes do not affect the match.
        if (history.size() == 3) history[2] = history[2].substr(0, history[2].find(' '));
        EXPECT_EQ(history, c.history) << attributes.back().first;
    }
    // An alpha tween keeps the tag's 0-255 text.
    layerAt("b");
    run("lytween", {{"id", "b"}, {"param", "alpha"}, {"from", "0"}, {"to", "255"}, {"time", "9"}});
    // The record is written as soon as the tag runs, before any frame. It holds 255 as written in
    // the tag, not the layer's alpha of 1.
    EXPECT_THAT(historyOf("b"), ElementsAre(made, "lyprop alpha=255"));
}

TEST_F(TweenTagsTest, LytweendelFinishesTheLayersTweens) {
    start();
    layerAt("a");
    run("lytween", {{"id", "a"}, {"param", "left"}, {"to", "100"}, {"time", "1000"}});
    run("lytween", {{"id", "a"}, {"param", "top"}, {"to", "100"}, {"time", "1000"}, {"yoyo", "1"}});
    run("lytween", {{"id", "a"},
                    {"param", "alpha"},
                    {"from", "255"},
                    {"to", "0"},
                    {"time", "1000"},
                    {"loop", "-1"}});
    // Four tweens on one layer: two finite (left, and a one-turn yoyo on top) and two endless (an
    // alpha loop and a rotate yoyo).
    run("lytween",
        {{"id", "a"}, {"param", "rotate"}, {"to", "90"}, {"time", "1000"}, {"yoyo", "-1"}});
    EXPECT_EQ(historyOf("a").size(), 4u);  // lyc, lyprop and the two endless tweens
    frame();
    framesUntil(now + 500);
    // 500 ms into the 1000 ms move, left is halfway at 50.
    EXPECT_EQ(layer("a")->left(), 50);
    run("lytweendel", {{"id", "a"}});
    EXPECT_EQ(layer("a")->left(), 100);
    EXPECT_EQ(layer("a")->top(), 0);  // one turn still to come would end at the start
    EXPECT_EQ(layer("a")->alpha(), 0);
    EXPECT_EQ(layer("a")->rotate(), 90);
    // The endless tweens' records go; the finite ones' end states stay.
    EXPECT_THAT(historyOf("a"),
                ElementsAre("lyc color=FF0000 height=4 width=4", "lyprop left=100 top="));
    // The frame after lytweendel drops the finished tweens from the list.
    frame();
    EXPECT_EQ(engine().tweens().size(), 0u);

    // The completions run: a deleting tween deletes.
    run("lytween",
        {{"id", "a"}, {"param", "left"}, {"to", "7"}, {"time", "1000"}, {"delete", "1"}});
    run("lytweendel", {{"id", "a"}});
    EXPECT_FALSE(layer("a"));
    // Other ids do nothing.
    run("lytweendel", {{"id", "missing"}});
    run("lytweendel", {{"id", "~message0"}});
}

TEST_F(TweenTagsTest, TweensetPlaysItsTweensInTurn) {
    // The layer is moved to top -5 and committed before the sequence is built.
    start();
    layerAt("a");
    run("lyprop", {{"id", "a"}, {"top", "-5"}});
    run("flip", {});
    // Tweens made between tweenset and /tweenset are queued, not started.
    run("tweenset", {});
    run("lytween", {{"id", "a"}, {"param", "left"}, {"to", "100"}, {"time", "100"}});
    run("lytween", {{"id", "a"}, {"param", "top"}, {"from", "0"}, {"to", "50"}, {"time", "100"}});
    // Queued tweens write nothing until they run.
    EXPECT_EQ(layer("a")->top(), -5);
    EXPECT_EQ(engine().tweens().size(), 0u);
    run("/tweenset", {});
    // Closing the set starts only the first queued tween; the second waits its turn.
    EXPECT_EQ(engine().tweens().size(), 1u);
    frame();
    const std::uint32_t started = now;
    // The first tween ends 100 ms after the clock starts, and its end starts the second from top
    // 0.
    framesUntil(started + 100);
    // The second starts in the frame in which the first ends.
    EXPECT_EQ(layer("a")->left(), 100);
    EXPECT_EQ(layer("a")->top(), 0);
    // 50 ms into the second 100 ms tween from 0 to 50, top is 25.
    framesUntil(started + 150);
    EXPECT_EQ(layer("a")->top(), 25);
    // The layer holds the sequence's id: lytweendel finishes the rest of it.
    run("lytweendel", {{"id", "a"}});
    EXPECT_EQ(layer("a")->top(), 50);

    run("/tweenset", {});  // none open: nothing
    EXPECT_EQ(engine().tweens().size(), 1u);
}

TEST_F(TweenTagsTest, AChainOfZeroLengthTweensEndsInOneFrame) {
    // No tween has a time, so each one ends as soon as it starts: left goes to 1, 2, then 3, and
    // top to 4.
    start(
        "[lyc id=\"a\" width=\"4\" height=\"4\" color=\"FF0000\"][flip][tweenset]"
        "[lytween id=\"a\" param=\"left\" to=\"1\"][lytween id=\"a\" param=\"left\" to=\"2\"]"
        "[lytween id=\"a\" param=\"left\" to=\"3\" sync=\"1\"][lytween id=\"a\" param=\"top\" "
        "to=\"4\"][/tweenset][var name=\"after\" data=\"1\"][stop]");
    // The sync inside the sequence makes /tweenset wait for the whole sequence.
    EXPECT_EQ(engine().state(), kWaiting);
    EXPECT_EQ(var("after"), "");
    // One frame runs the whole chain, then the script goes on.
    frame();
    EXPECT_EQ(layer("a")->left(), 3);
    EXPECT_EQ(layer("a")->top(), 4);
    EXPECT_EQ(var("after"), "1");
}

TEST_F(TweenTagsTest, ADeletedLayersEndlessTweenStops) {
    start();
    const struct {
        const char* what;
        const char* tweened;
        std::function<void()> remove;
    } cases[] = {
        {"lydel", "a",
         [this] {
             run("lydel", {{"id", "a"}});
         }},
        {"a parent's lydel", "g.a",
         [this] {
             run("lydel", {{"id", "g"}});
         }},
        {"replaced by lyc", "a",
         [this] {
             run("lyc", {{"id", "a"}, {"width", "2"}, {"height", "2"}, {"color", "00FF00"}});
         }},
    };
    for (const auto& c : cases) {
        layerAt(c.tweened);
        // yoyo -1 makes the tween endless, so only the layer's removal can stop it.
        run("lytween",
            {{"id", c.tweened}, {"param", "left"}, {"to", "100"}, {"time", "100"}, {"yoyo", "-1"}});
        // A weak_ptr lets the test watch the old layer without keeping it alive.
        std::weak_ptr<ILayer> gone = layer(c.tweened);
        frame();
        c.remove();
        // Until the commit the old layer is still shown, and it still moves.
        const float before = gone.lock()->left();
        frame();
        EXPECT_NE(gone.lock()->left(), before) << c.what;
        // The flip commits the removal; after the next frame no owner remains and the tween is
        // gone.
        run("flip", {});
        frame();
        EXPECT_TRUE(gone.expired()) << c.what;
        EXPECT_EQ(engine().tweens().size(), 0u) << c.what;
        // Deleting both possible layers and committing lets the next case start from an empty
        // stage.
        run("lydel", {{"id", "a"}});
        run("lydel", {{"id", "g"}});
        run("flip", {});
    }
}

TEST_F(TweenTagsTest, EachEngineHasItsOwnTweens) {
    start();
    layerAt("a");
    run("lytween", {{"id", "a"}, {"param", "left"}, {"to", "100"}, {"time", "100"}});
    // A default Services makes a second engine with its own empty tween list.
    CVelmira::Services services;
    CVelmira other(std::move(services));
    EXPECT_EQ(other.tweens().size(), 0u);
    // Running the other engine for 5000 ms neither ends nor moves the first engine's tween; the
    // first engine runs no frame, so left stays at its starting 0.
    other.update(5000);
    EXPECT_EQ(engine().tweens().size(), 1u);
    EXPECT_EQ(layer("a")->left(), 0);
}

TEST_F(TweenTagsTest, AbsurdTimesAndCountsKeepTheGameGoing) {
    const struct {
        Attributes attributes;
        float afterASecond;  // the left position
        bool running;
    } cases[] = {
        {{{"time", "-100"}}, 100, false},
        {{{"time", "99999999999999"}, {"delay", "-5"}}, 0, true},
        {{{"time", "100"}, {"delay", "4294967295"}}, 0, true},
        {{{"time", "100"}, {"loopdelay", "-1"}, {"loop", "-2147483648"}}, 0, true},
        {{{"time", "0"}, {"yoyo", "2147483647"}}, 0, true},
        {{{"time", "100"}, {"from", "1e300"}, {"to", "-1e300"}},
         -std::numeric_limits<float>::infinity(),
         false},
    };
    start();
    for (const auto& c : cases) {
        layerAt("a");
        // This base list has three entries, so attributes[3] is the case's first attribute,
        // streamed to name the case.
        Attributes attributes = {{"id", "a"}, {"param", "left"}, {"to", "100"}};
        attributes.insert(attributes.end(), c.attributes.begin(), c.attributes.end());
        run("lytween", attributes);
        frame();
        framesUntil(now + 1000);
        // An infinite value is compared exactly, because infinity minus infinity is NaN and
        // EXPECT_NEAR would never pass.
        if (std::isinf(c.afterASecond)) {
            EXPECT_EQ(layer("a")->left(), c.afterASecond);
        } else {
            EXPECT_NEAR(layer("a")->left(), c.afterASecond, 0.01) << attributes[3].second;
        }
        EXPECT_EQ(engine().tweens().size(), c.running ? 1u : 0u) << attributes[3].second;
        // Ending the tween and running a frame clears the list before the next case makes its
        // layer again.
        run("lytweendel", {{"id", "a"}});
        frame();
    }
}

}  // namespace
}  // namespace velmira::test
