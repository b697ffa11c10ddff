/*
 * Tests rectangle edge arithmetic in TRectI and TRectF, and CMatrix2D point mapping, composition
 * order, exact right-angle rotation and inversion.
 */
#include "display/geometry.h"
#include "display/matrix_2d.h"

#include <gtest/gtest.h>

namespace velmira {
namespace {

TEST(Rect, EdgesAreInclusiveAndSettersMoveOrResize) {
    // The constructor takes left, top, width and height, and edges are inclusive: right = 10 + 5 -
    // 1 = 14 and bottom = 20 + 4 - 1 = 23.
    TRectI r(10, 20, 5, 4);
    EXPECT_EQ(r.right(), 14);
    EXPECT_EQ(r.bottom(), 23);
    EXPECT_EQ(r.area(), 20);

    TRectI moved = r;
    // With true the setters move the rectangle and keep its size. setBottom(3, true) gives top = 3
    // - 4 + 1 = 0, and setRight(9, true) gives left = 9 - 5 + 1 = 5.
    moved.setLeft(0, true);
    EXPECT_EQ(moved, TRectI(0, 20, 5, 4));
    moved.setBottom(3, true);
    EXPECT_EQ(moved, TRectI(0, 0, 5, 4));
    moved.setRight(9, true);
    EXPECT_EQ(moved, TRectI(5, 0, 5, 4));

    TRectI resized = r;
    resized.setLeft(12);  // right stays at 14
    EXPECT_EQ(resized, TRectI(12, 20, 3, 4));
    resized.setTop(22);  // bottom stays at 23
    EXPECT_EQ(resized, TRectI(12, 22, 3, 2));
    resized.setRight(20);  // left stays at 12
    EXPECT_EQ(resized, TRectI(12, 22, 9, 2));
    // Resizing keeps the top at 22: height = 29 - 22 + 1 = 8.
    resized.setBottom(29);
    EXPECT_EQ(resized, TRectI(12, 22, 9, 8));
    resized.setWidth(1);
    resized.setHeight(2);
    EXPECT_EQ(resized, TRectI(12, 22, 1, 2));

    // The default rectangle is all zero, right and bottom included.
    TRectF zero;
    EXPECT_EQ(zero.right(), 0.0f);
    EXPECT_EQ(zero.bottom(), 0.0f);
}

TEST(Matrix2D, OperationsPostMultiply) {
    struct Case {
        const char* what;
        CMatrix2D m;
        float x, y, ex, ey;
    };
    auto make = [](auto f) {
        CMatrix2D m;
        f(m);
        return m;
    };
    const Case cases[] = {
        {"identity", CMatrix2D(), 3, 4, 3, 4},
        {"translate", make([](CMatrix2D& m) { m.translate(10, -5); }), 3, 4, 13, -1},
        {"scale", make([](CMatrix2D& m) { m.scale(2, 3); }), 3, 4, 6, 12},
        // The last operation acts first: scale, then translate.
        {"translate then scale", make([](CMatrix2D& m) {
             // (3, 4) is scaled to (6, 8) first, then translated by 10 to (16, 8).
             m.translate(10, 0);
             m.scale(2, 2);
         }),
         3, 4, 16, 8},
        // A positive angle turns clockwise on the y-down screen: +x goes to +y.
        {"rotate 90", make([](CMatrix2D& m) { m.rotate(90); }), 1, 0, 0, 1},
        {"rotate 180", make([](CMatrix2D& m) { m.rotate(180); }), 2, 1, -2, -1},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.m.mapX(c.x, c.y), c.ex) << c.what;
        EXPECT_FLOAT_EQ(c.m.mapY(c.x, c.y), c.ey) << c.what;
    }
}

TEST(Matrix2D, RightAnglesSnapToExactZeros) {
    CMatrix2D m;
    m.translate(7, 9);
    m.rotate(90);
    // The constructor takes one row per output, x' = a x + b y + c and y' = d x + e y + f. Exact
    // equality requires the 90-degree sine and cosine to come out as exactly 1 and 0.
    EXPECT_EQ(m, CMatrix2D(0, -1, 7, 1, 0, 9));
    m.rotate(-90);
    EXPECT_EQ(m, CMatrix2D(1, 0, 7, 0, 1, 9));
}

TEST(Matrix2D, InverseUndoesAndSingularIsCopied) {
    CMatrix2D m;
    m.translate(5, 6);
    m.rotate(30);
    m.scale(2, 0.5f);
    const CMatrix2D inv = CMatrix2D::inverseOf(m);
    const float x = m.mapX(3, 7), y = m.mapY(3, 7);
    // The tolerance absorbs float round-off from the 30-degree rotation and the scaling.
    EXPECT_NEAR(inv.mapX(x, y), 3, 1e-4);
    EXPECT_NEAR(inv.mapY(x, y), 7, 1e-4);

    CMatrix2D singular;
    singular.translate(4, 4);
    singular.scale(0, 1);
    // A zero x-scale makes the matrix singular, so inverseOf returns it unchanged.
    EXPECT_EQ(CMatrix2D::inverseOf(singular), singular);
}

}  // namespace
}  // namespace velmira
