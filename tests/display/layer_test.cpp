#include "display/layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace velmira {
namespace {

TEST(DisplayObject, SetRotateBringsTheAngleBelowOneTurnKeepingItsSign) {
    const struct {
        float in, out;
    } cases[] = {{725.5f, 5.5f}, {-400, -40}, {360, 0}, {-360, 0}, {359.5f, 359.5f}, {0, 0}};
    for (const auto& c : cases) {
        CDisplayObject o;
        o.setRotate(c.in);
        EXPECT_FLOAT_EQ(o.rotate(), c.out) << c.in;
    }
}

TEST(DisplayObject, SettersMarkChangeBitsOnlyOnAChange) {
    CDisplayObject o;
    o.commitChanges();  // nothing consumed yet: the initial bits stay
    EXPECT_EQ(o.rawChanges(), kChangeTransform | kChangeContent);

    CLayer l;
    l.draw(CMatrix2D(), 1);  // consumes: transform, visibility, content, alpha, layer mode
    l.commitChanges();
    EXPECT_EQ(l.rawChanges(), 0);

    l.setLeft(0);  // unchanged
    l.setVisible(true);
    EXPECT_EQ(l.changes(), 0);
    l.setRotate(720);  // normalises to 0: unchanged
    EXPECT_EQ(l.changes(), 0);
    l.setTop(3);
    EXPECT_EQ(l.changes(), kChangeTransform);
    l.setXScale(2);
    EXPECT_EQ(l.changes(), kChangeTransform | kChangeContent);
    l.setVisible(false);
    l.setLayerMode(kLayerModeColorKey);
    EXPECT_EQ(l.changes(), 0x3D);

    // NaN never equals itself, so setting it again is a change again.
    CLayer n;
    n.draw(CMatrix2D(), 1);
    n.commitChanges();
    n.setAnchorX(std::numeric_limits<float>::quiet_NaN());
    n.draw(CMatrix2D(), 1);
    n.commitChanges();
    n.setAnchorX(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(n.changes(), kChangeTransform);
}

TEST(DisplayObject, TransparentContentChangeAsksForNoRedraw) {
    CLayer l;
    l.setAlpha(0);
    l.draw(CMatrix2D(), 1);  // alpha 0: not drawn, so content is not consumed
    l.commitChanges();
    EXPECT_EQ(l.rawChanges(), kChangeContent);
    EXPECT_EQ(l.changes(), 0);
    l.setAlpha(0.5f);
    EXPECT_EQ(l.changes(), kChangeAlpha | kChangeContent);
}

TEST(DisplayObject, LocalTransformTurnsAndMirrorsAboutTheAnchor) {
    CDisplayObject o;
    o.setLeft(100);
    o.setTop(50);
    o.setAnchorX(10);
    o.setAnchorY(20);
    o.setRotate(90);
    o.setXScale(2);
    CMatrix2D m;
    o.applyLocalTransform(m);
    // The anchor stays in place (offset by left/top).
    EXPECT_FLOAT_EQ(m.mapX(10, 20), 110);
    EXPECT_FLOAT_EQ(m.mapY(10, 20), 70);
    // One pixel right of the anchor: scaled by 2, then turned clockwise to point down.
    EXPECT_FLOAT_EQ(m.mapX(11, 20), 110);
    EXPECT_FLOAT_EQ(m.mapY(11, 20), 72);

    CDisplayObject r;
    r.setAnchorX(5);
    r.setReverseX(true);
    CMatrix2D mr;
    r.applyLocalTransform(mr);
    EXPECT_FLOAT_EQ(mr.mapX(0, 0), 10);
    EXPECT_FLOAT_EQ(mr.mapX(10, 0), 0);
}

// An object that is neither turned nor scaled skips those steps of its local transform; the
// matrix must come out bit for bit as the full sequence of steps makes it, from parents that
// are plain, fractional, turned, or degenerate.
TEST(DisplayObject, AnUntransformedObjectGetsTheMatrixOfEveryStep) {
    const float inf = std::numeric_limits<float>::infinity();
    const CMatrix2D parents[] = {
        CMatrix2D(),
        CMatrix2D(1, 0, 0.1f, 0, 1, 339.7f),
        CMatrix2D(0.5f, -0.25f, 3, 0.25f, 0.5f, -7),
        CMatrix2D(inf, 0, 0, 0, 1, 0),
        CMatrix2D(1, 0, 0, 0, inf, 0),
        CMatrix2D(1e-8f, 0, 2, 0, 1, 0),
    };
    for (const CMatrix2D& parent : parents) {
        CDisplayObject o;
        o.setLeft(20.3f);
        o.setTop(-4.1f);
        o.setAnchorX(12.5f);
        o.setAnchorY(0.7f);
        CMatrix2D fast = parent;
        o.applyLocalTransform(fast);
        CMatrix2D full = parent;
        full.translate(20.3f, -4.1f);
        full.translate(12.5f, 0.7f);
        full.rotate(0);
        full.scale(1, 1);
        full.translate(-12.5f, -0.7f);
        const float got[] = {fast.a, fast.b, fast.tx, fast.c, fast.d, fast.ty};
        const float want[] = {full.a, full.b, full.tx, full.c, full.d, full.ty};
        for (int i = 0; i < 6; ++i) {
            // Same bits, NaNs included.
            EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(float)), 0)
                << "entry " << i << ": " << got[i] << " vs " << want[i] << " from parent "
                << parent.a << "," << parent.b << "," << parent.c << "," << parent.d;
        }
    }
}

class CountingLayer : public CLayer {
public:
    void onUpdate(const CMatrix2D&, float, int) override { ++updates; }
    void onDraw(const CMatrix2D&, float a, int) override {
        ++draws;
        lastAlpha = a;
    }
    int updates = 0, draws = 0;
    float lastAlpha = 0;
};

TEST(DisplayObject, VisitSkipsZeroScaleHiddenAndTransparentObjects) {
    CountingLayer l;
    l.setAlpha(0.5f);
    l.update(CMatrix2D(), 1);
    l.draw(CMatrix2D(), 0.5f);
    EXPECT_EQ(l.updates, 1);
    EXPECT_EQ(l.draws, 1);
    EXPECT_FLOAT_EQ(l.lastAlpha, 0.25f);

    l.setXScale(0);
    l.update(CMatrix2D(), 1);
    l.draw(CMatrix2D(), 1);
    l.setXScale(-1);
    l.draw(CMatrix2D(), 1);
    l.setXScale(1);
    l.setVisible(false);
    l.update(CMatrix2D(), 1);
    l.draw(CMatrix2D(), 1);
    l.setVisible(true);
    l.draw(CMatrix2D(), 0);  // updated, but invisible alpha is not drawn
    EXPECT_EQ(l.updates, 1);
    EXPECT_EQ(l.draws, 1);
}

TEST(DisplayObject, ParentMatrixMovesRecomputeTheWorldMatrix) {
    CLayer l;
    l.setLeft(3);
    CMatrix2D parent;
    parent.translate(10, 0);
    l.update(parent, 1);
    EXPECT_FLOAT_EQ(l.worldMatrix().tx, 13);
    EXPECT_FLOAT_EQ(l.inverseWorld().tx, -13);
    l.commitChanges();
    parent.translate(5, 0);
    l.update(parent, 1);
    EXPECT_FLOAT_EQ(l.worldMatrix().tx, 18);
}

std::shared_ptr<CSurface> makeSurface(int w, int h, int format = kSurfaceFormatAlpha) {
    auto s = std::make_shared<CSurface>();
    EXPECT_FALSE(s->create(w, h, format, false));
    return s;
}

TEST(Layer, WidthFollowsTheClipElseTheSurface) {
    CLayer l;
    EXPECT_EQ(l.width(), 0);
    l.setSurface(makeSurface(40, 30));
    EXPECT_EQ(l.width(), 40);
    EXPECT_EQ(l.height(), 30);
    l.setClipRect(TRectF(5, 5, 10, 0));
    EXPECT_EQ(l.width(), 10);
    EXPECT_EQ(l.height(), 30);
    EXPECT_EQ(l.right(), 9);
}

TEST(Layer, MaskIsTakenOnlyWhenItFitsTheSurface) {
    CLayer l;
    auto mask = makeSurface(4, 4, kSurfaceFormatMask);
    l.setMask(mask);  // no surface yet
    EXPECT_EQ(l.mask(), nullptr);
    l.setSurface(makeSurface(4, 4));
    l.setMask(makeSurface(4, 4));  // not 8-bit
    EXPECT_EQ(l.mask(), nullptr);
    l.setMask(makeSurface(4, 5, kSurfaceFormatMask));  // wrong size
    EXPECT_EQ(l.mask(), nullptr);
    l.setMask(mask);
    EXPECT_EQ(l.mask(), mask);
    l.setSurface(makeSurface(4, 4));  // a new surface drops the mask
    EXPECT_EQ(l.mask(), nullptr);
}

TEST(Layer, HitTestMapsPixelCentresThroughTheInverseWorld) {
    CLayer l;
    auto s = makeSurface(10, 10);
    s->fill(0x00FFFFFF);  // fully transparent
    s->lock();
    reinterpret_cast<std::uint32_t*>(s->row(2))[3] = 0x80FFFFFF;
    l.setSurface(s);
    l.setLeft(100);
    l.setTop(200);
    l.setAlpha(0);  // alpha does not enter the test
    l.update(CMatrix2D(), 1);

    const struct {
        int x, y;
        bool hit;
    } plain[] = {{100, 200, true}, {109, 209, true},  {110, 200, false},
                 {99, 200, false}, {100, 199, false}, {103, 202, true}};
    for (const auto& c : plain)
        EXPECT_EQ(l.hitTest(c.x, c.y), c.hit) << c.x << "," << c.y;

    l.setClickableThreshold(0x80);
    EXPECT_TRUE(l.hitTest(103, 202));
    EXPECT_FALSE(l.hitTest(104, 202));
    l.setClickableThreshold(0x81);
    EXPECT_FALSE(l.hitTest(103, 202));

    // A clip reads the surface from the clip's origin; past the surface's edge misses.
    CLayer c;
    c.setSurface(s);
    c.setClipRect(TRectF(3, 2, 20, 20));
    c.setClickableThreshold(1);
    c.update(CMatrix2D(), 1);
    EXPECT_TRUE(c.hitTest(0, 0));
    EXPECT_FALSE(c.hitTest(1, 0));
    c.setClickableThreshold(0);
    EXPECT_TRUE(c.hitTest(6, 7));
    EXPECT_FALSE(c.hitTest(7, 7));  // surface column 10
}

TEST(Layer, HitTestOfATurnedLayer) {
    CLayer l;
    l.setSurface(makeSurface(10, 2));
    l.setRotate(90);  // the 10 x 2 strip now runs downwards over x -2..-1
    l.update(CMatrix2D(), 1);
    EXPECT_TRUE(l.hitTest(-1, 0));
    EXPECT_TRUE(l.hitTest(-2, 9));
    EXPECT_FALSE(l.hitTest(0, 0));
    EXPECT_FALSE(l.hitTest(-1, 10));
}

TEST(Layer, EventSettersIgnoreKindsOutOfRange) {
    CLayer l;
    int calls = 0;
    l.setEventHandler(6, [&] { ++calls; });
    l.setEventHandler(-1, [&] { ++calls; });
    EXPECT_FALSE(l.eventHandler(6));
    EXPECT_FALSE(l.eventEnabled(6));
    EXPECT_TRUE(l.eventEnabled(ILayer::EVENT_DRAG));
    l.setEventEnabled(ILayer::EVENT_DRAG, false);
    EXPECT_FALSE(l.eventEnabled(ILayer::EVENT_DRAG));
}

}  // namespace
}  // namespace velmira
