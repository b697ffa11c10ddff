/*
 * Runs stage-wide transitions by drawing the scene's back page into a stage-sized opaque image,
 * shown through its own layer, and then tweening how much of that layer is visible. A cross-fade
 * tweens the layer's alpha. A rule transition loads a mask image, tiles it to stage size and
 * tweens a step that drawOver passes to the layer, along with the mask, on every frame. Each begin
 * call prepares the image, finishes any running tween and calls end before setting the new state;
 * renderBack refreshes the image only when the scene has changed, and end removes the mask.
 */
#include "render/transition.h"

#include <algorithm>
#include <cstring>

#include "display/layer.h"
#include "display/tween_registry.h"
#include "display/velmira_layer.h"

namespace velmira {

CTransition::CTransition(std::shared_ptr<IGraphicsRenderer> renderer,
                         std::shared_ptr<CImageLoaders> imageLoaders, int stageWidth,
                         int stageHeight)
    : renderer_(std::move(renderer)),
      imageLoaders_(std::move(imageLoaders)),
      stageWidth_(stageWidth),
      stageHeight_(stageHeight) {}

CTransition::~CTransition() = default;

// The transition image is made at the first transition, not with the stage: a game that never
// uses one does not pay for a stage-sized image.
bool CTransition::makeImage() {
    // Made once and reused by later transitions.
    if (layer_ && image_) return true;
    if (!renderer_ || stageWidth_ <= 0 || stageHeight_ <= 0) return false;
    auto image = renderer_->createSurface();
    auto layer = renderer_->createLayer();
    if (!image || !layer || image->create(stageWidth_, stageHeight_, kSurfaceFormatOpaque, true))
        return false;
    layer->setSurface(image);
    image_ = std::move(image);
    layer_ = std::move(layer);
    // Forces the first renderBack to draw, whatever the change counts say.
    refreshBack_ = true;
    return true;
}

void CTransition::finishRunning(CTweenRegistry& tweens) {
    // Only one transition runs: one started meanwhile (from a subroutine that a wait let run)
    // ends the old one first, so its late end cannot cut the new one short.
    if (tween_ != 0 && tweens.isRunning(tween_)) tweens.finishTween(tween_);
    tween_ = 0;
}

CTransition::CStart CTransition::beginCrossFade(CTweenRegistry& tweens, std::uint32_t time,
                                                std::function<void()> onEnd) {
    // An empty CStart reports failure and carries no tween.
    if (!makeImage()) return {};
    finishRunning(tweens);
    end();
    state_ = kCrossFade;
    // Weak, so the tween's closure does not keep the layer alive.
    const std::weak_ptr<ILayer> weak = layer_;
    auto tween = std::make_unique<TTween<float>>(0.0, 1.0, time, 0, [weak](float alpha) {
        if (const auto layer = weak.lock()) layer->setAlpha(alpha);
    });
    tween->setTarget(weak);
    tween->setOnComplete(std::move(onEnd));
    // Set before the first tween step, so the image does not appear at full opacity.
    layer_->setAlpha(0.0f);
    tween_ = tweens.registerTween(std::move(tween));
    return {tween_, {}};
}

CTransition::CStart CTransition::beginRule(CTweenRegistry& tweens, const std::string& rule,
                                           std::int32_t vague, std::uint32_t time,
                                           std::function<void()> onEnd) {
    auto image = renderer_ ? renderer_->createSurface() : nullptr;
    // The rule is loaded and checked before anything else, so a missing rule or one that is not a
    // mask leaves a running transition untouched.
    if (!image || !imageLoaders_ || imageLoaders_->loadByName(*image, rule) ||
        image->width() <= 0 || image->height() <= 0)
        return {0, kRuleImageMissing};
    if (image->format() != kSurfaceFormatMask) return {0, kRuleImageNotGrayscale};
    if (!makeImage()) return {};
    finishRunning(tweens);
    end();
    // A rule of stage size is used as it is; any other size is tiled into ruleSurface_.
    if (image->width() == stageWidth_ && image->height() == stageHeight_) {
        ruleSurface_ = std::move(image);
    } else if (!tileRule(*image)) {
        return {};
    }

    state_ = kRule;
    ruleVague_ = std::clamp(vague, 0, kMaxVague);
    ruleStep_ = -ruleVague_;
    // The step extends by vague beyond both ends of 0..255: a vague of 32 runs from -32 up to 287.
    auto tween = std::make_unique<TTween<int>>(-ruleVague_, 255 + ruleVague_, time, 0,
                                               [this](int step) { ruleStep_ = step; });
    tween->setTarget(std::weak_ptr<ILayer>(layer_));
    tween->setOnComplete(std::move(onEnd));
    tween_ = tweens.registerTween(std::move(tween));
    return {tween_, {}};
}

bool CTransition::tileRule(ISurface& image) {
    // ruleSurface_ is reused when it is already a stage-sized mask.
    if (!ruleSurface_ || ruleSurface_->format() != kSurfaceFormatMask ||
        ruleSurface_->width() != stageWidth_ || ruleSurface_->height() != stageHeight_) {
        ruleSurface_ = renderer_->createSurface();
        if (!ruleSurface_ ||
            ruleSurface_->create(stageWidth_, stageHeight_, kSurfaceFormatMask, false)) {
            ruleSurface_.reset();
            return false;
        }
    }
    // Target row y is rule row y modulo the rule's height, repeated across; the last copy is
    // cut short.
    image.lock();
    ruleSurface_->lock();
    const int iw = image.width(), ih = image.height();
    for (int y = 0; y < stageHeight_; ++y) {
        const std::uint8_t* from = image.row(y % ih);
        std::uint8_t* to = ruleSurface_->row(y);
        if (!from || !to) return false;
        // With a stage width of 800 and a rule width of 300, copies start at 0, 300 and 600, and
        // the last one is 200 bytes long.
        for (int x = 0; x < stageWidth_; x += iw)
            std::memcpy(to + x, from, static_cast<std::size_t>(std::min(iw, stageWidth_ - x)));
    }
    return true;
}

void CTransition::end() {
    if (state_ == kRule && layer_) {
        layer_->setMask(nullptr);
        layer_->setMaskTransition(-1, 0);
    }
    state_ = kNone;
    refreshBack_ = true;
}

void CTransition::renderBack(CVelmiraLayer& root, const CMatrix2D& plainMatrix) {
    if (state_ == kNone || !layer_) return;
    // Skips the redraw while no refresh is forced and nothing in the scene has changed.
    if (!refreshBack_ && root.frontPage()->changes() == 0 && !root.anyChildChanged(true)) return;
    refreshBack_ = false;
    renderer_->setRenderTarget(image_);
    renderer_->setReplaceNextDraw(true);
    root.drawBack(plainMatrix, 1.0f);
    if (renderer_->replaceNextDraw()) {
        // Nothing was drawn: the edited state is empty.
        renderer_->setReplaceNextDraw(false);
        image_->lock();
        image_->clear();
    }
    // Restores the default render target.
    renderer_->setRenderTarget(nullptr);
    // The image's pixels changed behind the same surface.
    layer_->markChanged(kChangeContent);
}

void CTransition::drawOver(const CMatrix2D& screenMatrix) {
    if (state_ == kNone || !layer_) return;
    if (state_ == kRule) {
        // Set on every frame because ruleStep_ moves with the tween.
        layer_->setMask(ruleSurface_);
        layer_->setMaskTransition(ruleVague_, ruleStep_);
    }
    layer_->draw(screenMatrix, 1.0f);
    layer_->commitChanges();
}

}  // namespace velmira
