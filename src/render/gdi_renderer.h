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
    // Clears the frame to black (its alpha bytes stay 255).
    void clear() override { CSurface::clear(); }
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
    IWindow* window_ = nullptr;
    std::shared_ptr<ISurface> target_;
    bool replaceNextDraw_ = false;
    std::shared_ptr<IMouseSource> mouseSource_;
};

}  // namespace velmira
