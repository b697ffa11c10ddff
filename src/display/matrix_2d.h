#pragma once

namespace velmira {

// A 2D affine transform: (x, y) maps to (a*x + b*y + tx, c*x + d*y + ty). Every operation
// post-multiplies, so the operation applied last acts first on a point. After each one,
// entries smaller in magnitude than the float epsilon are snapped to exactly 0, so that
// axis-aligned transforms keep exact integer translations.
class CMatrix2D {
public:
    static constexpr float kEpsilon = 1.1920929e-7f;

    CMatrix2D() = default;
    CMatrix2D(float a, float b, float tx, float c, float d, float ty)
        : a(a), b(b), tx(tx), c(c), d(d), ty(ty) {}
    // The inverse of m; a singular m (determinant 0) is copied unchanged.
    static CMatrix2D inverseOf(const CMatrix2D& m);

    void translate(float x, float y);
    void scale(float sx, float sy);
    // Degrees; on the y-down screen a positive angle turns clockwise.
    void rotate(float deg);

    float mapX(float x, float y) const { return a * x + b * y + tx; }
    float mapY(float x, float y) const { return c * x + d * y + ty; }

    bool operator==(const CMatrix2D&) const = default;

    float a = 1, b = 0, tx = 0, c = 0, d = 1, ty = 0;

private:
    void snap();
};

}  // namespace velmira
