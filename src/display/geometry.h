#pragma once

#include <cstdint>

namespace velmira {

// A point in the plane; T is std::int32_t (pixels) or float (positions).
template <typename T>
class TPoint {
public:
    TPoint() = default;
    TPoint(T x, T y) : x_(x), y_(y) {}
    virtual ~TPoint() = default;
    TPoint(const TPoint&) = default;
    TPoint& operator=(const TPoint&) = default;

    virtual T x() const { return x_; }
    virtual T y() const { return y_; }
    virtual void setX(T v) { x_ = v; }
    virtual void setY(T v) { y_ = v; }

    bool operator==(const TPoint& o) const { return x_ == o.x_ && y_ == o.y_; }

private:
    T x_{};
    T y_{};
};

// An axis-aligned rectangle. right and bottom are inclusive: right = left + width - 1,
// bottom = top + height - 1. The default rectangle has all six fields 0 (the "unset" value
// of clip rectangles and drag areas), which is why right and bottom are stored rather than
// derived.
template <typename T>
class TRect {
public:
    TRect() = default;
    TRect(T left, T top, T width, T height)
        : left_(left),
          top_(top),
          width_(width),
          height_(height),
          right_(left + width - 1),
          bottom_(top + height - 1) {}
    virtual ~TRect() = default;
    TRect(const TRect&) = default;
    TRect& operator=(const TRect&) = default;

    virtual T left() const { return left_; }
    virtual T top() const { return top_; }
    virtual T width() const { return width_; }
    virtual T height() const { return height_; }
    virtual T right() const { return right_; }
    virtual T bottom() const { return bottom_; }
    virtual T area() const { return width_ * height_; }

    // With keepSize the rectangle moves; without it the opposite edge stays and the size
    // changes.
    virtual void setLeft(T v, bool keepSize) {
        if (keepSize) {
            left_ = v;
            right_ = v + width_ - 1;
        } else {
            width_ = right_ - v + 1;
            left_ = v;
        }
    }
    virtual void setLeft(T v) { setLeft(v, false); }
    virtual void setTop(T v, bool keepSize) {
        if (keepSize) {
            top_ = v;
            bottom_ = v + height_ - 1;
        } else {
            height_ = bottom_ - v + 1;
            top_ = v;
        }
    }
    virtual void setTop(T v) { setTop(v, false); }
    virtual void setRight(T v, bool keepSize) {
        if (keepSize) {
            right_ = v;
            left_ = v - width_ + 1;
        } else {
            right_ = v;
            width_ = v - left_ + 1;
        }
    }
    virtual void setRight(T v) { setRight(v, false); }
    virtual void setBottom(T v, bool keepSize) {
        if (keepSize) {
            bottom_ = v;
            top_ = v - height_ + 1;
        } else {
            bottom_ = v;
            height_ = v - top_ + 1;
        }
    }
    virtual void setBottom(T v) { setBottom(v, false); }
    virtual void setWidth(T w) {
        width_ = w;
        right_ = left_ + w - 1;
    }
    virtual void setHeight(T h) {
        height_ = h;
        bottom_ = top_ + h - 1;
    }

    bool operator==(const TRect& o) const {
        return left_ == o.left_ && top_ == o.top_ && width_ == o.width_ && height_ == o.height_ &&
               right_ == o.right_ && bottom_ == o.bottom_;
    }

private:
    T left_{};
    T top_{};
    T width_{};
    T height_{};
    T right_{};
    T bottom_{};
};

using TPointI = TPoint<std::int32_t>;
using TPointF = TPoint<float>;
using TRectI = TRect<std::int32_t>;
using TRectF = TRect<float>;

}  // namespace velmira
