// Software drawing of a layer: the screen-space image and its blend onto the render target.

#include "display/layer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "render/compositor.h"
#include "render/resample.h"
#include "render/surface_view.h"

namespace velmira {

namespace {

bool drawableFormat(int format) {
    return format == kSurfaceFormatOpaque || format == kSurfaceFormatAlpha;
}

// Where a layer lands on a target this frame.
struct CScreenPlacement {
    // The visible part of the surface, in source pixels with exclusive ends, and the offset
    // from layer pixels to source pixels (the clip rectangle's corner).
    int visibleLeft = 0, visibleTop = 0, visibleRight = 0, visibleBottom = 0;
    int clipX = 0, clipY = 0;
    // The surface is blitted as it is (a pure translation without clip or mask).
    bool shared = false;
    // A pure translation without clip, with a mask: placed as a shared surface would be.
    bool maskedTranslation = false;
    bool offTarget = true;
    // The screen rectangle clamped to the target.
    TRectI rect;
    // Where the prepared image's top-left pixel goes.
    int drawLeft = 0, drawTop = 0;
};

// One axis of the clip: a size of 0 shows the whole surface in that direction.
void clipAxis(float clipStart, float clipSize, int surfaceSize, int& offset, int& from, int& to) {
    if (clipSize == 0.0f || !std::isfinite(clipStart) || !std::isfinite(clipSize)) {
        offset = 0;
        from = 0;
        to = surfaceSize;
        return;
    }
    const double start = std::floor(static_cast<double>(clipStart));
    const double end = start + std::ceil(static_cast<double>(clipSize));
    offset = static_cast<int>(std::clamp(start, -1e9, 1e9));
    from = static_cast<int>(std::clamp(start, 0.0, static_cast<double>(surfaceSize)));
    to = static_cast<int>(std::clamp(end, 0.0, static_cast<double>(surfaceSize)));
}

CScreenPlacement placeOnTarget(const CLayer& layer, const CMatrix2D& world,
                               const ISurface& target) {
    CScreenPlacement p;
    const ISurface& surface = *layer.surface();
    const TRectF clip = layer.clipRect();
    clipAxis(clip.left(), clip.width(), surface.width(), p.clipX, p.visibleLeft, p.visibleRight);
    clipAxis(clip.top(), clip.height(), surface.height(), p.clipY, p.visibleTop, p.visibleBottom);
    if (p.visibleLeft >= p.visibleRight || p.visibleTop >= p.visibleBottom) return p;

    const bool translation =
        world.a == 1.0f && world.b == 0.0f && world.c == 0.0f && world.d == 1.0f;
    const bool unclipped = clip.width() == 0.0f && clip.height() == 0.0f;
    p.shared = translation && unclipped && !layer.mask();
    p.maskedTranslation = translation && unclipped && layer.mask();

    double x0, y0, x1, y1;  // the screen rectangle, exclusive ends
    if (p.shared || p.maskedTranslation) {
        // Each target pixel takes the source pixel under its centre.
        x0 = std::ceil(static_cast<double>(world.tx) - 0.5);
        y0 = std::ceil(static_cast<double>(world.ty) - 0.5);
        x1 = x0 + surface.width();
        y1 = y0 + surface.height();
    } else {
        // The outer edges of the visible pixels (their centres +-0.5) in layer pixels.
        const double u0 = p.visibleLeft - p.clipX, u1 = p.visibleRight - p.clipX;
        const double v0 = p.visibleTop - p.clipY, v1 = p.visibleBottom - p.clipY;
        const double us[4] = {u0, u1, u1, u0};
        const double vs[4] = {v0, v0, v1, v1};
        x0 = y0 = HUGE_VAL;
        x1 = y1 = -HUGE_VAL;
        for (int i = 0; i < 4; ++i) {
            const double x = world.a * us[i] + world.b * vs[i] + world.tx;
            const double y = world.c * us[i] + world.d * vs[i] + world.ty;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
        x0 = std::floor(x0);
        y0 = std::floor(y0);
        x1 = std::ceil(x1);
        y1 = std::ceil(y1);
    }
    const double cx0 = std::max(x0, 0.0), cy0 = std::max(y0, 0.0);
    const double cx1 = std::min(x1, static_cast<double>(target.width()));
    const double cy1 = std::min(y1, static_cast<double>(target.height()));
    // Written so that NaN edges count as off target.
    if (!(cx0 < cx1) || !(cy0 < cy1)) return p;
    p.offTarget = false;
    p.rect = TRectI(static_cast<int>(cx0), static_cast<int>(cy0), static_cast<int>(cx1 - cx0),
                    static_cast<int>(cy1 - cy0));
    // A shared surface that reaches the target starts within one surface size of it.
    const bool whole = p.shared || p.maskedTranslation;
    p.drawLeft = whole ? static_cast<int>(x0) : p.rect.left();
    p.drawTop = whole ? static_cast<int>(y0) : p.rect.top();
    return p;
}

}  // namespace

void CLayer::prepareImage(const CMatrix2D& worldMatrix, int changes, bool filter) {
    if (!surface_ || !(xScale_ > 0.0f) || !(yScale_ > 0.0f) || !visible_) return;
    if (!needsPrepare_ && (changes & kChangeContent) == 0) return;
    if (!renderer_ || !drawableFormat(surface_->format())) return;
    needsPrepare_ = false;

    const CScreenPlacement p = placeOnTarget(*this, worldMatrix, renderer_->renderTarget());
    offTarget_ = p.offTarget;
    screenRect_ = p.rect;
    if (p.offTarget) return;
    if (p.shared) {
        preparedImage_ = surface_;
        return;
    }

    CResampleJob job;
    job.source = surface_.get();
    if (maskVague_ >= 0) {
        // During a rule transition the rule mask replaces the mask; without one (it could not
        // be made) the layer is drawn unmasked.
        job.mask = transitionMask_.get();
    } else {
        job.mask = mask_.get();
    }
    job.visibleLeft = p.visibleLeft;
    job.visibleTop = p.visibleTop;
    job.visibleRight = p.visibleRight;
    job.visibleBottom = p.visibleBottom;
    job.inverse = CMatrix2D::inverseOf(worldMatrix);
    job.inverse.tx += static_cast<float>(p.clipX);
    job.inverse.ty += static_cast<float>(p.clipY);
    job.left = p.rect.left();
    job.top = p.rect.top();
    job.width = p.rect.width();
    job.height = p.rect.height();
    job.filter = filter;
    // Outside the image the colour-keyed blend, which ignores alpha, must see the key.
    job.outside =
        layerMode_ == kLayerModeColorKey ? static_cast<std::uint32_t>(colorKey_) & 0xFFFFFFu : 0u;

    int copyLeft = 0, copyTop = 0;
    if (resampleCopyOrigin(job, copyLeft, copyTop)) {
        // The image would be a copy of a rectangle of the surface (a glyph tile of an atlas
        // page): it is shown through a view of that rectangle instead. The view object is
        // reused while nobody else holds it.
        if (!imageView_ || imageView_.use_count() > (preparedImage_ == imageView_ ? 2 : 1))
            imageView_ = std::make_shared<CSurfaceView>();
        imageView_->reset(surface_, copyLeft, copyTop, job.width, job.height);
        preparedImage_ = imageView_;
        return;
    }

    // Reuse the previous image object when nobody else holds it.
    std::shared_ptr<ISurface> out;
    if (preparedImage_ && preparedImage_ != surface_ && preparedImage_ != imageView_ &&
        preparedImage_.use_count() == 1) {
        out = preparedImage_;
    } else {
        out = renderer_->createSurface();
    }
    if (!out || resampleSurface(job, *out)) {
        preparedImage_.reset();
        return;
    }
    preparedImage_ = std::move(out);
}

void CLayer::onDraw(const CMatrix2D& worldMatrix, float alpha, int changes) {
    if (!renderer_ || !surface_ || !drawableFormat(surface_->format())) return;
    ISurface& target = renderer_->renderTarget();

    // The prepared image follows the transform, the content, the colour key (which decides
    // the filter and the outside value) and the target it lands on.
    const CScreenPlacement p = placeOnTarget(*this, worldMatrix, target);
    if (maskVague_ >= 0 && p.maskedTranslation &&
        !(renderer_->replaceNextDraw() && target.format() != kSurfaceFormatOpaque)) {
        drawThroughRuleRamp(target, p.drawLeft, p.drawTop, p.offTarget, p.rect, alpha);
        return;
    }
    if ((changes & (kChangeTransform | kChangeContent | kChangeLayerMode | kChangeColorKey)) != 0 ||
        !preparedImage_ || p.offTarget != offTarget_ || !(p.rect == screenRect_))
        needsPrepare_ = true;
    if (needsPrepare_ || (changes & kChangeContent) != 0) buildTransitionMask();
    prepareImage(worldMatrix, changes, layerMode_ != kLayerModeColorKey);
    if (offTarget_ || !preparedImage_) return;
    ISurface& image = *preparedImage_;

    CBlendSettings settings;
    settings.mode = layerMode_;
    settings.masked = (maskVague_ >= 0 ? transitionMask_ : mask_) != nullptr;
    settings.alpha = layerAlphaByte(alpha);
    settings.colorKey = static_cast<std::uint32_t>(colorKey_) & 0xFFFFFFu;

    if (renderer_->replaceNextDraw()) {
        // Copy mode initialises the target with this layer. The copy stands for a blend onto
        // the cleared target, so it is taken only where it gives the same picture: normal mode
        // at full alpha, and on an opaque target only for an opaque image (a copy would make
        // translucent pixels opaque in their full colour). Anything else (a faded layer,
        // another layer mode or colour key, a masked or translucent image on an opaque target)
        // clears the target and blends.
        renderer_->setReplaceNextDraw(false);
        const bool imageHasAlpha = image.format() == kSurfaceFormatAlpha || settings.masked;
        if (layerMode_ == kLayerModeNormal && settings.alpha == 255 &&
            (target.format() == kSurfaceFormatAlpha || !imageHasAlpha)) {
            copySurface(target, p.drawLeft, p.drawTop, image);
            return;
        }
        target.lock();
        target.clear();
    }
    blendSurface(target, p.drawLeft, p.drawTop, image, settings);
}

// A rule transition of a layer placed by plain translation without clip, whose ramp moves every
// frame: the surface is blended through the rule and its ramp directly. Neither the rule mask
// nor a masked image is made, and the rule's blocks that the ramp makes transparent are passed
// over.
void CLayer::drawThroughRuleRamp(ISurface& target, int left, int top, bool offTarget,
                                 const TRectI& rect, float alpha) {
    offTarget_ = offTarget;
    screenRect_ = rect;
    needsPrepare_ = false;
    preparedImage_ = surface_;
    if (offTarget) return;
    if (!ruleBlocks_.describes(*mask_)) ruleBlocks_.build(*mask_);
    CBlendSettings settings;
    settings.mode = layerMode_;
    settings.alpha = layerAlphaByte(alpha);
    settings.colorKey = static_cast<std::uint32_t>(colorKey_) & 0xFFFFFFu;
    if (renderer_->replaceNextDraw()) {
        // A masked image on an opaque target: clear and blend, as copy mode does.
        renderer_->setReplaceNextDraw(false);
        target.lock();
        target.clear();
    }
    blendSurfaceThroughRuleRamp(target, left, top, *surface_, *mask_, maskVague_, maskStep_,
                                ruleBlocks_.empty() ? nullptr : &ruleBlocks_, settings);
}

void CLayer::buildTransitionMask() {
    if (!mask_ || maskVague_ < 0) return;
    const int w = mask_->width(), h = mask_->height();
    if (!transitionMask_) {
        transitionMask_ = renderer_ ? renderer_->createSurface() : std::make_shared<CSurface>();
        if (!transitionMask_) return;
    }
    const int format = transitionMask_->format();
    if (transitionMask_->width() != w || transitionMask_->height() != h ||
        (format != kSurfaceFormatMask && format != kSurfaceFormatAlpha)) {
        // One retry, then the layer goes without the rule mask.
        if (transitionMask_->create(w, h, kSurfaceFormatMask, false) &&
            transitionMask_->create(w, h, kSurfaceFormatMask, false)) {
            transitionMask_.reset();
            return;
        }
    }

    std::uint8_t table[256];
    ruleRamp(maskVague_, maskStep_, table);

    mask_->lock();
    transitionMask_->lock();
    const int stride = transitionMask_->bytesPerPixel();
    const int offset = stride == 4 ? 3 : 0;  // the alpha byte of a 32-bit target
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = mask_->row(y);
        std::uint8_t* out = transitionMask_->row(y);
        if (in == nullptr || out == nullptr) return;
        for (int x = 0; x < w; ++x)
            out[x * stride + offset] = table[in[x]];
    }
}

}  // namespace velmira
