#pragma once

#include <memory>
#include <string>

#include "render/graphics_renderer.h"
#include "render/surface.h"

namespace velmira {

// The software renderer: layers are composited on the processor into the frame, a 32-bit
// opaque surface of the window's client size (the renderer itself), which present() hands
// to the window. Make it with std::make_shared: the layers it creates hold it.
class CGdiRenderer : public CSurface,
                     public IGraphicsRenderer,
                     public std::enable_shared_from_this<CGdiRenderer> {
public:
    CGdiRenderer() = default;

    // Makes the frame at the window's client size (restoring the window once when the client
    // area is empty); true when it stays empty or the frame cannot be made.
    bool init(IWindow& window) override;
    bool beginFrame() override { return false; }
    // Hands the whole frame to the window of the last init.
    void present() override;
    // Clears the frame to black (its alpha bytes stay 255). Only the rows handed out for
    // writing since the frame was last wholly black are written: a frame whose layers cover a
    // strip of it (a message box over nothing) is not cleared in full every frame.
    void clear() override;
    // The frame's surface operations, keeping account of the rows that may be other than black.
    bool create(int width, int height, int format, bool renderTarget) override;
    std::uint8_t* row(int y) override;
    std::uint8_t* rows(int top, int bottom) override;
    void fill(std::uint32_t value) override;
    int width() const override { return CSurface::width(); }
    int height() const override { return CSurface::height(); }
    // The surface flag (the frame is a render target) and the current target of layer draws.
    bool renderTarget() const override { return CSurface::renderTarget(); }
    ISurface& renderTarget() override;
    void setRenderTarget(std::shared_ptr<ISurface> surface) override;
    // A format-1 copy of the frame; the copy's alpha bytes are 255.
    void capture(ISurface& surface) override;
    bool replaceNextDraw() const override { return replaceNextDraw_; }
    void setReplaceNextDraw(bool replace) override { replaceNextDraw_ = replace; }
    // A CLayer drawing through this renderer (when it is held by a shared pointer) and
    // reading the pointer from its mouse source.
    std::shared_ptr<ILayer> createLayer() override;
    std::shared_ptr<ISurface> createSurface() override;
    // Shaders are a GPU feature: every source is accepted and ignored.
    std::string compileShader(const std::string& name, const std::string& source) override;
    void setMouseSource(std::shared_ptr<IMouseSource> source) override;
    std::shared_ptr<IMouseSource> mouseSource() const override { return mouseSource_; }

    // The window of the last init, or nullptr.
    IWindow* window() const { return window_; }

private:
    void markDrawn(int top, int bottom);

    IWindow* window_ = nullptr;
    // Rows drawnTop_..drawnBottom_-1 may hold other pixels than black; the rest are black.
    int drawnTop_ = 0;
    int drawnBottom_ = 0;
    std::shared_ptr<ISurface> target_;
    bool replaceNextDraw_ = false;
    std::shared_ptr<IMouseSource> mouseSource_;
};

}  // namespace velmira
