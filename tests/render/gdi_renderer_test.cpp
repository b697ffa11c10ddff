/*
 * Tests of the software renderer, driven by a fake window and mouse source. init sizes an opaque
 * frame from the window's client area and brings a minimised window back once. present hands the
 * frame's pixels, size and byte pitch to the window, and clear must blacken every pixel however
 * the frame was drawn. create and init here return false on success and true on failure. Later
 * tests check that the render target falls back to the frame, that capture copies the frame, and
 * that layers reach the renderer only when a shared pointer holds it.
 */
#include "render/gdi_renderer.h"

#include "display/layer.h"
#include "platform/window.h"
#include "render/compositor.h"

#include <gtest/gtest.h>

namespace velmira {
namespace {

// A window whose client size the test sets; restore() gives back restoredW x restoredH.
class FakeWindow : public IWindow {
public:
    bool create(std::int32_t, std::int32_t, const std::string&, WindowStyle,
                std::string&) override {
        return false;
    }
    bool pollEvent(WindowEvent&) override { return false; }
    void setTitle(const std::string&) override {}
    void toggleFullscreen() override {}
    bool isFullscreen() const override { return false; }
    void minimize() override {}
    bool isMinimized() const override { return false; }
    // Each call is counted so a test can see how often init tried to bring the window back, and
    // the client size becomes the restored size.
    void restore() override {
        ++restores;
        w = restoredW;
        h = restoredH;
    }
    void setClientSize(std::int32_t cw, std::int32_t ch) override {
        w = cw;
        h = ch;
    }
    void clientSize(std::int32_t& cw, std::int32_t& ch) const override {
        cw = w;
        ch = h;
    }
    void present(const std::uint32_t* pixels, std::int32_t pw, std::int32_t ph,
                 std::int32_t pitch) override {
        presented = pixels;
        presentedW = pw;
        presentedH = ph;
        presentedPitch = pitch;
        // The first pixel is read at present time because the renderer may clear or redraw the
        // buffer afterwards, which would change what presented points at.
        firstPixel = pixels != nullptr ? pixels[0] : 0;
    }
    void showCursor(bool) override {}
    void warpPointer(std::int32_t, std::int32_t) override {}
    bool readController(ControllerState&) override { return false; }

    std::int32_t w = 0, h = 0, restoredW = 0, restoredH = 0;
    int restores = 0;
    const std::uint32_t* presented = nullptr;
    std::int32_t presentedW = 0, presentedH = 0, presentedPitch = 0;
    std::uint32_t firstPixel = 0;
};

// Reports nothing; the layer test only compares this object's identity.
class NoMouse : public IMouseSource {
public:
    TPointI mousePosition() const override { return {}; }
    TPointF mousePositionF() const override { return {}; }
    TPointF mouseTargetPosition() const override { return {}; }
    bool takeClick() override { return false; }
    bool clickTriggered() override { return false; }
    bool leftButtonDown() const override { return false; }
    bool leftButtonPressed() const override { return false; }
};

TEST(GdiRenderer, InitMakesAnOpaqueFrameOfTheClientSize) {
    auto r = std::make_shared<CGdiRenderer>();
    FakeWindow window;
    window.w = 8;
    window.h = 6;
    // An 8x6 client area gives an 8x6 frame, so the pitch handed to present is 8 * 4 = 32 bytes.
    ASSERT_FALSE(r->init(window));
    EXPECT_EQ(r->width(), 8);
    EXPECT_EQ(r->height(), 6);
    EXPECT_EQ(r->format(), kSurfaceFormatOpaque);
    EXPECT_EQ(&r->renderTarget(), static_cast<ISurface*>(r.get()));

    r->fill(0x00102030u);
    r->present();
    EXPECT_EQ(window.presentedW, 8);
    EXPECT_EQ(window.presentedH, 6);
    EXPECT_EQ(window.presentedPitch, 32);
    // The fill colour has alpha 0, yet the presented pixel has alpha 0xFF in this opaque frame.
    EXPECT_EQ(window.firstPixel, 0xFF102030u);
    r->clear();
    EXPECT_EQ(static_cast<std::uint32_t>(r->pixel(7, 5)), 0xFF000000u);  // black, alpha kept

    // A minimised window is restored once; a client area that stays empty fails.
    window.w = window.h = 0;
    window.restoredW = 4;
    window.restoredH = 3;
    // A 0x0 client area makes init call restore, which yields 4x3, so init succeeds after one
    // restore.
    ASSERT_FALSE(r->init(window));
    EXPECT_EQ(window.restores, 1);
    EXPECT_EQ(r->width(), 4);
    window.w = window.h = window.restoredW = window.restoredH = 0;
    // Restore yields 0x0 again, so init fails after its single restore, bringing the count to two.
    EXPECT_TRUE(r->init(window));
    EXPECT_EQ(window.restores, 2);
}

// Grey over `pixels` pixels from p.
void paintRow(std::uint8_t* p, int pixels) {
    for (int i = 0; i < pixels * 4; ++i)
        p[i] = 0x5A;
}

// The clear writes only the rows that may have been drawn since the frame was last black;
// whatever wrote to the frame, and however, a clear must leave every pixel black.
TEST(GdiRenderer, ClearLeavesTheWholeFrameBlackWhateverWasDrawn) {
    // Each case writes to the frame by a different route, and the clear must catch every one of
    // them.
    struct Case {
        const char* what;
        void (*draw)(CGdiRenderer&);
    };
    const Case cases[] = {
        {"one row", [](CGdiRenderer& r) { paintRow(r.row(3), 4); }},
        {"two far rows",
         [](CGdiRenderer& r) {
             paintRow(r.row(0), 4);
             paintRow(r.row(6), 4);
         }},
        {"a range stepped by the pitch",
         [](CGdiRenderer& r) {
             std::uint8_t* p = r.rows(2, 5);
             for (int y = 2; y < 5; ++y, p += r.pitch())
                 paintRow(p, 4);
         }},
        {"a fill", [](CGdiRenderer& r) { r.fill(0x00123456u); }},
        {"a black fill, then a row",
         [](CGdiRenderer& r) {
             // A black fill leaves the frame looking untouched, so the single row painted after it
             // must still be cleared.
             r.fill(0);
             paintRow(r.row(5), 1);
         }},
        {"a blended layer",
         [](CGdiRenderer& r) {
             auto image = std::make_shared<CSurface>();
             ASSERT_FALSE(image->create(2, 2, kSurfaceFormatAlpha, false));
             image->fill(0x80FFFFFFu);
             CBlendSettings settings;
             // Default settings blend a half-transparent white 2x2 image at (1, 6), covering rows
             // 6 and 7 of the 4x8 frame through the surface interface rather than the renderer's
             // own drawing.
             blendSurface(r, 1, 6, *image, settings);
         }},
    };
    for (const Case& c : cases) {
        auto r = std::make_shared<CGdiRenderer>();
        ASSERT_FALSE(r->create(4, 8, kSurfaceFormatOpaque, true));
        // The second round checks that the first clear left the renderer ready to track what the
        // next frame draws.
        for (int frame = 0; frame < 2; ++frame) {
            c.draw(*r);
            r->clear();
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 4; ++x)
                    ASSERT_EQ(static_cast<std::uint32_t>(r->pixel(x, y)), 0xFF000000u)
                        << c.what << ", frame " << frame << " at " << x << "," << y;
            }
        }
    }
    // A frame made anew is black however much of the old one was drawn.
    auto r = std::make_shared<CGdiRenderer>();
    ASSERT_FALSE(r->create(4, 8, kSurfaceFormatOpaque, true));
    r->fill(0x00FFFFFFu);
    // Re-creating after a white fill must give a black frame, so after painting only row 1 the
    // clear still leaves row 7 black.
    ASSERT_FALSE(r->create(4, 8, kSurfaceFormatOpaque, true));
    paintRow(r->row(1), 4);
    r->clear();
    EXPECT_EQ(static_cast<std::uint32_t>(r->pixel(3, 7)), 0xFF000000u);
    EXPECT_EQ(static_cast<std::uint32_t>(r->pixel(0, 1)), 0xFF000000u);
}

TEST(GdiRenderer, RenderTargetSwitchesAndCaptureCopiesTheFrame) {
    auto r = std::make_shared<CGdiRenderer>();
    ASSERT_FALSE(r->create(3, 2, kSurfaceFormatOpaque, true));
    r->fill(0x00ABCDEFu);
    auto off = r->createSurface();
    ASSERT_FALSE(off->create(2, 2, kSurfaceFormatAlpha, true));
    r->setRenderTarget(off);
    EXPECT_EQ(&r->renderTarget(), off.get());
    // A null target switches drawing back to the frame itself.
    r->setRenderTarget(nullptr);
    EXPECT_EQ(&r->renderTarget(), static_cast<ISurface*>(r.get()));

    // Capture takes the frame (not the render target) as format 1 at the frame's size.
    r->setRenderTarget(off);
    CSurface shot;
    ASSERT_FALSE(shot.create(1, 1, kSurfaceFormatAlpha, false));
    // capture turns the 1x1 alpha surface into a 3x2 opaque one holding the frame's pixels, not
    // those of the current target.
    r->capture(shot);
    EXPECT_EQ(shot.format(), kSurfaceFormatOpaque);
    EXPECT_EQ(shot.width(), 3);
    EXPECT_EQ(shot.height(), 2);
    EXPECT_EQ(static_cast<std::uint32_t>(shot.pixel(2, 1)), 0xFFABCDEFu);

    // The flag starts false and holds whatever setReplaceNextDraw stored. compileShader gives an
    // empty string even for invalid source, and beginFrame reports success.
    EXPECT_FALSE(r->replaceNextDraw());
    r->setReplaceNextDraw(true);
    EXPECT_TRUE(r->replaceNextDraw());
    EXPECT_EQ(r->compileShader("wave", "not even a shader"), "");
    EXPECT_FALSE(r->beginFrame());
}

TEST(GdiRenderer, CreatedLayersDrawThroughItAndReadItsMouseSource) {
    auto r = std::make_shared<CGdiRenderer>();
    auto mouse = std::make_shared<NoMouse>();
    r->setMouseSource(mouse);
    // The layer's renderer is the same object as r, and it carries the mouse source set before it
    // was made.
    auto layer = std::dynamic_pointer_cast<CLayer>(r->createLayer());
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->renderer().get(), static_cast<IGraphicsRenderer*>(r.get()));
    EXPECT_EQ(layer->mouseSource(), mouse);

    // A renderer that no shared pointer holds makes layers that draw nothing (no throw).
    CGdiRenderer loose;
    auto orphan = std::dynamic_pointer_cast<CLayer>(loose.createLayer());
    ASSERT_TRUE(orphan);
    EXPECT_FALSE(orphan->renderer());
}

}  // namespace
}  // namespace velmira
