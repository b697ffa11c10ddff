#include "display/layer.h"

#include "render/gdi_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace velmira {
namespace {

std::shared_ptr<CSurface> solid(int w, int h, int format, std::uint32_t value) {
    auto s = std::make_shared<CSurface>();
    EXPECT_FALSE(s->create(w, h, format, false));
    s->fill(value);
    return s;
}

void setPixel(ISurface& s, int x, int y, std::uint32_t v) {
    std::uint8_t* p = s.row(y) + x * 4;
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

class LayerDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(renderer->create(32, 32, kSurfaceFormatOpaque, true));
        renderer->fill(0x0000FF00u);  // a green frame
    }
    std::shared_ptr<CLayer> layer(std::shared_ptr<ISurface> surface) {
        auto l = std::dynamic_pointer_cast<CLayer>(renderer->createLayer());
        l->setSurface(std::move(surface));
        return l;
    }
    // One frame of the layer on its own.
    void draw(CLayer& l, float alpha = 1.0f) {
        l.draw(CMatrix2D(), alpha);
        l.commitChanges();
    }
    std::uint32_t frame(int x, int y) const {
        return static_cast<std::uint32_t>(renderer->pixel(x, y)) & 0xFFFFFFu;
    }

    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
};

TEST_F(LayerDrawTest, TranslationSharesTheSurfaceAndRotationResamples) {
    auto red = solid(4, 4, kSurfaceFormatOpaque, 0xFF0000u);
    auto l = layer(red);
    l->setLeft(3);
    l->setTop(2);
    draw(*l);
    EXPECT_EQ(l->preparedImage(), red);
    EXPECT_EQ(frame(3, 2), 0xFF0000u);
    EXPECT_EQ(frame(6, 5), 0xFF0000u);
    EXPECT_EQ(frame(7, 5), 0x00FF00u);
    EXPECT_EQ(frame(2, 2), 0x00FF00u);

    l->setLeft(10);  // whole pixels: still shared, drawn at the new place
    draw(*l);
    EXPECT_EQ(l->preparedImage(), red);
    EXPECT_EQ(frame(10, 2), 0xFF0000u);

    l->setRotate(1);
    draw(*l);
    ASSERT_TRUE(l->preparedImage());
    EXPECT_NE(l->preparedImage(), red);
    EXPECT_EQ(red->format(), kSurfaceFormatOpaque);  // the shared surface is left alone
}

TEST_F(LayerDrawTest, RotatedOpaqueImageLeavesItsCornersTransparent) {
    auto l = layer(solid(12, 12, kSurfaceFormatOpaque, 0xFF0000u));
    l->setLeft(10);
    l->setTop(10);
    l->setAnchorX(6);
    l->setAnchorY(6);
    l->setRotate(45);
    draw(*l);
    const TRectI r = l->screenRect();
    ASSERT_GT(r.width(), 12);
    EXPECT_EQ(l->preparedImage()->format(), kSurfaceFormatAlpha);
    // The corners of the screen rectangle lie outside the turned image: the frame shows.
    EXPECT_EQ(frame(r.left(), r.top()), 0x00FF00u);
    EXPECT_EQ(frame(r.right(), r.bottom()), 0x00FF00u);
    EXPECT_EQ(frame(16, 16) & 0xF00000u, 0xF00000u);  // the centre is red
    EXPECT_EQ(frame(16, 16) & 0x00FFFFu, 0u);
}

TEST_F(LayerDrawTest, HalfAlphaOpaqueNormalBlend) {
    renderer->fill(0x00C80001u);  // d: red 200, green 0, blue 1
    // s: red 100, green 255, blue 0. A = 128: d + (128 (s - d) >> 8), shifted toward -inf.
    auto l = layer(solid(2, 2, kSurfaceFormatOpaque, 0x0064FF00u));
    draw(*l, 0.5f);
    // red 200 + (-12800 >> 8) = 150, green 0 + (32640 >> 8) = 127, blue 1 + (-128 >> 8) = 0.
    EXPECT_EQ(frame(0, 0), 0x967F00u);
    EXPECT_EQ(frame(2, 0), 0xC80001u);
}

TEST_F(LayerDrawTest, WhatDrawsNothing) {
    // An 8-bit surface, a layer without renderer, and a layer wholly off the target.
    auto mask = layer(solid(4, 4, kSurfaceFormatMask, 0xFF));
    draw(*mask);
    CLayer loose;
    loose.setSurface(solid(4, 4, kSurfaceFormatOpaque, 0xFF0000u));
    draw(loose);
    auto far = layer(solid(4, 4, kSurfaceFormatOpaque, 0xFF0000u));
    far->setLeft(40);
    draw(*far);
    EXPECT_TRUE(far->preparedImage() == nullptr);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(frame(x, y), 0x00FF00u) << x << "," << y;
    }

    // Partly off the target: the visible part is drawn and the screen rectangle clamped.
    far->setLeft(30);
    far->setTop(-2);
    draw(*far);
    EXPECT_EQ(far->screenRect(), TRectI(30, 0, 2, 2));
    EXPECT_EQ(frame(31, 1), 0xFF0000u);
    EXPECT_EQ(frame(31, 2), 0x00FF00u);
}

TEST_F(LayerDrawTest, CopyModeClearsAnUncoveredTargetThenCopiesOnce) {
    auto target = solid(4, 4, kSurfaceFormatAlpha, 0x80123456u);
    renderer->setRenderTarget(target);
    renderer->setReplaceNextDraw(true);
    auto l = layer(solid(2, 2, kSurfaceFormatOpaque, 0x0000FFu));
    l->setLeft(1);
    l->setTop(1);
    draw(*l);
    EXPECT_FALSE(renderer->replaceNextDraw());
    EXPECT_EQ(static_cast<std::uint32_t>(target->pixel(0, 0)), 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(target->pixel(1, 1)), 0xFF0000FFu);
    EXPECT_EQ(static_cast<std::uint32_t>(target->pixel(3, 3)), 0u);

    // The next draw blends again: half of blue over blue stays blue, the cleared area gets
    // the half-covered colour.
    auto second = layer(solid(4, 1, kSurfaceFormatOpaque, 0x0000FFu));
    draw(*second, 0.5f);
    EXPECT_EQ(static_cast<std::uint32_t>(target->pixel(1, 0)) >> 24, 128u);
}

// The copy stands for a blend onto the cleared target: where the two would differ, copy mode
// clears the target and blends instead.
TEST_F(LayerDrawTest, CopyModeCopiesOnlyWhatABlendOntoTheClearedTargetGives) {
    struct Case {
        const char* what;
        int targetFormat, imageFormat;
        std::uint32_t colour;
        float alpha;
        int mode;
        bool masked;
        bool copies;
    };
    constexpr int kOpaque = kSurfaceFormatOpaque, kAlpha = kSurfaceFormatAlpha;
    constexpr int kNormal = kLayerModeNormal;
    const Case cases[] = {
        {"opaque image", kAlpha, kOpaque, 0xFF0000FFu, 1.0f, kNormal, false, true},
        {"opaque image, opaque target", kOpaque, kOpaque, 0xFF0000FFu, 1.0f, kNormal, false, true},
        {"translucent image", kAlpha, kAlpha, 0x800000FFu, 1.0f, kNormal, false, true},
        {"masked image", kAlpha, kOpaque, 0xFF0000FFu, 1.0f, kNormal, true, true},
        {"faded layer", kAlpha, kOpaque, 0xFF0000FFu, 0.5f, kNormal, false, false},
        {"add mode", kAlpha, kOpaque, 0xFF0000FFu, 1.0f, kLayerModeAdd, false, false},
        {"colour-keyed image", kAlpha, kOpaque, 0xFF0000FFu, 1.0f, kLayerModeColorKey, false,
         false},
        {"translucent image, opaque target", kOpaque, kAlpha, 0x800000FFu, 1.0f, kNormal, false,
         false},
        {"masked image, opaque target", kOpaque, kOpaque, 0xFF0000FFu, 1.0f, kNormal, true, false},
    };
    for (const Case& c : cases) {
        const auto makeLayer = [&] {
            auto l = layer(solid(2, 2, c.imageFormat, c.colour));
            l->setLeft(1);
            l->setTop(1);
            l->setAlpha(c.alpha);
            l->setLayerMode(c.mode);
            l->setColorKey(static_cast<int>(c.colour & 0xFFFFFFu));
            if (c.masked) l->setMask(solid(2, 2, kSurfaceFormatMask, 128));
            return l;
        };
        // Copy mode onto old pixels, and a plain blend onto the cleared target.
        auto target = solid(4, 4, c.targetFormat, 0x80123456u);
        renderer->setRenderTarget(target);
        renderer->setReplaceNextDraw(true);
        auto copied = makeLayer();
        draw(*copied);
        EXPECT_FALSE(renderer->replaceNextDraw()) << c.what;
        auto reference = solid(4, 4, c.targetFormat, 0);
        reference->clear();
        renderer->setRenderTarget(reference);
        draw(*makeLayer());
        renderer->setRenderTarget(nullptr);

        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
                const auto expected = static_cast<std::uint32_t>(
                    c.copies && inside ? copied->preparedImage()->pixel(x - 1, y - 1)
                                       : reference->pixel(x, y));
                EXPECT_EQ(static_cast<std::uint32_t>(target->pixel(x, y)), expected)
                    << c.what << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(LayerDrawTest, MaskAndClipRect) {
    auto src = solid(4, 1, kSurfaceFormatOpaque, 0);
    for (int x = 0; x < 4; ++x)
        setPixel(*src, x, 0, 0xFF000000u | (0x32u * static_cast<std::uint32_t>(x + 1)));
    renderer->fill(0);

    // Clip columns 1..2 of the surface: they land at the layer's origin.
    auto clipped = layer(src);
    clipped->setClipRect(TRectF(1, 0, 2, 1));
    draw(*clipped);
    EXPECT_EQ(frame(0, 0), 0x64u);
    EXPECT_EQ(frame(1, 0), 0x96u);
    EXPECT_EQ(frame(2, 0), 0u);

    // Mask 0, 127, 255, 255 over blue 50, 100, 150, 200 on black, at row 1:
    // alpha = 255 (m + 1) >> 8, then d + (sa (s - d) >> 8).
    auto mask = solid(4, 1, kSurfaceFormatMask, 255);
    mask->row(0)[0] = 0;
    mask->row(0)[1] = 127;
    auto masked = layer(src);
    masked->setMask(mask);
    masked->setTop(1);
    draw(*masked);
    EXPECT_EQ(frame(0, 1), 0u);
    EXPECT_EQ(frame(1, 1), 0x31u);  // 127 * 100 >> 8 = 49
    EXPECT_EQ(frame(3, 1), 0xC7u);  // 255 * 200 >> 8 = 199
}

TEST_F(LayerDrawTest, ColorKeyIsAppliedAtBlendTime) {
    auto src = solid(2, 1, kSurfaceFormatOpaque, 0xFF00FFu);
    setPixel(*src, 1, 0, 0xFF0000FFu);
    auto l = layer(src);
    l->setLayerMode(kLayerModeColorKey);
    l->setColorKey(0xFF00FF);
    draw(*l);
    EXPECT_EQ(frame(0, 0), 0x00FF00u);  // key: skipped
    EXPECT_EQ(frame(1, 0), 0x0000FFu);
    EXPECT_EQ(static_cast<std::uint32_t>(src->pixel(0, 0)), 0xFFFF00FFu);  // source untouched
}

TEST_F(LayerDrawTest, TransitionMaskFromTheRuleImage) {
    auto rule = solid(256, 1, kSurfaceFormatMask, 0);
    for (int m = 0; m < 256; ++m)
        rule->row(0)[m] = static_cast<std::uint8_t>(m);
    auto l = layer(solid(256, 1, kSurfaceFormatOpaque, 0));
    l->setMask(rule);
    l->buildTransitionMask();
    EXPECT_FALSE(l->transitionMask());  // maskVague -1: rule transition off

    const struct {
        int vague, step, m, out;
    } cases[] = {
        {0, 128, 0, 255},    {0, 128, 128, 255}, {0, 128, 129, 0},
        {0, 128, 255, 0},    {64, 128, 64, 255}, {64, 128, 65, 254},
        {64, 128, 128, 128}, {64, 128, 191, 2},  {64, 128, 192, 0},
    };
    for (const auto& c : cases) {
        l->setMaskTransition(c.vague, c.step);
        l->buildTransitionMask();
        ASSERT_TRUE(l->transitionMask());
        EXPECT_EQ(l->transitionMask()->format(), kSurfaceFormatMask);
        EXPECT_EQ(l->transitionMask()->pixel(c.m, 0), c.out)
            << c.vague << "/" << c.step << " m=" << c.m;
    }

    // Drawn, the rule mask replaces the mask: white over black shows where it is opaque.
    l->setSurface(solid(256, 1, kSurfaceFormatOpaque, 0xFFFFFFu));
    l->setMask(rule);
    l->setMaskTransition(0, 128);
    l->setLeft(-112);  // rule values 112..143 across the frame
    renderer->fill(0);
    draw(*l);
    EXPECT_EQ(frame(16, 0), 0xFEFEFEu);  // m = 128: 255 * 255 >> 8 per channel
    EXPECT_EQ(frame(17, 0), 0u);         // m = 129
}

}  // namespace
}  // namespace velmira
