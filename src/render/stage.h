#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "display/matrix_2d.h"
#include "display/tween_registry.h"
#include "display/velmira_layer.h"
#include "render/full_window_picture.h"
#include "render/graphics_renderer.h"
#include "render/image_loaders.h"
#include "render/scaled_capture.h"
#include "render/surface_manager.h"
#include "render/transition.h"

namespace velmira {

class IWindow;

// The stage: it owns the renderer and the layer tree, fits the stage into the window (scaled,
// with letterbox bars or cropped), and runs the per-frame update and draw.
class CStage {
public:
    struct Settings {
        int stageWidth = 0;   // 0: the renderer's width
        int stageHeight = 0;  // 0: the renderer's height
        bool sideCut = false;
        int powerSaving = 0;  // 0 always draw, 1 draw only on changes, 2 draw next frame then 1
        int encoding = 0;     // charset in which layer paths are split
        int surfaceCacheSize = 0;  // bytes of released images kept for reuse
        std::string sidePicture;   // image tiled into the letterbox bars; empty: black bars
    };
    // Told the stage scale (window pixels -> stage pixels factor) and the stage origin in the
    // window whenever the stage is fitted: the input maps the pointer with them.
    using StageTransformSink = std::function<void(float scale, float offsetX, float offsetY)>;

    // Makes the renderer for the window (the software compositor), the root and the side
    // bars, then fits the stage. initFailed() tells whether the window gave a usable frame.
    CStage(IWindow& window, Settings settings, std::shared_ptr<IMouseSource> mouse,
           StageTransformSink transformSink);
    CStage(const CStage&) = delete;
    CStage& operator=(const CStage&) = delete;

    bool initFailed() const { return initFailed_; }

    // The window's client area changed: new drawing resources, then fitToWindow.
    void onWindowResized();
    void fitToWindow();
    // The update pass: matrices, pointer events, drags.
    void update();
    // The draw pass; false when power saving skipped the frame (nothing was presented).
    bool draw();
    // Makes the edited state of the tree the shown one (flip, end of a transition); a running
    // transition stops being drawn.
    void commit();
    // The screen change of `trans`; while it runs the update pass is skipped.
    CTransition& transition() { return *transition_; }
    // The tweens running on each message layer.
    CMessageLayerTweens& messageLayerTweens() { return messageLayerTweens_; }
    // The window asked for its content again (exposed, restored, resized): the next frame
    // is drawn even when nothing changed.
    void requestRedraw();
    // The frame as last drawn, made format 1 at the frame's size.
    void capture(ISurface& surface) { renderer_->capture(surface); }
    // `takess`: keeps the current frame (bars included) and the stage's offsets in it.
    void takeScreenshot() { screenshot_.take(*renderer_, offsetX_, offsetY_); }
    // The kept frame's stage part scaled to width x height; empty before the first takess.
    std::shared_ptr<ISurface> scaledCapture(int width, int height) const {
        return screenshot_.scaled(width, height);
    }
    const CScreenshot& screenshot() const { return screenshot_; }

    const std::shared_ptr<IGraphicsRenderer>& renderer() const { return renderer_; }
    // The image loaders (PNG, JPEG, PSD, in that order) and the surface manager that shares
    // loaded images by name.
    const std::shared_ptr<CImageLoaders>& imageLoaders() const { return imageLoaders_; }
    const std::shared_ptr<CSurfaceManager>& surfaceManager() const { return surfaceManager_; }
    const std::shared_ptr<CVelmiraLayer>& root() const { return root_; }
    // The window the stage draws into.
    const IWindow& window() const { return window_; }
    // Layers drawn above the tree (UI widgets), by name in name order.
    std::map<std::string, std::shared_ptr<ILayer>>& overlays() { return overlays_; }
    // Message layers kept outside the tree, drawn above it and the overlays, by name in name
    // order.
    std::map<std::string, std::shared_ptr<ILayer>>& messageLayers() { return messageLayers_; }
    void setCursorLayer(std::shared_ptr<ILayer> layer) { cursorLayer_ = std::move(layer); }
    // A picture stretched over the whole stage above the tree and the overlays (the avoid
    // screen); nullptr removes it.
    void setCover(std::shared_ptr<ISurface> picture);
    const std::shared_ptr<ILayer>& cover() const { return cover_; }
    void setSidePicture(std::shared_ptr<ISurface> picture);
    // A picture drawn over the whole frame, above everything else, while it shows something
    // (the full-window movie); nullptr removes it.
    void setFullWindowPicture(std::shared_ptr<IFullWindowPicture> picture) {
        fullWindowPicture_ = std::move(picture);
    }

    float scale() const { return scale_; }
    float offsetX() const { return offsetX_; }
    float offsetY() const { return offsetY_; }
    const CMatrix2D& screenMatrix() const { return screenMatrix_; }
    int stageWidth() const { return stageWidth_; }
    int stageHeight() const { return stageHeight_; }
    int powerSaving() const { return powerSaving_; }
    // The two side bars (shown only while the stage is letterboxed).
    const std::shared_ptr<ILayer>& sideBar(int index) const { return sideBars_[index & 1]; }
    const std::shared_ptr<ISurface>& sideBarSurface() const { return sideBarSurface_; }

private:
    bool somethingChanged() const;
    void tileSidePicture();

    IWindow& window_;
    Settings settings_;
    StageTransformSink transformSink_;
    std::shared_ptr<IGraphicsRenderer> renderer_;
    std::shared_ptr<CImageLoaders> imageLoaders_;
    std::shared_ptr<CSurfaceManager> surfaceManager_;
    std::shared_ptr<CVelmiraLayer> root_;
    std::unique_ptr<CTransition> transition_;
    CMessageLayerTweens messageLayerTweens_;
    std::map<std::string, std::shared_ptr<ILayer>> overlays_;
    std::map<std::string, std::shared_ptr<ILayer>> messageLayers_;
    std::shared_ptr<ILayer> cursorLayer_;
    std::shared_ptr<ILayer> cover_;
    std::shared_ptr<IFullWindowPicture> fullWindowPicture_;
    std::shared_ptr<ILayer> sideBars_[2];
    std::shared_ptr<ISurface> sideBarSurface_;
    std::shared_ptr<ISurface> sidePicture_;
    bool sideBarsShown_ = false;
    float scale_ = 1.0f;
    float offsetX_ = 0.0f;
    float offsetY_ = 0.0f;
    CMatrix2D screenMatrix_;
    CMatrix2D plainMatrix_;
    int stageWidth_ = 0;
    int stageHeight_ = 0;
    int powerSaving_ = 0;
    int pendingClears_ = 2;
    // Changes seen by the update pass: its own change-bit commit clears transform and
    // visibility bits before the draw pass asks, so power saving remembers them here.
    bool changedSinceDraw_ = true;
    bool initFailed_ = false;
    CScreenshot screenshot_;
};

}  // namespace velmira
