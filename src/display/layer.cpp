/*
 * Holds the image layer's properties and its pointer hit test. Each setter returns early on an
 * unchanged value; otherwise it stores the value and ORs change bits into changes_, which the
 * drawing code reads to decide what to rebuild. Surface and mask changes also drop state derived
 * from the old pixels. updateWorldMatrix refreshes inverseWorld_, which hitTestPoint uses to map
 * target pixels back into layer pixels, so a hit test reflects the last matrix update.
 */
#include "display/layer.h"

namespace velmira {

namespace {
// Guards every indexed access to handlers_ and enabled_: an out-of-range kind reads as no handler
// and disabled, and writes to it are ignored.
bool validKind(int kind) {
    return kind >= 0 && kind < ILayer::kEventCount;
}
}  // namespace

CLayer::CLayer() {
    visitConsumes_ = kChangeAlpha | kChangeLayerMode;
}

// The renderer and mouse source are always shared. Other properties are copied only with
// copyProperties; otherwise the clone keeps its defaults (no surface, every event enabled).
std::shared_ptr<IDisplayObject> CLayer::clone(bool copyProperties) const {
    auto copy = std::make_shared<CLayer>();
    copy->renderer_ = renderer_;
    copy->mouseSource_ = mouseSource_;
    if (copyProperties) copy->copyLayerProperties(*this);
    return copy;
}

// Hover state, drag start, prepared image, transition mask and inverse matrix are not copied, so
// the copy has no prepared image until its first draw.
void CLayer::copyLayerProperties(const CLayer& o) {
    copyDisplayProperties(o);
    surface_ = o.surface_;
    mask_ = o.mask_;
    clipRect_ = o.clipRect_;
    layerMode_ = o.layerMode_;
    colorKey_ = o.colorKey_;
    negative_ = o.negative_;
    grayscale_ = o.grayscale_;
    colorMultiply_ = o.colorMultiply_;
    shader_ = o.shader_;
    shaderConstants_ = o.shaderConstants_;
    shaderTextures_ = o.shaderTextures_;
    maskVague_ = o.maskVague_;
    maskStep_ = o.maskStep_;
    clickableThreshold_ = o.clickableThreshold_;
    draggable_ = o.draggable_;
    dragArea_ = o.dragArea_;
    for (int i = 0; i < kEventCount; ++i) {
        handlers_[i] = o.handlers_[i];
        enabled_[i] = o.enabled_[i];
    }
}

float CLayer::width() const {
    // A clip width of 0 means the clip is unset. For example, clip (0,0,64,32) on a 200x100
    // surface gives 64, and no clip gives 200.
    if (clipRect_.width() != 0.0f) return clipRect_.width();
    return surface_ ? static_cast<float>(surface_->width()) : 0.0f;
}

float CLayer::height() const {
    if (clipRect_.height() != 0.0f) return clipRect_.height();
    return surface_ ? static_cast<float>(surface_->height()) : 0.0f;
}

CLayerHandler CLayer::eventHandler(int kind) const {
    return validKind(kind) ? handlers_[kind] : CLayerHandler();
}

bool CLayer::eventEnabled(int kind) const {
    return validKind(kind) && enabled_[kind];
}

void CLayer::setSurface(std::shared_ptr<ISurface> surface) {
    if (surface == surface_) return;
    surface_ = std::move(surface);
    mask_.reset();
    // The rule blocks and prepared image were made from the old pixels.
    ruleBlocks_.clear();
    preparedImage_.reset();
    changes_ |= kChangeContent;
    // In colour-key mode the prepared image's outside value depends on the key, so a new surface
    // also flags it.
    if (layerMode_ == kLayerModeColorKey) changes_ |= kChangeColorKey;
}

void CLayer::setMask(std::shared_ptr<ISurface> mask) {
    if (mask) {
        // A rejected mask is dropped silently and the old mask stays. A null mask always passes
        // and clears the mask.
        if (!surface_) return;
        const int format = surface_->format();
        if (format != kSurfaceFormatOpaque && format != kSurfaceFormatAlpha) return;
        if (mask->format() != kSurfaceFormatMask) return;
        if (mask->width() != surface_->width() || mask->height() != surface_->height()) return;
    }
    if (mask == mask_) return;
    mask_ = std::move(mask);
    ruleBlocks_.clear();
    changes_ |= kChangeContent;
}

void CLayer::setClipRect(const TRectF& rect) {
    if (rect == clipRect_) return;
    clipRect_ = rect;
    changes_ |= kChangeContent;
}

void CLayer::setLayerMode(int mode) {
    if (mode == layerMode_) return;
    layerMode_ = mode;
    changes_ |= kChangeLayerMode;
    // Entering colour-key mode needs the key applied even though the key itself is unchanged.
    if (mode == kLayerModeColorKey) changes_ |= kChangeColorKey;
}

void CLayer::setColorKey(int rgb) {
    if (rgb == colorKey_) return;
    colorKey_ = rgb;
    changes_ |= kChangeColorKey;
}

void CLayer::setNegative(bool v) {
    setBool(negative_, v, kChangeContent);
}

void CLayer::setGrayscale(bool v) {
    setBool(grayscale_, v, kChangeContent);
}

void CLayer::setColorMultiply(int rgb) {
    if (rgb == colorMultiply_) return;
    colorMultiply_ = rgb;
    changes_ |= kChangeContent;
}

void CLayer::setShader(const std::string& name) {
    if (name == shader_) return;
    shader_ = name;
    changes_ |= kChangeContent;
}

void CLayer::setShaderConstants(const CShaderConstants& list) {
    if (list == shaderConstants_) return;
    shaderConstants_ = list;
    changes_ |= kChangeContent;
}

void CLayer::setShaderTextures(const CShaderTextures& list) {
    // The textures' pixels may have changed behind the same pointers: always redraw.
    shaderTextures_ = list;
    changes_ |= kChangeContent;
}

// A vague below 0 means no rule transition; the drawing code then uses mask_ instead of the
// transition mask.
void CLayer::setMaskTransition(int vague, int step) {
    if (vague == maskVague_ && step == maskStep_) return;
    maskVague_ = vague;
    maskStep_ = step;
    changes_ |= kChangeContent;
}

void CLayer::setEventEnabled(int kind, bool enabled) {
    if (validKind(kind)) enabled_[kind] = enabled;
}

void CLayer::updateWorldMatrix() {
    CDisplayObject::updateWorldMatrix();
    // Recomputed on every update so that hit tests map through the current transform.
    inverseWorld_ = CMatrix2D::inverseOf(worldMatrix_);
}

bool CLayer::isMouseOver() const {
    if (!mouseSource_) return false;
    const TPointF p = mouseSource_->mouseTargetPosition();
    return hitTestPoint(p.x(), p.y());
}

bool CLayer::hitTestPoint(float px, float py) const {
    const float u = inverseWorld_.mapX(px, py);
    const float v = inverseWorld_.mapY(px, py);
    // Written so that a NaN coordinate misses.
    if (!(u >= 0.0f) || !(v >= 0.0f) || !(u < width()) || !(v < height())) return false;
    if (!surface_) return false;
    // Shifts layer pixels into surface pixels by the clip corner. For example, clip left 10 and u
    // 3.7 give fx 13.7, so sx is 13.
    const float fx = clipRect_.left() + u;
    const float fy = clipRect_.top() + v;
    // Truncation toward zero; anything outside the surface misses.
    if (!(fx > -1.0f) || !(fy > -1.0f)) return false;
    if (!(fx < static_cast<float>(surface_->width())) ||
        !(fy < static_cast<float>(surface_->height())))
        return false;
    const int sx = static_cast<int>(fx);
    const int sy = static_cast<int>(fy);
    // Re-checks the truncated pixel against the surface bounds.
    if (sx < 0 || sy < 0 || sx >= surface_->width() || sy >= surface_->height()) return false;
    if (clickableThreshold_ == 0) return true;
    // The top byte of the pixel is compared as alpha. For example, a threshold of 128 hits only
    // where alpha is 0x80 or more.
    surface_->lock();
    const std::uint32_t pixel = static_cast<std::uint32_t>(surface_->pixel(sx, sy));
    return static_cast<int>(pixel >> 24) >= clickableThreshold_;
}

}  // namespace velmira
