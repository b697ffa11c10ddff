#include "engine/layer_pointer.h"

#include "common/charset.h"
#include "display/layer_set.h"
#include "input/velmira_input.h"
#include "platform/input_events.h"
#include "render/surface.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmira {
namespace {

// An 800 x 600 stage in a 1400 x 900 window: the stage fills the height (factor 1.5) and
// stands between two 100-pixel bars, as the stage fits itself to the window.
class LayerPointerTest : public ::testing::Test {
protected:
    LayerPointerTest() {
        device.setClientSize(1400, 900);
        input.setStageTransform(600.0f / 900.0f, 100.0f, 0.0f);
        screen.translate(100, 0);
        screen.scale(1.5f, 1.5f);
    }
    // A 50 x 50 opaque layer at stage (left, top) with a click handler, in the tree.
    std::shared_ptr<CLayer> addLayer(const char* name, float left, float top) {
        auto surface = std::make_shared<CSurface>();
        surface->create(50, 50, kSurfaceFormatAlpha, false);
        surface->fill(0xFF000000u);
        auto layer = std::make_shared<CLayer>();
        layer->setSurface(surface);
        layer->setLeft(left);
        layer->setTop(top);
        layer->setMouseSource(pointer);
        layer->setEventHandler(ILayer::EVENT_CLICK, [this, name] { clicked += name; });
        root.setChild(name, std::make_shared<CLayerSet>(layer, kCharsetUtf8));
        root.commit();
        return layer;
    }
    // One frame with a left click at window pixel (x, y): the button goes down, the input
    // reads the device, the tree runs its update pass; the button is released afterwards.
    std::string clickAt(std::int32_t x, std::int32_t y) {
        clicked.clear();
        device.apply({InputEventType::ButtonDown, kVkLeftButton, x, y, 0});
        input.update(now += 16);
        root.update(screen, 1);
        root.commitChanges();
        device.apply({InputEventType::ButtonUp, kVkLeftButton, x, y, 0});
        input.update(now += 16);
        return clicked;
    }

    CInputDeviceState device;
    CVelmiraInput input{device};
    std::shared_ptr<CLayerPointer> pointer = std::make_shared<CLayerPointer>(input);
    CMatrix2D screen;
    CLayerSet root{kCharsetUtf8};
    std::string clicked;
    std::uint32_t now = 1;
};

TEST_F(LayerPointerTest, HitsWhereTheLayerIsDrawnInAScaledLetterboxedWindow) {
    // Stage (200, 100)-(249, 149) is drawn on window pixels x 400-474, y 150-224.
    addLayer("a", 200, 100);
    // Stage (0, 0)-(49, 49) touches the left bar, which covers window x 0-99.
    addLayer("b", 0, 0);
    const struct {
        std::int32_t x, y;
        const char* hit;
    } cases[] = {
        {400, 150, "a"}, {474, 224, "a"}, {437, 187, "a"},  // corners and middle
        {399, 187, ""},  {475, 187, ""},  {437, 149, ""},  {437, 225, ""},
        {100, 0, "b"},   {174, 74, "b"},  {99, 0, ""},     {50, 30, ""},  // on the bar
        {175, 30, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clickAt(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(LayerPointerTest, ReadsThePointerAndTheLeftButtonFromTheInput) {
    device.apply({InputEventType::ButtonDown, kVkLeftButton, 400, 150, 0});
    input.update(now);
    EXPECT_EQ(pointer->mousePosition(), TPointI(200, 100));
    EXPECT_FLOAT_EQ(pointer->mousePositionF().x(), 200);
    EXPECT_FLOAT_EQ(pointer->mousePositionF().y(), 100);
    EXPECT_EQ(pointer->mouseTargetPosition(), TPointF(400.5f, 150.5f));
    EXPECT_TRUE(pointer->leftButtonDown());
    EXPECT_TRUE(pointer->leftButtonPressed());
    EXPECT_TRUE(pointer->takeClick());
    EXPECT_FALSE(pointer->takeClick());  // one click per frame

    input.update(now += 16);  // held
    EXPECT_TRUE(pointer->leftButtonDown());
    EXPECT_FALSE(pointer->leftButtonPressed());
    EXPECT_FALSE(pointer->takeClick());

    // Outside the client area the button is not seen.
    device.apply({InputEventType::ButtonUp, kVkLeftButton, 400, 150, 0});
    device.apply({InputEventType::ButtonDown, kVkLeftButton, 1500, 150, 0});
    input.update(now += 16);
    input.update(now += 16);
    EXPECT_FALSE(pointer->leftButtonDown());
    EXPECT_FALSE(pointer->takeClick());
    EXPECT_EQ(pointer->mousePosition(), TPointI(933, 100));
}

}  // namespace
}  // namespace velmira
