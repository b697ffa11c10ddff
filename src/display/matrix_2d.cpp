/*
 * Each transform post-multiplies this matrix in place, so the step applied last acts first on a
 * point, and then snaps entries below kEpsilon to exactly 0; inverseOf divides the adjugate by the
 * determinant.
 */
#include "display/matrix_2d.h"

#include <cmath>

namespace velmira {

namespace {
void snapEntry(float& v) {
    if (std::fabs(v) < CMatrix2D::kEpsilon) v = 0.0f;
}
}  // namespace

void CMatrix2D::snap() {
    snapEntry(a);
    snapEntry(b);
    snapEntry(tx);
    snapEntry(c);
    snapEntry(d);
    snapEntry(ty);
}

CMatrix2D CMatrix2D::inverseOf(const CMatrix2D& m) {
    CMatrix2D r = m;
    const float det = m.d * m.a - m.c * m.b;
    // A zero determinant leaves r as an unchanged copy of m.
    if (det != 0.0f) {
        r.a = m.d / det;
        r.b = -m.b / det;
        r.tx = (m.b * m.ty - m.d * m.tx) / det;
        r.c = -m.c / det;
        r.d = m.a / det;
        r.ty = (m.c * m.tx - m.a * m.ty) / det;
    }
    r.snap();
    return r;
}

void CMatrix2D::translate(float x, float y) {
    tx += a * x + b * y;
    ty += c * x + d * y;
    snap();
}

void CMatrix2D::scale(float sx, float sy) {
    a *= sx;
    c *= sx;
    b *= sy;
    d *= sy;
    snap();
}

void CMatrix2D::rotate(float deg) {
    // For deg 90 the cosine comes out near -4.4e-8, not 0; snap() then zeroes the resulting a and
    // d of an identity matrix, so it stays exactly axis-aligned.
    const float theta = deg / 180.0f * 3.1415927f;
    const float cs = static_cast<float>(std::cos(static_cast<double>(theta)));
    const float sn = static_cast<float>(std::sin(static_cast<double>(theta)));
    const float na = a * cs + b * sn;
    const float nb = b * cs - a * sn;
    const float nc = c * cs + d * sn;
    const float nd = d * cs - c * sn;
    a = na;
    b = nb;
    c = nc;
    d = nd;
    snap();
}

}  // namespace velmira
