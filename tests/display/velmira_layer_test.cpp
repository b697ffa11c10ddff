/*
 * Tests for CVelmiraLayer's two-page state and its tree helpers. Tag properties are written to a
 * back page and reach the shown front page only after commit(). Single-page mode makes both pages
 * the same object. collectSubtree and suspendDragging walk the dotted child paths that setChild
 * creates. Tween ids a node tracks are handed to an ITweenRegistry when they are stopped or
 * finished. Nodes come from leaf() or from a root CVelmiraLayer whose setChild builds the
 * intermediate groups named in a dotted path.
 */
#include "display/velmira_layer.h"

#include "common/charset.h"
#include "script/script_block.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmira {
namespace {

using Attrs = std::vector<std::pair<std::string, std::string>>;

// Builds a standalone node that wraps a fresh CLayer and uses UTF-8. Each case and test calls this
// again, so no state carries over from one check to the next.
std::shared_ptr<CVelmiraLayer> leaf() {
    return std::make_shared<CVelmiraLayer>(std::make_shared<CLayer>(), kCharsetUtf8);
}

// Builds an lyprop block and sets the attributes in the given order. The number passed after the
// name is left exactly as given.
CScriptBlock tag(const Attrs& attrs) {
    CScriptBlock t("lyprop", 1);
    for (const auto& [key, value] : attrs)
        t.setAttribute(key, value);
    return t;
}

// Each case applies one lyprop tag to a node seeded with a non-default layer mode, clip rectangle,
// shader constants and reverseY. A check therefore shows both which fields the tag replaced and
// which seeded values survived.
TEST(VelmiraLayer, TagPropertiesGoToTheBackPage) {
    const struct {
        Attrs attrs;
        std::function<void(const ILayer&)> check;
    } cases[] = {
        {{{"left", "12.5"}, {"top", "1e2"}},
         [](const ILayer& p) {
             // 12.5 reads as a float, and "1e2" is taken as exponent notation, so top becomes 100.
             EXPECT_FLOAT_EQ(p.left(), 12.5f);
             EXPECT_FLOAT_EQ(p.top(), 100);
         }},
        {{{"left", "abc"}, {"top", " -3px"}},
         [](const ILayer& p) {
             EXPECT_FLOAT_EQ(p.left(), 0);  // not a number
             // The leading space is skipped and the trailing "px" is dropped, so " -3px" reads as
             // -3.
             EXPECT_FLOAT_EQ(p.top(), -3);  // the number prefix
         }},
        {{{"alpha", "51"}, {"anchorx", "4"}, {"anchory", "5"}},
         [](const ILayer& p) {
             // Alpha is given on a 0–255 scale and stored as a fraction: 51 / 255 = 0.2.
             EXPECT_FLOAT_EQ(p.alpha(), 0.2f);
             EXPECT_FLOAT_EQ(p.anchorX(), 4);
             EXPECT_FLOAT_EQ(p.anchorY(), 5);
         }},
        {{{"xscale", "150"}, {"yscale", "25"}, {"rotate", "370"}},
         [](const ILayer& p) {
             // Scales are percentages, so 150 becomes 1.5 and 25 becomes 0.25. Rotation wraps at
             // 360 degrees, so 370 reads as 10.
             EXPECT_FLOAT_EQ(p.xScale(), 1.5f);
             EXPECT_FLOAT_EQ(p.yScale(), 0.25f);
             EXPECT_FLOAT_EQ(p.rotate(), 10);
         }},
        {{{"reversex", "no"}, {"reversey", "0"}},
         [](const ILayer& p) {
             EXPECT_TRUE(p.reverseX());  // only "0" is off
             // reverseY was seeded true, so "0" turning it off shows that the tag overrides the
             // seed.
             EXPECT_FALSE(p.reverseY());
         }},
        {{{"clip", "1,2.5,30,40"}},
         [](const ILayer& p) { EXPECT_EQ(p.clipRect(), TRectF(1, 2.5f, 30, 40)); }},
        {{{"clip", "1,2,30"}},
         [](const ILayer& p) { EXPECT_EQ(p.clipRect(), TRectF(9, 9, 9, 9)); }},
        {{{"clip", "1,2,3,4,5"}},
         [](const ILayer& p) { EXPECT_EQ(p.clipRect(), TRectF(9, 9, 9, 9)); }},
        {{{"layermode", "screen"}}, [](const ILayer& p) { EXPECT_EQ(p.layerMode(), 4); }},
        {{{"layermode", "multiply"}}, [](const ILayer& p) { EXPECT_EQ(p.layerMode(), 2); }},
        {{{"layermode", "normal"}}, [](const ILayer& p) { EXPECT_EQ(p.layerMode(), 0); }},
        {{{"layermode", "subtract"}}, [](const ILayer& p) { EXPECT_EQ(p.layerMode(), 1); }},
        {{{"negative", "1"}, {"grayscale", "yes"}, {"colormultiply", "ff8000"}},
         [](const ILayer& p) {
             // For negative and grayscale, both "1" and "yes" count as on.
             EXPECT_TRUE(p.negative());
             EXPECT_TRUE(p.grayscale());
             // colormultiply is parsed as bare hex digits without a prefix, so "ff8000" gives
             // 0xFF8000.
             EXPECT_EQ(p.colorMultiply(), 0xFF8000);
         }},
        {{{"shader", "glow"}, {"visible", "0"}},
         [](const ILayer& p) {
             EXPECT_EQ(p.shader(), "glow");
             // visible follows the same rule as the other flags: "0" turns it off.
             EXPECT_FALSE(p.visible());
         }},
        {{{"shaderconstant", "a,b,c"}, {"a", "1, 2.5"}, {"c", "x"}},
         [](const ILayer& p) {
             // shaderconstant names the attributes to read. Each named attribute is parsed as
             // comma-separated floats, and "x" reads as 0. b has no attribute and is left out. The
             // seeded "old" entry is replaced wholesale, not merged.
             EXPECT_EQ(p.shaderConstants(), (CShaderConstants{{"a", {1.0f, 2.5f}}, {"c", {0.0f}}}));
         }},
    };
    for (const auto& c : cases) {
        // Failures are labelled with the case's first attribute, for example "clip=1,2,30".
        SCOPED_TRACE(c.attrs.front().first + "=" + c.attrs.front().second);
        auto node = leaf();
        // These seeds differ from a fresh node's defaults. The clip cases with three or five
        // numbers expect 9,9,9,9 afterwards, which shows that a malformed list leaves the old
        // rectangle in place.
        node->setLayerMode(kLayerModeAdd);
        node->setClipRect(TRectF(9, 9, 9, 9));
        node->setShaderConstants({{"old", {1.0f}}});
        node->setReverseY(true);
        node->applyTagProperties(tag(c.attrs));
        // The tag changes only the back page, so the checks run against it here. The front page is
        // checked below to confirm nothing leaked through.
        c.check(*node->backPage());
        // The screen keeps the old state until the commit.
        EXPECT_EQ(node->frontPage()->clipRect(), TRectF(9, 9, 9, 9));
        EXPECT_EQ(node->frontPage()->layerMode(), kLayerModeAdd);
        // After the commit the node itself reports the back page's state, so the same check must
        // pass on the node.
        node->commit();
        c.check(*node);
    }
}

// In single-page mode there is one page, so a tag edit is visible at once and the node never
// counts as diverged.
TEST(VelmiraLayer, SinglePageEditsWhatIsShown) {
    auto node = leaf();
    node->setSinglePage(true);
    // Both accessors return the same page object.
    EXPECT_EQ(node->backPage(), node->frontPage());
    node->applyTagProperties(tag({{"left", "7"}}));
    EXPECT_FLOAT_EQ(node->left(), 7);
    // With one shared page there is nothing for the pages to differ on.
    EXPECT_FALSE(node->diverged());

    // Clones keep the node class and its group alpha; intermediate groups are engine nodes.
    node->setGroupAlpha(0.5f);
    // A deep clone must still be a CVelmiraLayer and must carry groupAlpha and the single-page
    // flag.
    auto copy = std::dynamic_pointer_cast<CVelmiraLayer>(node->clone(true));
    ASSERT_TRUE(copy);
    EXPECT_FLOAT_EQ(copy->groupAlpha(), 0.5f);
    EXPECT_TRUE(copy->singlePage());
    CVelmiraLayer root(kCharsetUtf8);
    // Setting "g.x" creates the group "g" on the way down. Both that group and a shallow clone of
    // the root must also be CVelmiraLayer.
    root.setChild("g.x", node);
    EXPECT_TRUE(std::dynamic_pointer_cast<CVelmiraLayer>(root.child("g")));
    EXPECT_TRUE(std::dynamic_pointer_cast<CVelmiraLayer>(root.clone(false)));
}

// collectSubtree records every node under a dotted path, intermediate groups included, keyed by
// its full path plus an optional prefix.
TEST(VelmiraLayer, CollectSubtreeListsEveryNodeBelowAPath) {
    CVelmiraLayer root(kCharsetUtf8);
    auto a = leaf(), x = leaf(), y = leaf();
    root.setChild("a", a);
    root.setChild("g.x", x);
    root.setChild("g.h.y", y);

    // Reduces a SubtreeMap to its key set so the expected names can be compared regardless of map
    // order.
    auto keys = [](const CVelmiraLayer::SubtreeMap& m) {
        std::set<std::string> k;
        for (const auto& [name, layer] : m)
            k.insert(name);
        return k;
    };
    CVelmiraLayer::SubtreeMap all;
    // An empty path starts at the root and lists all five descendants, groups "g" and "g.h"
    // included, but not the root itself.
    root.collectSubtree("", all);
    EXPECT_EQ(keys(all), (std::set<std::string>{"a", "g", "g.h", "g.h.y", "g.x"}));
    // The map holds the same node objects that were inserted, not copies.
    EXPECT_EQ(all["g.h.y"], y);
    EXPECT_EQ(all["g"], root.child("g"));

    CVelmiraLayer::SubtreeMap sub;
    // Starting at "g" includes "g" itself, and the third argument is prepended to every key.
    root.collectSubtree("g", sub, "p.");
    EXPECT_EQ(keys(sub), (std::set<std::string>{"p.g", "p.g.h", "p.g.h.y", "p.g.x"}));

    CVelmiraLayer::SubtreeMap one, none;
    // A leaf path yields just that leaf.
    root.collectSubtree("a", one);
    EXPECT_EQ(keys(one), std::set<std::string>{"a"});
    // An unknown path and a path that continues past a leaf both add nothing, and neither fails.
    root.collectSubtree("missing", none);
    root.collectSubtree("a.b", none);  // never through a leaf
    EXPECT_TRUE(none.empty());
}

// Suspending clears draggable on both pages of every node under the root. Resuming restores each
// page's own earlier flag.
TEST(VelmiraLayer, SuspendDraggingRemembersEachPage) {
    CVelmiraLayer root(kCharsetUtf8);
    auto both = leaf(), frontOnly = leaf(), never = leaf();
    root.setChild("both", both);
    root.setChild("g.front", frontOnly);
    root.setChild("never", never);
    both->setDraggable(true);
    frontOnly->setDraggable(true);
    // frontOnly's pages now disagree: the front is true and the back is false. The restore at the
    // end must therefore be per page.
    frontOnly->backPage()->setDraggable(false);

    root.suspendDragging(true);
    for (const auto& node : {both, frontOnly}) {
        EXPECT_FALSE(node->frontPage()->draggable());
        EXPECT_FALSE(node->backPage()->draggable());
    }
    // Only pages that were draggable before suspension are switched back on.
    root.suspendDragging(false);
    EXPECT_TRUE(both->draggable());
    EXPECT_TRUE(frontOnly->frontPage()->draggable());
    EXPECT_FALSE(frontOnly->backPage()->draggable());
    // A node that was never draggable stays off after the resume.
    EXPECT_FALSE(never->draggable());
}

// Registry that records each call as "stop N" or "finish N", in call order.
class RecordingTweens : public ITweenRegistry {
public:
    void stopTween(std::int32_t id) override { calls.push_back("stop " + std::to_string(id)); }
    void finishTween(std::int32_t id) override { calls.push_back("finish " + std::to_string(id)); }
    std::vector<std::string> calls;
};

// Ids 7, 3 and 7 collapse to the set {3, 7}. stopTweens reports each id once, in ascending order,
// then empties the set.
TEST(VelmiraLayer, StoppingTweensReachesTheRegistryAndForgetsThem) {
    auto node = leaf();
    RecordingTweens registry;
    node->addTween(7);
    node->addTween(3);
    node->addTween(7);
    node->stopTweens(&registry);
    EXPECT_TRUE(node->tweens().empty());
    node->addTween(5);
    node->finishTweens(&registry);
    // The registry saw two stops and the later finish of 5.
    EXPECT_EQ(registry.calls, (std::vector<std::string>{"stop 3", "stop 7", "finish 5"}));
    node->addTween(1);
    node->finishTweens();  // no registry: only forgotten
    EXPECT_TRUE(node->tweens().empty());
    // Finishing without a registry clears the set, and the call count stays at 3.
    EXPECT_EQ(registry.calls.size(), 3u);
}

// A completion that starts a new tween on the same layer while its tweens are being finished:
// the new one is not forgotten with the finished ones.
TEST(VelmiraLayer, TweensAddedWhileFinishingStay) {
    auto node = leaf();
    // Each finishTween(n) adds n + 100 to the same layer while the finish loop is still running.
    struct Restarting : ITweenRegistry {
        CVelmiraLayer* layer = nullptr;
        std::vector<std::int32_t> seen;
        void stopTween(std::int32_t id) override { seen.push_back(id); }
        void finishTween(std::int32_t id) override {
            seen.push_back(id);
            layer->addTween(id + 100);
        }
    } registry;
    registry.layer = node.get();
    node->addTween(1);
    node->addTween(2);
    // Only ids 1 and 2, present when finishing began, are finished and removed. The ids 101 and
    // 102 added during the loop are neither finished nor dropped.
    node->finishTweens(&registry);
    EXPECT_EQ(registry.seen, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(node->tweens(), (std::set<std::int32_t>{101, 102}));
}

}  // namespace
}  // namespace velmira
