#include "display/layer_set.h"

#include "common/charset.h"
#include "render/surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace velmira {
namespace {

// A pointer in stage pixels that are also target pixels (no window scaling here). A press
// offers one click per frame, as the input's trigger test does.
class FakeMouse : public IMouseSource {
public:
    TPointI mousePosition() const override {
        return TPointI(static_cast<std::int32_t>(std::floor(x)),
                       static_cast<std::int32_t>(std::floor(y)));
    }
    TPointF mousePositionF() const override { return TPointF(x, y); }
    TPointF mouseTargetPosition() const override {
        return TPointF(std::floor(x) + 0.5f, std::floor(y) + 0.5f);
    }
    bool takeClick() override {
        const bool c = click;
        click = false;
        return c;
    }
    bool clickTriggered() override { return click; }
    bool leftButtonDown() const override { return down; }
    bool leftButtonPressed() const override { return pressed; }

    void moveTo(float px, float py) {
        x = px;
        y = py;
    }
    void press() { down = pressed = click = true; }
    void release() { down = pressed = click = false; }
    // The next frame: a held button is no longer a fresh press.
    void nextFrame() { pressed = click = false; }

    float x = -100, y = -100;
    bool down = false, pressed = false, click = false;
};

class LayerEventsTest : public ::testing::Test {
protected:
    // A 50 x 50 layer at (left, top), opaque unless given other pixels, stored under name.
    std::shared_ptr<CLayer> addLayer(const std::string& name, float left, float top,
                                     std::uint32_t pixel = 0xFF000000u) {
        auto surface = std::make_shared<CSurface>();
        surface->create(50, 50, kSurfaceFormatAlpha, false);
        surface->fill(pixel);
        auto layer = std::make_shared<CLayer>();
        layer->setSurface(surface);
        layer->setLeft(left);
        layer->setTop(top);
        layer->setMouseSource(mouse);
        root.setChild(name, std::make_shared<CLayerSet>(layer, kCharsetUtf8));
        root.commit();
        return layer;
    }
    void on(CLayer& layer, int kind, const std::string& what) {
        layer.setEventHandler(kind, [this, what] { log.push_back(what); });
    }
    // One update pass; returns the handlers it ran.
    std::vector<std::string> frame() {
        log.clear();
        root.update(CMatrix2D(), 1);
        root.commitChanges();
        mouse->nextFrame();
        return log;
    }

    std::shared_ptr<FakeMouse> mouse = std::make_shared<FakeMouse>();
    CLayerSet root{kCharsetUtf8};
    std::vector<std::string> log;
    using Log = std::vector<std::string>;
};

// Which of them runs its record is the engine's penetration rule; the layers report the click
// to each, in the order the engine relies on.
TEST_F(LayerEventsTest, EveryLayerUnderThePointerSeesAClickTopmostFirst) {
    auto bottom = addLayer("1", 0, 0);
    auto top = addLayer("2", 10, 10);
    on(*bottom, ILayer::EVENT_CLICK, "bottom");
    on(*top, ILayer::EVENT_CLICK, "top");
    top->setAlpha(0);  // alpha does not enter the hit test
    mouse->moveTo(20, 20);
    mouse->press();
    EXPECT_EQ(frame(), (Log{"top", "bottom"}));
    EXPECT_EQ(frame(), Log{});  // held: no new click

    // A layer scaled to 0 is neither hit-tested nor runs handlers: the click falls through.
    top->setXScale(0);
    on(*top, ILayer::EVENT_ROLLOVER, "top over");
    mouse->release();
    mouse->press();
    EXPECT_EQ(frame(), Log{"bottom"});

    // Outside both layers nothing is clicked.
    mouse->moveTo(70, 5);
    mouse->press();
    EXPECT_EQ(frame(), Log{});
}

TEST_F(LayerEventsTest, ClickableThresholdExcludesTransparentPixels) {
    auto bottom = addLayer("1", 0, 0);
    auto top = addLayer("2", 0, 0, 0x00FFFFFFu);  // fully transparent
    on(*bottom, ILayer::EVENT_CLICK, "bottom");
    on(*top, ILayer::EVENT_CLICK, "top");
    mouse->moveTo(5, 5);
    mouse->press();
    EXPECT_EQ(frame(), (Log{"top", "bottom"}));  // threshold 0: every pixel inside counts

    top->setClickableThreshold(1);
    mouse->press();
    EXPECT_EQ(frame(), Log{"bottom"});

    top->surface()->fill(0x01000000u);  // alpha 1 reaches the threshold
    mouse->press();
    EXPECT_EQ(frame(), (Log{"top", "bottom"}));
}

TEST_F(LayerEventsTest, RolloverAndRolloutFireOnceAtEachCrossing) {
    auto layer = addLayer("a", 100, 100);
    on(*layer, ILayer::EVENT_ROLLOVER, "over");
    on(*layer, ILayer::EVENT_ROLLOUT, "out");
    mouse->moveTo(99, 120);
    EXPECT_EQ(frame(), Log{});
    mouse->moveTo(100, 120);
    EXPECT_EQ(frame(), Log{"over"});
    mouse->moveTo(149, 149);
    EXPECT_EQ(frame(), Log{});
    mouse->moveTo(150, 149);
    EXPECT_EQ(frame(), Log{"out"});
    EXPECT_EQ(frame(), Log{});

    // A disabled rollover is not called, and the crossing is not remembered for later.
    layer->setEventEnabled(ILayer::EVENT_ROLLOVER, false);
    mouse->moveTo(120, 120);
    EXPECT_EQ(frame(), Log{});
    layer->setEventEnabled(ILayer::EVENT_ROLLOVER, true);
    EXPECT_EQ(frame(), Log{});
}

TEST_F(LayerEventsTest, ALayerAppearingUnderThePointerWaitsForLeaveAndReenter) {
    // Handlers installed, rollout first, on a visible layer already under the pointer.
    mouse->moveTo(20, 20);
    auto a = addLayer("a", 0, 0);
    frame();
    on(*a, ILayer::EVENT_ROLLOUT, "a out");
    on(*a, ILayer::EVENT_ROLLOVER, "a over");
    EXPECT_EQ(frame(), Log{});

    // A hidden layer with a rollout handler, shown under the pointer.
    auto b = addLayer("b", 100, 0);
    b->setVisible(false);
    on(*b, ILayer::EVENT_ROLLOUT, "b out");
    on(*b, ILayer::EVENT_ROLLOVER, "b over");
    frame();
    mouse->moveTo(120, 20);
    b->setVisible(true);
    EXPECT_EQ(frame(), Log{"a out"});
    mouse->moveTo(120, 70);
    EXPECT_EQ(frame(), Log{"b out"});
    mouse->moveTo(120, 20);
    EXPECT_EQ(frame(), Log{"b over"});
    mouse->moveTo(20, 20);
    EXPECT_EQ(frame(), (Log{"b out", "a over"}));  // topmost first

    // Without a rollout handler a layer shown under the pointer rolls over at once.
    auto c = addLayer("c", 200, 0);
    on(*c, ILayer::EVENT_ROLLOVER, "c over");
    c->setVisible(false);
    frame();
    mouse->moveTo(220, 20);
    c->setVisible(true);
    EXPECT_EQ(frame(), (Log{"c over", "a out"}));
}

TEST_F(LayerEventsTest, DraggingFollowsThePointerAndEndsOnRelease) {
    auto layer = addLayer("a", 10, 10);
    layer->setDraggable(true);
    on(*layer, ILayer::EVENT_CLICK, "click");  // a draggable layer takes no clicks
    on(*layer, ILayer::EVENT_DRAGIN, "in");
    on(*layer, ILayer::EVENT_DRAG, "drag");
    on(*layer, ILayer::EVENT_DRAGOUT, "out");

    mouse->moveTo(5, 5);  // pressed outside: no drag
    mouse->press();
    EXPECT_EQ(frame(), Log{});
    mouse->release();

    mouse->moveTo(20.5f, 30);
    mouse->press();
    EXPECT_EQ(frame(), Log{"in"});
    mouse->moveTo(-30, 35.25f);  // an all-zero drag area leaves the drag unbounded
    EXPECT_EQ(frame(), Log{"drag"});
    EXPECT_FLOAT_EQ(layer->left(), -40.5f);
    EXPECT_FLOAT_EQ(layer->top(), 15.25f);

    // A scaled layer whose world matrix was already made in this pass is drawn where it was
    // dragged to, in this very frame.
    layer->setXScale(2);
    mouse->moveTo(0, 30);
    EXPECT_EQ(frame(), Log{"drag"});
    EXPECT_FLOAT_EQ(layer->worldMatrix().tx, -10.5f);
    EXPECT_FLOAT_EQ(layer->worldMatrix().ty, 10);
    EXPECT_TRUE(layer->hitTest(-10, 10));

    mouse->release();
    mouse->moveTo(100, 100);
    EXPECT_EQ(frame(), Log{"out"});
    EXPECT_FLOAT_EQ(layer->left(), 89.5f);  // the release frame still moves it
    EXPECT_EQ(layer->dragStartMouse(), TPointF(-1, -1));
    mouse->moveTo(300, 300);
    EXPECT_EQ(frame(), Log{});
    EXPECT_FLOAT_EQ(layer->left(), 89.5f);
}

TEST_F(LayerEventsTest, ADragAreaClampsThePosition) {
    auto layer = addLayer("a", 50, 0);
    layer->setDraggable(true);
    // (0, 0)-(100, 0): a horizontal slider track.
    layer->setDragArea(TRectF(0, 0, 101, 1));
    mouse->moveTo(60, 10);
    mouse->press();
    frame();
    const struct {
        float x, y, left;
    } moves[] = {{90, 10, 80}, {300, 40, 100}, {-200, -40, 0}, {10.5f, 500, 0.5f}};
    for (const auto& m : moves) {
        mouse->moveTo(m.x, m.y);
        frame();
        EXPECT_FLOAT_EQ(layer->left(), m.left) << m.x;
        EXPECT_FLOAT_EQ(layer->top(), 0) << m.y;
    }
}

}  // namespace
}  // namespace velmira
