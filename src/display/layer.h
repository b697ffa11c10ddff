#pragma once

#include "display/display_object.h"
#include "render/compositor.h"
#include "render/graphics_renderer.h"
#include "render/surface.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velmira {

using CLayerHandler = std::function<void()>;
using CShaderConstants = std::vector<std::pair<std::string, std::vector<float>>>;
using CShaderTextures = std::vector<std::pair<std::string, std::shared_ptr<ISurface>>>;

// Layer modes (how the layer is blended; 3 turns the colour key into alpha).
enum : int {
    kLayerModeNormal = 0,
    kLayerModeAdd = 1,
    kLayerModeMultiply = 2,
    kLayerModeColorKey = 3,
    kLayerModeScreen = 4,
};

// An image-bearing display object.
class ILayer : public virtual IDisplayObject {
public:
    enum EVENT_TYPE : int {
        EVENT_CLICK = 0,
        EVENT_ROLLOVER = 1,
        EVENT_ROLLOUT = 2,
        EVENT_DRAGIN = 3,
        EVENT_DRAG = 4,
        EVENT_DRAGOUT = 5,
    };
    static constexpr int kEventCount = 6;

    virtual std::shared_ptr<ISurface> surface() const = 0;
    virtual std::shared_ptr<ISurface> mask() const = 0;
    virtual TRectF clipRect() const = 0;
    virtual int layerMode() const = 0;
    virtual int colorKey() const = 0;
    virtual bool negative() const = 0;
    virtual bool grayscale() const = 0;
    virtual int colorMultiply() const = 0;
    virtual std::string shader() const = 0;
    virtual CShaderConstants shaderConstants() const = 0;
    virtual CShaderTextures shaderTextures() const = 0;
    virtual std::pair<int, int> maskTransition() const = 0;  // (vague, step)
    virtual int clickableThreshold() const = 0;
    virtual bool draggable() const = 0;
    virtual TRectF dragArea() const = 0;
    virtual CLayerHandler eventHandler(int kind) const = 0;
    virtual bool eventEnabled(int kind) const = 0;

    virtual void setSurface(std::shared_ptr<ISurface> surface) = 0;
    virtual void setMask(std::shared_ptr<ISurface> mask) = 0;
    virtual void setClipRect(const TRectF& rect) = 0;
    virtual void setLayerMode(int mode) = 0;
    virtual void setColorKey(int rgb) = 0;
    virtual void setNegative(bool v) = 0;
    virtual void setGrayscale(bool v) = 0;
    virtual void setColorMultiply(int rgb) = 0;
    virtual void setShader(const std::string& name) = 0;
    virtual void setShaderConstants(const CShaderConstants& list) = 0;
    virtual void setShaderTextures(const CShaderTextures& list) = 0;
    virtual void setMaskTransition(int vague, int step) = 0;
    virtual void setClickableThreshold(int threshold) = 0;
    virtual void setDraggable(bool v) = 0;
    virtual void setDragArea(const TRectF& rect) = 0;
    virtual void setEventHandler(int kind, CLayerHandler handler) = 0;
    virtual void setEventEnabled(int kind, bool enabled) = 0;
    virtual void beginDrag() = 0;
};

// Where a layer reads the pointer and the left button. Positions come in two spaces: stage
// pixels (what dragging moves a layer by) and target pixels, the space of the world matrices
// (the window frame, stage pixels scaled and offset), which is what the hit test maps back, so
// that the test agrees with what is drawn whatever the window's scale.
class IMouseSource {
public:
    virtual ~IMouseSource() = default;
    // The pointer in stage pixels: the integer pixel and the float position.
    virtual TPointI mousePosition() const = 0;
    virtual TPointF mousePositionF() const = 0;
    // The centre of the pointer's pixel in target (window frame) pixels.
    virtual TPointF mouseTargetPosition() const = 0;
    // The trigger test for the left button, true at most once per frame: the first asker
    // takes the click (a message layer's links).
    virtual bool takeClick() = 0;
    // The same test without taking the click: every layer under the pointer sees it, and
    // the handlers decide whether a click also reaches the layers below (the engine's
    // penetration rule).
    virtual bool clickTriggered() = 0;
    // The left button is held now / went down in this frame.
    virtual bool leftButtonDown() const = 0;
    virtual bool leftButtonPressed() const = 0;
};

class IGraphicsRenderer;
class CSurfaceView;

// The concrete image layer.
class CLayer : public CDisplayObject, public virtual ILayer {
public:
    CLayer();

    std::shared_ptr<IDisplayObject> clone(bool copyProperties) const override;

    // The clip width when set, else the surface's width, else 0; height likewise.
    float width() const override;
    float height() const override;

    std::shared_ptr<ISurface> surface() const override { return surface_; }
    std::shared_ptr<ISurface> mask() const override { return mask_; }
    TRectF clipRect() const override { return clipRect_; }
    int layerMode() const override { return layerMode_; }
    int colorKey() const override { return colorKey_; }
    bool negative() const override { return negative_; }
    bool grayscale() const override { return grayscale_; }
    int colorMultiply() const override { return colorMultiply_; }
    std::string shader() const override { return shader_; }
    CShaderConstants shaderConstants() const override { return shaderConstants_; }
    CShaderTextures shaderTextures() const override { return shaderTextures_; }
    std::pair<int, int> maskTransition() const override { return {maskVague_, maskStep_}; }
    int clickableThreshold() const override { return clickableThreshold_; }
    bool draggable() const override { return draggable_; }
    TRectF dragArea() const override { return dragArea_; }
    CLayerHandler eventHandler(int kind) const override;
    bool eventEnabled(int kind) const override;

    // Also drops the mask and the prepared image.
    void setSurface(std::shared_ptr<ISurface> surface) override;
    // Accepted only when empty, or 8-bit of the size of a 32-bit surface.
    void setMask(std::shared_ptr<ISurface> mask) override;
    void setClipRect(const TRectF& rect) override;
    void setLayerMode(int mode) override;
    void setColorKey(int rgb) override;
    void setNegative(bool v) override;
    void setGrayscale(bool v) override;
    void setColorMultiply(int rgb) override;
    void setShader(const std::string& name) override;
    void setShaderConstants(const CShaderConstants& list) override;
    void setShaderTextures(const CShaderTextures& list) override;
    void setMaskTransition(int vague, int step) override;
    void setClickableThreshold(int threshold) override { clickableThreshold_ = threshold; }
    void setDraggable(bool v) override { draggable_ = v; }
    void setDragArea(const TRectF& rect) override { dragArea_ = rect; }
    void setEventHandler(int kind, CLayerHandler handler) override;
    void setEventEnabled(int kind, bool enabled) override;
    void beginDrag() override;

    // Made visible from invisible with a rollout handler and a surface, the layer first takes
    // the pointer's present state as its hover state (see setEventHandler).
    void setVisible(bool v) override;

    void updateWorldMatrix() override;
    // Per-frame pointer events: click, rollover, rollout and dragging.
    void onUpdate(const CMatrix2D& worldMatrix, float alpha, int changes) override;
    // Software drawing: prepares the screen-space image and blends it onto the renderer's
    // current render target.
    void onDraw(const CMatrix2D& worldMatrix, float alpha, int changes) override;

    virtual std::shared_ptr<ISurface> preparedImage() const { return preparedImage_; }
    virtual void setRolloutHandler(CLayerHandler handler) {
        setEventHandler(EVENT_ROLLOUT, std::move(handler));
    }
    // The hit test at the pointer of the mouse source (false without one).
    virtual bool isMouseOver() const;
    // Resamples the surface into its screen-space form when the content or transform asks
    // for it; see preparedImage().
    virtual void prepareImage(const CMatrix2D& worldMatrix, int changes, bool filter);
    // Builds the rule-transition mask from the mask and the mask parameters.
    virtual void buildTransitionMask();

    // The hit test at a point in target pixels (the space of the world matrix), mapped into
    // the layer through the inverse world matrix. Mask, alpha and visibility do not enter it;
    // transparent pixels count unless a clickable threshold is set.
    bool hitTestPoint(float x, float y) const;
    // The same at the centre of the integer pixel (x, y).
    bool hitTest(std::int32_t x, std::int32_t y) const {
        return hitTestPoint(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    }

    void setMouseSource(std::shared_ptr<IMouseSource> source) { mouseSource_ = std::move(source); }
    const std::shared_ptr<IMouseSource>& mouseSource() const { return mouseSource_; }
    // The renderer whose target the layer draws into; without one the layer draws nothing.
    void setRenderer(std::shared_ptr<IGraphicsRenderer> renderer) {
        renderer_ = std::move(renderer);
    }
    const std::shared_ptr<IGraphicsRenderer>& renderer() const { return renderer_; }
    const TRectI& screenRect() const { return screenRect_; }
    const std::shared_ptr<ISurface>& transitionMask() const { return transitionMask_; }
    const CMatrix2D& inverseWorld() const { return inverseWorld_; }
    bool hovering() const { return hovering_; }
    TPointF dragStartMouse() const { return dragStartMouse_; }
    TPointF dragStartPosition() const { return dragStartPosition_; }

    // Copies every property of other (not the per-frame bookkeeping).
    void copyLayerProperties(const CLayer& other);

protected:
    void drawThroughRuleRamp(ISurface& target, int left, int top, bool offTarget,
                             const TRectI& rect, float alpha);

    std::shared_ptr<IGraphicsRenderer> renderer_;
    std::shared_ptr<IMouseSource> mouseSource_;
    std::shared_ptr<ISurface> surface_;
    std::shared_ptr<ISurface> mask_;
    std::shared_ptr<ISurface> transitionMask_;
    TRectF clipRect_;
    int layerMode_ = kLayerModeNormal;
    int colorKey_ = 0;
    bool negative_ = false;
    bool grayscale_ = false;
    int colorMultiply_ = 0xFFFFFF;
    std::string shader_;
    CShaderConstants shaderConstants_;
    CShaderTextures shaderTextures_;
    int maskVague_ = -1;
    int maskStep_ = 0;
    int clickableThreshold_ = 0;
    bool draggable_ = false;
    TRectF dragArea_;
    CLayerHandler handlers_[kEventCount];
    bool enabled_[kEventCount] = {true, true, true, true, true, true};
    bool hovering_ = false;
    TPointF dragStartMouse_{-1, -1};
    TPointF dragStartPosition_{0, 0};
    CMatrix2D inverseWorld_;
    TRectI screenRect_;
    std::shared_ptr<ISurface> preparedImage_;
    // The prepared image when it is a rectangle of the surface shown as it is.
    std::shared_ptr<CSurfaceView> imageView_;
    bool needsPrepare_ = false;
    bool offTarget_ = false;
    // The value ranges of the mask's blocks, for rule transitions drawn through their ramp.
    CMaskBlocks ruleBlocks_;
};

}  // namespace velmira
