/*
 * Gives display objects their property setters, change tracking and per-frame visit. Setters raise
 * change bits only when a value really differs. visit merges those bits with a moved parent
 * matrix, rebuilds the world matrix when the transform changed, and calls onUpdate or onDraw,
 * recording in consumed_ what it handled. commitChanges then clears just the consumed bits, so
 * changes that a skipped or hidden object did not handle stay pending.
 */
#include "display/display_object.h"

#include <cmath>

namespace velmira {

namespace {
// 0 and -0 compare equal, so flipping the sign of a zero raises no bit.
bool differs(float a, float b) {
    // Unordered comparison: a NaN always counts as a difference.
    return !(a == b);
}

bool matrixMoved(const CMatrix2D& a, const CMatrix2D& b, bool* linearMoved) {
    // A parent entry that moved by less than kEpsilon counts as unmoved, and a NaN counts as
    // moved; linearMoved reports whether the a-d part changed, not just the tx/ty offset.
    auto far = [](float x, float y) { return !(std::fabs(x - y) < CMatrix2D::kEpsilon); };
    *linearMoved = far(a.a, b.a) || far(a.b, b.b) || far(a.c, b.c) || far(a.d, b.d);
    return *linearMoved || far(a.tx, b.tx) || far(a.ty, b.ty);
}
}  // namespace

std::shared_ptr<IDisplayObject> CDisplayObject::clone(bool copyProperties) const {
    auto copy = std::make_shared<CDisplayObject>();
    if (copyProperties) copy->copyDisplayProperties(*this);
    return copy;
}

void CDisplayObject::copyDisplayProperties(const CDisplayObject& o) {
    left_ = o.left_;
    top_ = o.top_;
    alpha_ = o.alpha_;
    anchorX_ = o.anchorX_;
    anchorY_ = o.anchorY_;
    xScale_ = o.xScale_;
    yScale_ = o.yScale_;
    rotate_ = o.rotate_;
    reverseX_ = o.reverseX_;
    reverseY_ = o.reverseY_;
    visible_ = o.visible_;
}

int CDisplayObject::changes() const {
    // For example, alpha 0 with changes_ == kChangeContent gives 0, while kChangeContent |
    // kChangeTransform gives both bits back.
    if (alpha_ != 0.0f || (changes_ & ~kChangeContent) != 0) return changes_;
    return 0;
}

void CDisplayObject::setFloat(float& field, float v, int bits) {
    // A NaN never compares equal, so setting NaN always raises the bits, even over a stored NaN.
    if (!differs(field, v)) return;
    field = v;
    changes_ |= bits;
}

void CDisplayObject::setBool(bool& field, bool v, int bits) {
    if (field == v) return;
    field = v;
    changes_ |= bits;
}

void CDisplayObject::setRotate(float v) {
    // Infinities and NaN are stored as given; the reduction would turn an infinity into NaN.
    if (std::isfinite(v)) {
        // Integer division of the truncated angle toward zero. Angles beyond 2^24 have no
        // fraction left, so the double arithmetic is exact.
        const double turns = std::trunc(std::trunc(static_cast<double>(v)) / 360.0);
        v = static_cast<float>(static_cast<double>(v) - turns * 360.0);
    }
    setFloat(rotate_, v, kChangeTransform | kChangeContent);
}

// The anchor is translated to first and back from last, so the turn, scale and mirrors act about
// (anchorX, anchorY) of the object, placed at left/top.
void CDisplayObject::applyLocalTransform(CMatrix2D& m) const {
    m.translate(left_, top_);
    m.translate(anchorX_, anchorY_);
    // Most objects are neither turned nor scaled. A turn by 0 (cosine 1, sine 0) and a scale by
    // 1 leave finite entries exactly as they are, so the trigonometry and the products are
    // skipped for them; an infinite entry still takes the turn, which makes NaNs of it.
    const bool finite =
        std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d);
    if (rotate_ != 0.0f || !finite) m.rotate(rotate_);
    if (xScale_ != 1.0f || yScale_ != 1.0f) m.scale(xScale_, yScale_);
    // Mirroring comes after the object's own scale: reverseX with xScale 2 maps x to -2x about the
    // anchor.
    if (reverseX_) m.scale(-1, 1);
    if (reverseY_) m.scale(1, -1);
    m.translate(-anchorX_, -anchorY_);
}

void CDisplayObject::updateWorldMatrix() {
    worldMatrix_ = parentMatrix_;
    applyLocalTransform(worldMatrix_);
    consumed_ |= kChangeTransform;
}

void CDisplayObject::visit(const CMatrix2D& parentMatrix, float parentAlpha, bool drawing) {
    // A zero, negative or NaN scale skips the object entirely; nothing is consumed, so its change
    // bits wait until it can be shown.
    if (!(xScale_ > 0.0f) || !(yScale_ > 0.0f)) return;
    int bits = changes();
    bool linearMoved = false;
    // The parent matrix is cached; a change in its a-d part also marks the content changed, while
    // a pure offset only moves it.
    if (matrixMoved(parentMatrix, parentMatrix_, &linearMoved)) {
        parentMatrix_ = parentMatrix;
        bits |= linearMoved ? (kChangeTransform | kChangeContent) : kChangeTransform;
    }
    if (bits & kChangeTransform) updateWorldMatrix();
    // Visibility is consumed even for a hidden object, so hiding is handled once, while its other
    // bits stay pending.
    consumed_ |= kChangeVisibility;
    if (!visible_) return;
    const float effectiveAlpha = alpha_ * parentAlpha;
    if (!drawing) {
        onUpdate(worldMatrix_, effectiveAlpha, bits);
        return;
    }
    // A nearly transparent object is not drawn and keeps its drawConsumes_ bits, but
    // visitConsumes_ is consumed either way.
    if (effectiveAlpha >= CMatrix2D::kEpsilon) {
        onDraw(worldMatrix_, effectiveAlpha, bits);
        consumed_ |= drawConsumes_;
    }
    consumed_ |= visitConsumes_;
}

void CDisplayObject::onUpdate(const CMatrix2D&, float, int) {}
void CDisplayObject::onDraw(const CMatrix2D&, float, int) {}

bool CDisplayObject::transformedCorners(CQuad& out, const CMatrix2D& matrix,
                                        bool skipOwnTransform) const {
    const float w = width(), h = height();
    // An empty object has no corners, so bounds and quad lists skip it.
    if (w == 0.0f || h == 0.0f) return false;
    CMatrix2D m = matrix;
    if (!skipOwnTransform) applyLocalTransform(m);
    // The corners use w - 1 and h - 1, the last pixel, matching right() and bottom().
    const float xs[4] = {0, w - 1, w - 1, 0};
    const float ys[4] = {0, 0, h - 1, h - 1};
    for (int i = 0; i < 4; ++i)
        out[i] = TPointF(m.mapX(xs[i], ys[i]), m.mapY(xs[i], ys[i]));
    return true;
}

void CDisplayObject::extendBounds(TRectF& rect, const CMatrix2D& matrix,
                                  bool skipOwnTransform) const {
    CQuad q;
    if (!transformedCorners(q, matrix, skipOwnTransform)) return;
    for (const TPointF& p : q) {
        if (p.x() < rect.left()) rect.setLeft(p.x());
        if (p.y() < rect.top()) rect.setTop(p.y());
        if (p.x() > rect.right()) rect.setRight(p.x());
        if (p.y() > rect.bottom()) rect.setBottom(p.y());
    }
}

void CDisplayObject::appendQuad(CQuadList& list, const CMatrix2D& matrix,
                                bool skipOwnTransform) const {
    CQuad q;
    if (transformedCorners(q, matrix, skipOwnTransform)) list.push_back(q);
}

}  // namespace velmira
