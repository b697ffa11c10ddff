/*
 * Builds the software renderer, image loaders, surface manager, layer root, transition and two
 * letterbox bar layers for a window, and keeps the stage fitted to the window. fitToWindow derives
 * scale_, the offsets and screenMatrix_, which update and draw pass to every layer. Power saving
 * works through powerSaving_ and changedSinceDraw_: update records changes before its own commits
 * clear them, draw skips the frame when mode 1 sees none, and commit and requestRedraw set mode 2
 * to force one frame.
 */
#include "render/stage.h"

#include <cmath>
#include <cstring>

#include "platform/window.h"
#include "render/gdi_renderer.h"
#include "render/jpeg_image.h"
#include "render/png_image.h"
#include "render/psd_image.h"

namespace velmira {

CStage::CStage(IWindow& window, Settings settings, std::shared_ptr<IMouseSource> mouse,
               StageTransformSink transformSink)
    : window_(window), settings_(settings), transformSink_(std::move(transformSink)) {
    // Only the software compositor exists; a GPU renderer would be tried first here.
    auto gdi = std::make_shared<CGdiRenderer>();
    gdi->setMouseSource(std::move(mouse));
    // init returns true on failure; the stage is still built, and initFailed() reports it.
    initFailed_ = gdi->init(window_);
    renderer_ = gdi;
    // A settings size of 0 or less takes the renderer's frame size, so such a stage first fits the
    // window at scale 1.
    stageWidth_ = settings_.stageWidth > 0 ? settings_.stageWidth : renderer_->width();
    stageHeight_ = settings_.stageHeight > 0 ? settings_.stageHeight : renderer_->height();
    imageLoaders_ = std::make_shared<CImageLoaders>();
    imageLoaders_->addLoader(std::make_shared<CPng>());
    imageLoaders_->addLoader(std::make_shared<CJpg>());
    imageLoaders_->addLoader(std::make_shared<CPsdLoader>());
    surfaceManager_ =
        std::make_shared<CSurfaceManager>(renderer_, imageLoaders_, settings_.surfaceCacheSize);
    root_ = std::make_shared<CVelmiraLayer>(renderer_, settings_.encoding);
    transition_ =
        std::make_unique<CTransition>(renderer_, imageLoaders_, stageWidth_, stageHeight_);
    sideBarSurface_ = renderer_->createSurface();
    for (auto& bar : sideBars_) {
        bar = renderer_->createLayer();
        bar->setVisible(false);
    }
    if (!settings_.sidePicture.empty()) {
        // A picture that cannot be loaded leaves the bars black.
        auto picture = renderer_->createSurface();
        // loadByName gives false on success; only a loaded picture is kept.
        if (!imageLoaders_->loadByName(*picture, settings_.sidePicture)) sidePicture_ = picture;
    }
    // Fitting comes last because it uses the bar surface, the bar layers and the side picture made
    // above.
    fitToWindow();
    powerSaving_ = settings_.powerSaving;
}

void CStage::onWindowResized() {
    initFailed_ = renderer_->init(window_);
    // The new frame starts with undefined pixels: clear it as at the start.
    pendingClears_ = 2;
    fitToWindow();
    requestRedraw();
}

void CStage::fitToWindow() {
    const int ww = renderer_->width();
    const int wh = renderer_->height();
    const int sw = stageWidth_, sh = stageHeight_;
    screenMatrix_ = CMatrix2D();
    scale_ = 1.0f;
    offsetX_ = offsetY_ = 0.0f;
    for (auto& bar : sideBars_)
        bar->setVisible(false);
    sideBarsShown_ = false;
    const float fx = ww > 0 && sw > 0 ? static_cast<float>(ww) / static_cast<float>(sw) : 1.0f;
    const float fy = wh > 0 && sh > 0 ? static_cast<float>(wh) / static_cast<float>(sh) : 1.0f;
    // Unknown sizes or an exact fit keep the reset matrix and hidden bars, and the input is told
    // scale 1 at origin 0.
    if (ww <= 0 || wh <= 0 || sw <= 0 || sh <= 0 || (fx == 1.0f && fy == 1.0f)) {
        if (transformSink_) transformSink_(1.0f, 0.0f, 0.0f);
        return;
    }
    const bool equal = fx == fy;
    // Window 1280x720, stage 800x600: fx 1.6, fy 1.2. Without sideCut the smaller factor wins:
    // scale 1.2, offsetX (1280 - 960) / 2 = 160, bars 160x720 at 0 and 1120, input scale 600 /
    // 720. With sideCut the larger wins: scale 1.6, offsetY -120, and no bars are made.
    const bool fillWidth = !equal && (settings_.sideCut ? fx > fy : fx < fy);
    // Bars above and below when the stage fills the width, else left and right; the second
    // bar sits at the far edge.
    int barWidth, barHeight;
    float secondLeft = 0.0f, secondTop = 0.0f;
    float inputScale;
    if (fillWidth) {
        scale_ = fx;
        offsetY_ = (static_cast<float>(wh) - static_cast<float>(sh) * fx) * 0.5f;
        barWidth = ww;
        barHeight = static_cast<int>(std::floor(offsetY_ + 0.5f));
        secondTop = static_cast<float>(wh - barHeight);
        inputScale = static_cast<float>(sw) / static_cast<float>(ww);
    } else {
        scale_ = fy;
        offsetX_ = (static_cast<float>(ww) - static_cast<float>(sw) * fy) * 0.5f;
        barWidth = static_cast<int>(std::floor(offsetX_ + 0.5f));
        barHeight = wh;
        secondLeft = static_cast<float>(ww - barWidth);
        inputScale = static_cast<float>(sh) / static_cast<float>(wh);
    }
    screenMatrix_.translate(offsetX_, offsetY_);
    screenMatrix_.scale(scale_, scale_);
    // create gives false on success; bars need no sideCut, a different aspect and a positive size,
    // so an offset under half a pixel rounds to no bars.
    const bool bars = !settings_.sideCut && !equal && barWidth > 0 && barHeight > 0 &&
                      !sideBarSurface_->create(barWidth, barHeight, kSurfaceFormatOpaque, false);
    if (bars) {
        // Black stays wherever no side picture gets tiled.
        sideBarSurface_->fill(0xFF000000u);
        tileSidePicture();
        const float lefts[2] = {0.0f, secondLeft}, tops[2] = {0.0f, secondTop};
        for (int i = 0; i < 2; ++i) {
            // The bar surface was made again in place: the layers must take it afresh.
            sideBars_[i]->setSurface(nullptr);
            sideBars_[i]->setSurface(sideBarSurface_);
            sideBars_[i]->setLeft(lefts[i]);
            sideBars_[i]->setTop(tops[i]);
            sideBars_[i]->setVisible(true);
        }
        sideBarsShown_ = true;
    }
    // inputScale is stage pixels per window pixel along the filled side.
    if (transformSink_) transformSink_(inputScale, offsetX_, offsetY_);
}

void CStage::setSidePicture(std::shared_ptr<ISurface> picture) {
    sidePicture_ = std::move(picture);
    fitToWindow();
}

void CStage::tileSidePicture() {
    // A missing, empty or non-32-bit picture leaves the bar black.
    if (!sidePicture_ || sidePicture_->width() <= 0 || sidePicture_->height() <= 0) return;
    if (sidePicture_->bytesPerPixel() != 4) return;
    sidePicture_->lock();
    sideBarSurface_->lock();
    const int pw = sidePicture_->width(), ph = sidePicture_->height();
    const int bw = sideBarSurface_->width(), bh = sideBarSurface_->height();
    for (int y = 0; y < bh; ++y) {
        // Rows wrap with y % ph and each row repeats every pw pixels, the last copy cut at the
        // bar's edge: pw 100 on a bar 160 wide copies 100 pixels at 0 and 60 at 100.
        const std::uint8_t* src = sidePicture_->row(y % ph);
        std::uint8_t* dst = sideBarSurface_->row(y);
        if (!src || !dst) return;
        for (int x = 0; x < bw; x += pw) {
            const int n = std::min(pw, bw - x);
            std::memcpy(dst + static_cast<std::ptrdiff_t>(x) * 4, src,
                        static_cast<std::size_t>(n) * 4);
        }
        // The bar is an opaque surface: its unused alpha byte stays 255.
        for (int x = 0; x < bw; ++x)
            dst[x * 4 + 3] = 0xFF;
    }
}

void CStage::setCover(std::shared_ptr<ISurface> picture) {
    cover_.reset();
    if (picture && picture->width() > 0 && picture->height() > 0) {
        cover_ = renderer_->createLayer();
        cover_->setSurface(std::move(picture));
        // The layer is stretched to the stage size: a 400x300 picture on an 800x600 stage gets
        // scale 2 each way.
        cover_->setXScale(static_cast<float>(stageWidth_) / static_cast<float>(cover_->width()));
        cover_->setYScale(static_cast<float>(stageHeight_) / static_cast<float>(cover_->height()));
    }
    requestRedraw();
}

bool CStage::somethingChanged() const {
    // A running transition counts as a change; the side bars and the full-window picture are not
    // checked here, and draw tests the picture itself.
    if (transition_->active()) return true;
    if (root_->frontPage()->changes() != 0 || root_->anyChildChanged(false)) return true;
    for (const auto& [name, layer] : overlays_) {
        if (layer->changes() != 0) return true;
    }
    for (const auto& [name, layer] : messageLayers_) {
        if (layer->changes() != 0) return true;
    }
    if (cover_ && cover_->changes() != 0) return true;
    return cursorLayer_ && cursorLayer_->changes() != 0;
}

void CStage::update() {
    // No pointer events while a transition runs.
    if (transition_->active()) return;
    // With power saving, anything that changed before or during the pass is remembered for
    // the draw, because the pass consumes transform and visibility bits.
    const bool watch = powerSaving_ != 0 && !changedSinceDraw_;
    // The check runs before the pass, catching bits that the commits below clear, and after it,
    // catching changes the pass itself makes; once a change is recorded, neither runs again until
    // a draw.
    if (watch && somethingChanged()) changedSinceDraw_ = true;
    root_->update(screenMatrix_, 1.0f);
    root_->commitChanges();
    for (const auto& [name, layer] : overlays_) {
        layer->update(screenMatrix_, 1.0f);
        layer->commitChanges();
    }
    for (const auto& [name, layer] : messageLayers_) {
        layer->update(screenMatrix_, 1.0f);
        layer->commitChanges();
    }
    if (cover_) {
        cover_->update(screenMatrix_, 1.0f);
        cover_->commitChanges();
    }
    if (watch && !changedSinceDraw_ && somethingChanged()) changedSinceDraw_ = true;
}

bool CStage::draw() {
    const bool pictureShown = fullWindowPicture_ && fullWindowPicture_->isShowing();
    // Mode 1 skips the frame only when nothing changed since the last draw and no full-window
    // picture is showing.
    if (powerSaving_ == 1 && !changedSinceDraw_ && !somethingChanged() && !pictureShown)
        return false;
    if (powerSaving_ == 2) powerSaving_ = 1;
    renderer_->beginFrame();
    // Counts down the frames cleared after construction or a resize; afterwards a frame is cleared
    // only when the root's front child map is empty.
    if (pendingClears_ > 0) {
        renderer_->clear();
        --pendingClears_;
    } else if (root_->frontChildMap().empty()) {
        renderer_->clear();
    }
    // Drawing goes bottom to top: tree, transition, overlays, message layers, cover, cursor, bars,
    // then the full-window picture.
    root_->draw(screenMatrix_, 1.0f);
    transition_->renderBack(*root_, plainMatrix_);
    root_->commitChanges();
    transition_->drawOver(screenMatrix_);
    for (const auto& [name, layer] : overlays_) {
        layer->draw(screenMatrix_, 1.0f);
        layer->commitChanges();
    }
    for (const auto& [name, layer] : messageLayers_) {
        layer->draw(screenMatrix_, 1.0f);
        layer->commitChanges();
    }
    if (cover_) {
        cover_->draw(screenMatrix_, 1.0f);
        cover_->commitChanges();
    }
    if (cursorLayer_) {
        cursorLayer_->draw(screenMatrix_, 1.0f);
        cursorLayer_->commitChanges();
    }
    if (sideBarsShown_) {
        for (auto& bar : sideBars_) {
            // The bars use plainMatrix_, left as constructed, because their positions were set in
            // window pixels.
            bar->draw(plainMatrix_, 1.0f);
            bar->commitChanges();
        }
    }
    if (pictureShown) fullWindowPicture_->drawOver(renderer_->renderTarget());
    renderer_->present();
    // A drawn frame clears the recorded change, so update starts watching again.
    changedSinceDraw_ = false;
    return true;
}

void CStage::commit() {
    transition_->end();
    root_->commit();
    // With power saving on, the committed state is drawn on the next frame even when no layer
    // reports a change.
    if (powerSaving_ != 0) powerSaving_ = 2;
}

void CStage::requestRedraw() {
    if (powerSaving_ != 0) powerSaving_ = 2;
}

}  // namespace velmira
