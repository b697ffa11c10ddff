#include "display/animation_layer.h"

#include "common/charset.h"
#include "display/layer_set.h"
#include "platform/headless/virtual_clock.h"
#include "render/gdi_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace velmira {
namespace {

// A frame layer of w x h pixels of one opaque colour, drawn through `renderer` when given.
std::shared_ptr<CLayer> frameOf(std::uint32_t rgb, int w = 4, int h = 4,
                                std::shared_ptr<IGraphicsRenderer> renderer = nullptr) {
    auto surface = std::make_shared<CSurface>();
    EXPECT_FALSE(surface->create(w, h, kSurfaceFormatOpaque, false));
    surface->fill(rgb);
    auto layer = std::make_shared<CLayer>();
    layer->setRenderer(std::move(renderer));
    layer->setSurface(surface);
    return layer;
}

// Frames at 0, 100 and 250 ms with the end marker at 400, started at tick 1000.
std::shared_ptr<CAnimationLayer> threeFrames(std::int32_t loop) {
    auto a = std::make_shared<CAnimationLayer>();
    a->reset(frameOf(0xFF0000));
    a->addFrame(frameOf(0x00FF00), 100);
    a->addFrame(frameOf(0x0000FF), 250);
    a->addFrame(nullptr, 400);
    a->setLoopCount(loop);
    a->selectFrameAt(1000);
    return a;
}

TEST(AnimationLayer, TheFrameDueIsChosenByTheTimeIntoTheCycle) {
    struct Case {
        std::int32_t loop;
        std::uint32_t now;  // the animation started at 1000
        std::uint32_t key;
        std::int32_t loopsLeft;
    };
    const Case cases[] = {
        {-1, 1000, 0, -1},
        {-1, 1099, 0, -1},
        {-1, 1100, 100, -1},
        {-1, 1249, 100, -1},
        {-1, 1250, 250, -1},
        {-1, 1399, 250, -1},
        {-1, 1400, 0, -1},  // the end marker starts the next cycle
        {-1, 1500, 100, -1},
        {-1, 1000 + 7 * 400 + 260, 250, -1},
        // Late frames skip frames rather than slow the animation down.
        {-1, 1000 + 3 * 400 + 120, 100, -1},
        {1, 1450, 0, 0},  // the one further cycle
        {1, 1650, 250, 0},
        {1, 1800, 250, 0},  // then the last frame stays
        {1, 9000000, 250, 0},
        {3, 1000 + 2 * 400 + 110, 100, 1},
        {0, 1450, 250, 0},                 // no further cycle at all
        {-7, 1000 + 5 * 400 + 10, 0, -7},  // any negative count is endless
    };
    for (const Case& c : cases) {
        auto a = threeFrames(c.loop);
        a->selectFrameAt(c.now);
        EXPECT_EQ(a->currentKey(), c.key) << "loop " << c.loop << " at " << c.now;
        EXPECT_EQ(a->loopCount(), c.loopsLeft) << "loop " << c.loop << " at " << c.now;
    }
}

TEST(AnimationLayer, StepsThroughTheCyclesOneFrameAtATimeAsWell) {
    // Looked at every 50 ms, the loop counts down once per cycle, and each new cycle starts
    // where the one before ended.
    auto a = threeFrames(2);
    std::vector<std::uint32_t> keys;
    for (std::uint32_t now = 1000; now <= 2400; now += 50) {
        a->selectFrameAt(now);
        keys.push_back(a->currentKey());
    }
    const std::vector<std::uint32_t> expected = {
        0,   0,   100, 100, 100, 250, 250, 250,  // 1000-1350
        0,   0,   100, 100, 100, 250, 250, 250,  // 1400-1750
        0,   0,   100, 100, 100, 250, 250, 250,  // 1800-2150
        250, 250, 250, 250, 250,                 // stays
    };
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(a->loopCount(), 0);
    EXPECT_EQ(a->startTime(), 1800u);
}

TEST(AnimationLayer, ALongStallSkipsWholeCyclesAtOnce) {
    // A 1 ms cycle looked at again after more than a day: the start moves past every whole
    // cycle at once, and a finite loop count stops at its end.
    auto endless = std::make_shared<CAnimationLayer>();
    endless->reset(frameOf(0xFF0000));
    endless->addFrame(frameOf(0x00FF00), 1);
    endless->addFrame(nullptr, 2);
    endless->selectFrameAt(5);
    endless->selectFrameAt(5 + 100000000 + 1);
    EXPECT_EQ(endless->startTime(), 5u + 100000000u);
    EXPECT_EQ(endless->currentKey(), 1u);

    auto counted = std::make_shared<CAnimationLayer>();
    counted->reset(frameOf(0xFF0000));
    counted->addFrame(frameOf(0x00FF00), 1);
    counted->addFrame(nullptr, 2);
    counted->setLoopCount(1000);
    counted->selectFrameAt(5);
    counted->selectFrameAt(4000000000u);
    EXPECT_EQ(counted->loopCount(), 0);
    EXPECT_EQ(counted->startTime(), 5u + 2000u);
    EXPECT_EQ(counted->currentKey(), 1u);

    // The clock wraps after 2^32 ms: the time into the cycle is taken modulo 2^32 too.
    auto wrapping = std::make_shared<CAnimationLayer>();
    wrapping->reset(frameOf(0xFF0000));
    wrapping->addFrame(frameOf(0x00FF00), 100);
    wrapping->addFrame(nullptr, 400);
    wrapping->selectFrameAt(0xFFFFFF00u);
    wrapping->selectFrameAt(20);  // 276 ms later
    EXPECT_EQ(wrapping->currentKey(), 100u);
    wrapping->selectFrameAt(0xFFFFFF00u + 400u + 10u);
    EXPECT_EQ(wrapping->currentKey(), 0u);
    EXPECT_EQ(wrapping->startTime(), 0xFFFFFF00u + 400u);
}

TEST(AnimationLayer, AnimationsWithoutAFullCycleStayOnTheirLastFrame) {
    // No end marker: the animation runs once and keeps its last frame.
    auto once = std::make_shared<CAnimationLayer>();
    once->reset(frameOf(0xFF0000));
    once->addFrame(frameOf(0x00FF00), 100);
    once->selectFrameAt(10);
    once->selectFrameAt(100000);
    EXPECT_EQ(once->currentKey(), 100u);
    EXPECT_FALSE(once->hasNextFrame());

    // Time 0 belongs to the first frame: adding there changes nothing, so an end marker at 0
    // cannot make cycles of no length.
    auto still = std::make_shared<CAnimationLayer>();
    const auto first = frameOf(0xFF0000);
    still->reset(first);
    still->addFrame(nullptr, 0);
    still->addFrame(frameOf(0x00FF00), 0);
    ASSERT_EQ(still->frames().size(), 1u);
    EXPECT_EQ(still->frames().at(0), first);
    still->selectFrameAt(1);
    still->selectFrameAt(1000000);
    EXPECT_EQ(still->currentKey(), 0u);

    // No frame at all to show (an empty first frame): nothing to select or measure.
    auto empty = std::make_shared<CAnimationLayer>();
    empty->reset(nullptr);
    empty->addFrame(nullptr, 50);
    empty->selectFrameAt(1);
    empty->selectFrameAt(500);
    EXPECT_EQ(empty->width(), 0.0f);
    EXPECT_EQ(empty->height(), 0.0f);
}

TEST(AnimationLayer, SizeAndNextFrameFollowTheFrameShown) {
    auto a = std::make_shared<CAnimationLayer>();
    EXPECT_EQ(a->width(), 0.0f);
    a->reset(frameOf(0xFF0000, 4, 3));
    a->addFrame(frameOf(0x00FF00, 10, 7), 100);
    a->addFrame(nullptr, 200);
    a->selectFrameAt(1);
    EXPECT_EQ(a->width(), 4.0f);
    EXPECT_EQ(a->height(), 3.0f);
    EXPECT_TRUE(a->hasNextFrame());
    a->selectFrameAt(101);
    EXPECT_EQ(a->width(), 10.0f);
    EXPECT_EQ(a->right(), 9.0f);
    EXPECT_FALSE(a->hasNextFrame());  // only the end marker follows
}

TEST(AnimationLayer, ACloneCopiesTheFramesAndWhereItStands) {
    auto a = threeFrames(3);
    a->selectFrameAt(1000 + 400 + 120);
    a->setLeft(7);
    const auto copy = std::dynamic_pointer_cast<CAnimationLayer>(a->clone(true));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->frames(), a->frames());  // the same frame layers
    EXPECT_EQ(copy->startTime(), a->startTime());
    EXPECT_EQ(copy->currentKey(), 100u);
    EXPECT_EQ(copy->loopCount(), 2);
    EXPECT_EQ(copy->left(), 7.0f);
    copy->addFrame(frameOf(0), 300);
    EXPECT_EQ(a->frames().size(), 4u);  // a copy of the map, not the map

    const auto bare = std::dynamic_pointer_cast<CAnimationLayer>(a->clone(false));
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->frames().empty());
}

class AnimationDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        setClock(&clock);
        ASSERT_FALSE(renderer->create(32, 32, kSurfaceFormatOpaque, true));
        renderer->fill(0);
        animation->reset(frameOf(0xFF0000, 4, 4, renderer));
        auto green = frameOf(0x00FF00, 4, 4, renderer);
        green->setLeft(10);  // a frame keeps its own properties
        animation->addFrame(green, 100);
        animation->addFrame(nullptr, 200);
    }
    void TearDown() override { setClock(nullptr); }
    void draw() {
        renderer->fill(0);
        animation->draw(CMatrix2D(), 1.0f);
        animation->commitChanges();
    }
    std::uint32_t pixel(int x, int y) const {
        return static_cast<std::uint32_t>(renderer->pixel(x, y)) & 0xFFFFFFu;
    }

    CVirtualClock clock;
    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    std::shared_ptr<CAnimationLayer> animation = std::make_shared<CAnimationLayer>();
};

TEST_F(AnimationDrawTest, FramesAreDrawnInTheAnimationsSpaceFromItsFirstDraw) {
    clock.set(5000);  // time before the first draw does not count
    animation->setLeft(3);
    animation->setTop(2);
    draw();
    EXPECT_EQ(animation->startTime(), 5000u);
    EXPECT_EQ(pixel(3, 2), 0xFF0000u);
    EXPECT_EQ(pixel(13, 2), 0u);

    clock.advance(100);
    draw();
    EXPECT_EQ(pixel(3, 2), 0u);
    EXPECT_EQ(pixel(13, 2), 0x00FF00u);  // 10 right of the animation's origin
    EXPECT_EQ(pixel(16, 5), 0x00FF00u);

    // The animation's own position moves every frame with it.
    animation->setLeft(0);
    clock.advance(100);  // the next cycle: the first frame again
    draw();
    EXPECT_EQ(pixel(0, 2), 0xFF0000u);
    EXPECT_EQ(pixel(3, 2), 0xFF0000u);
    EXPECT_EQ(pixel(4, 2), 0u);
}

TEST_F(AnimationDrawTest, AFrameChangeIsAContentChangeOnceTheAnimationRuns) {
    clock.set(100);
    // Asking does not start the clock: a layer waiting for its commit keeps its time.
    animation->commitChanges();
    (void)animation->changes();
    EXPECT_EQ(animation->startTime(), 0u);
    draw();
    draw();
    EXPECT_EQ(animation->changes(), 0);
    clock.advance(99);
    EXPECT_EQ(animation->changes(), 0);
    clock.advance(1);
    EXPECT_NE(animation->changes() & kChangeContent, 0);
    EXPECT_EQ(animation->currentKey(), 100u);

    // A transparent animation asks for no redraw when only its frame changed.
    draw();
    animation->setAlpha(0.0f);
    draw();
    clock.advance(100);
    EXPECT_EQ(animation->changes(), 0);
}

// A node showing an animation; frames are added the way the `anime` tag adds them.
class AnimationNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto animation = std::make_shared<CAnimationLayer>();
        animation->reset(frameOf(0xFF0000));
        node = std::make_shared<CLayerSet>(animation, kCharsetUtf8);
    }
    std::vector<std::uint32_t> frontKeys() const {
        std::vector<std::uint32_t> keys;
        for (const auto& [time, frame] : frontAnimation(*node)->frames())
            keys.push_back(time);
        return keys;
    }
    std::shared_ptr<CLayerSet> node;
};

TEST_F(AnimationNodeTest, FramesAddedWhileAPropertyEditWaitsSurviveTheCommit) {
    for (const bool shownBefore : {false, true}) {
        SetUp();
        if (shownBefore) node->commit();
        // A property edit makes the back page, a copy of the front page.
        node->backPage()->setLeft(5);
        ASSERT_NE(node->currentBackPage(), node->frontPage());
        ASSERT_TRUE(addAnimationFrame(*node, frameOf(0x00FF00), 100));
        ASSERT_TRUE(addAnimationFrame(*node, nullptr, 200));
        // The frames act at once, and the edited page has them too.
        EXPECT_EQ(frontKeys(), (std::vector<std::uint32_t>{0, 100, 200}));
        node->commit();
        EXPECT_EQ(frontKeys(), (std::vector<std::uint32_t>{0, 100, 200})) << shownBefore;
        EXPECT_EQ(node->left(), 5.0f);
    }
}

TEST_F(AnimationNodeTest, OnlyNodesShowingAnAnimationTakeFrames) {
    const auto plain = std::make_shared<CLayerSet>(frameOf(0xFF0000), kCharsetUtf8);
    EXPECT_FALSE(addAnimationFrame(*plain, frameOf(0x00FF00), 100));
    const auto group = std::make_shared<CLayerSet>(kCharsetUtf8);
    EXPECT_FALSE(addAnimationFrame(*group, frameOf(0x00FF00), 100));
    EXPECT_EQ(frontAnimation(*group), nullptr);

    // The frame layers of both pages, each once.
    const auto green = frameOf(0x00FF00);
    ASSERT_TRUE(addAnimationFrame(*node, green, 100));
    node->backPage();
    ASSERT_TRUE(addAnimationFrame(*node, nullptr, 300));
    const auto layers = animationFrameLayers(*node);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[1], green);
}

}  // namespace
}  // namespace velmira
