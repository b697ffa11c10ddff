#pragma once

#include "display/geometry.h"
#include "display/matrix_2d.h"

#include <array>
#include <memory>
#include <vector>

namespace velmira {

// The four corners of a transformed rectangle, in the order (0, 0), (w - 1, 0),
// (w - 1, h - 1), (0, h - 1) of the object's own pixels.
using CQuad = std::array<TPointF, 4>;
using CQuadList = std::vector<CQuad>;

// Change bits: what changed since the object was last shown.
enum : int {
    kChangeTransform = 0x01,
    kChangeAlpha = 0x02,
    kChangeContent = 0x04,
    kChangeVisibility = 0x08,
    kChangeLayerMode = 0x10,
    kChangeColorKey = 0x20,
};

// Everything that can be placed in the display tree.
class IDisplayObject {
public:
    virtual ~IDisplayObject() = default;

    // A new object of the same class; with copyProperties every property is copied
    // (surfaces and children are shared, not duplicated).
    virtual std::shared_ptr<IDisplayObject> clone(bool copyProperties) const = 0;
    virtual void update(const CMatrix2D& parentMatrix, float parentAlpha) = 0;
    virtual void draw(const CMatrix2D& parentMatrix, float parentAlpha) = 0;

    virtual float left() const = 0;
    virtual float top() const = 0;
    virtual float right() const = 0;
    virtual float bottom() const = 0;
    virtual float width() const = 0;
    virtual float height() const = 0;
    virtual float alpha() const = 0;
    virtual float anchorX() const = 0;
    virtual float anchorY() const = 0;
    virtual float xScale() const = 0;
    virtual float yScale() const = 0;
    virtual float rotate() const = 0;
    virtual bool reverseX() const = 0;
    virtual bool reverseY() const = 0;
    virtual bool visible() const = 0;
    virtual int changes() const = 0;

    virtual void setLeft(float v) = 0;
    virtual void setTop(float v) = 0;
    virtual void setAlpha(float v) = 0;
    virtual void setAnchorX(float v) = 0;
    virtual void setAnchorY(float v) = 0;
    virtual void setXScale(float v) = 0;
    virtual void setYScale(float v) = 0;
    virtual void setRotate(float v) = 0;
    virtual void setReverseX(bool v) = 0;
    virtual void setReverseY(bool v) = 0;
    virtual void setVisible(bool v) = 0;
    virtual void markChanged(int bits) = 0;

    virtual void extendBounds(TRectF& rect, const CMatrix2D& matrix,
                              bool skipOwnTransform) const = 0;
    virtual void appendQuad(CQuadList& list, const CMatrix2D& matrix,
                            bool skipOwnTransform) const = 0;
    virtual void commitChanges() = 0;
};

// The common implementation of the display-object properties, the change bits and the
// update and draw visits. IDisplayObject is a virtual base so that a layer that is also a
// set has one display-object part.
class CDisplayObject : public virtual IDisplayObject {
public:
    CDisplayObject() = default;

    std::shared_ptr<IDisplayObject> clone(bool copyProperties) const override;
    void update(const CMatrix2D& parentMatrix, float parentAlpha) override {
        visit(parentMatrix, parentAlpha, false);
    }
    void draw(const CMatrix2D& parentMatrix, float parentAlpha) override {
        visit(parentMatrix, parentAlpha, true);
    }

    float left() const override { return left_; }
    float top() const override { return top_; }
    float right() const override { return left() + width() - 1; }
    float bottom() const override { return top() + height() - 1; }
    float width() const override { return 0; }
    float height() const override { return 0; }
    float alpha() const override { return alpha_; }
    float anchorX() const override { return anchorX_; }
    float anchorY() const override { return anchorY_; }
    float xScale() const override { return xScale_; }
    float yScale() const override { return yScale_; }
    float rotate() const override { return rotate_; }
    bool reverseX() const override { return reverseX_; }
    bool reverseY() const override { return reverseY_; }
    bool visible() const override { return visible_; }
    // A fully transparent object whose content alone changed asks for no redraw.
    int changes() const override;

    void setLeft(float v) override { setFloat(left_, v, kChangeTransform); }
    void setTop(float v) override { setFloat(top_, v, kChangeTransform); }
    void setAlpha(float v) override { setFloat(alpha_, v, kChangeAlpha); }
    void setAnchorX(float v) override { setFloat(anchorX_, v, kChangeTransform); }
    void setAnchorY(float v) override { setFloat(anchorY_, v, kChangeTransform); }
    void setXScale(float v) override { setFloat(xScale_, v, kChangeTransform | kChangeContent); }
    void setYScale(float v) override { setFloat(yScale_, v, kChangeTransform | kChangeContent); }
    // The angle is brought below one turn, keeping its sign: 725.5 -> 5.5, -400 -> -40.
    void setRotate(float v) override;
    void setReverseX(bool v) override { setBool(reverseX_, v, kChangeTransform | kChangeContent); }
    void setReverseY(bool v) override { setBool(reverseY_, v, kChangeTransform | kChangeContent); }
    void setVisible(bool v) override { setBool(visible_, v, kChangeVisibility); }
    void markChanged(int bits) override { changes_ |= bits; }

    void extendBounds(TRectF& rect, const CMatrix2D& matrix, bool skipOwnTransform) const override;
    void appendQuad(CQuadList& list, const CMatrix2D& matrix, bool skipOwnTransform) const override;
    void commitChanges() override {
        changes_ &= ~consumed_;
        consumed_ = 0;
    }

    // Offset by left/top, then about the anchor: rotate, scale, mirror.
    virtual void applyLocalTransform(CMatrix2D& matrix) const;
    virtual void visit(const CMatrix2D& parentMatrix, float parentAlpha, bool drawing);
    virtual void updateWorldMatrix();
    virtual void onUpdate(const CMatrix2D& worldMatrix, float alpha, int changes);
    virtual void onDraw(const CMatrix2D& worldMatrix, float alpha, int changes);

    const CMatrix2D& worldMatrix() const { return worldMatrix_; }
    int rawChanges() const { return changes_; }

protected:
    // Copies the display-object properties (not the per-frame bookkeeping) of other.
    void copyDisplayProperties(const CDisplayObject& other);
    // The corners of the object's own rectangle under matrix (own transform applied unless
    // skipped); false when the object is empty.
    bool transformedCorners(CQuad& out, const CMatrix2D& matrix, bool skipOwnTransform) const;
    void setFloat(float& field, float v, int bits);
    void setBool(bool& field, bool v, int bits);

    float left_ = 0, top_ = 0;
    float alpha_ = 1.0f;
    float anchorX_ = 0, anchorY_ = 0;
    float xScale_ = 1.0f, yScale_ = 1.0f;
    float rotate_ = 0;
    bool reverseX_ = false, reverseY_ = false;
    bool visible_ = true;
    int changes_ = kChangeTransform | kChangeContent;
    int drawConsumes_ = kChangeContent;
    int visitConsumes_ = kChangeAlpha;
    int consumed_ = 0;
    CMatrix2D worldMatrix_;
    CMatrix2D parentMatrix_;
};

}  // namespace velmira
