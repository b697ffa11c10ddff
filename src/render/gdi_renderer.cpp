#include "render/gdi_renderer.h"

#include <cstring>

#include "display/layer.h"
#include "platform/window.h"

namespace velmira {

bool CGdiRenderer::init(IWindow& window) {
    window_ = &window;
    std::int32_t w = 0, h = 0;
    window.clientSize(w, h);
    if (w <= 0 || h <= 0) {
        // A minimised window has no client area; bring it back and look again.
        window.restore();
        window.clientSize(w, h);
    }
    if (w <= 0 || h <= 0) {
        CSurface::create(0, 0, kSurfaceFormatOpaque, true);  // release the old frame
        return true;
    }
    return CSurface::create(w, h, kSurfaceFormatOpaque, true);
}

void CGdiRenderer::present() {
    if (window_ == nullptr) return;
    const std::uint8_t* pixels = CSurface::row(0);
    // Row memory comes from the allocator, aligned for 32-bit pixels.
    window_->present(reinterpret_cast<const std::uint32_t*>(pixels), CSurface::width(),
                     CSurface::height(), pitch());
}

ISurface& CGdiRenderer::renderTarget() {
    return target_ ? *target_ : static_cast<ISurface&>(*this);
}

void CGdiRenderer::setRenderTarget(std::shared_ptr<ISurface> surface) {
    if (surface.get() == static_cast<ISurface*>(this)) surface.reset();
    target_ = std::move(surface);
}

void CGdiRenderer::capture(ISurface& surface) {
    if (&surface == static_cast<ISurface*>(this)) return;
    const int w = CSurface::width(), h = CSurface::height();
    if (surface.create(w, h, kSurfaceFormatOpaque, false)) return;
    surface.lock();
    const std::size_t bytes = static_cast<std::size_t>(pitch());
    for (int y = 0; y < h; ++y) {
        std::uint8_t* to = surface.row(y);
        const std::uint8_t* from = CSurface::row(y);
        if (to == nullptr || from == nullptr) return;
        std::memcpy(to, from, bytes);
        for (int x = 0; x < w; ++x)
            to[x * 4 + 3] = 255;
    }
}

std::shared_ptr<ILayer> CGdiRenderer::createLayer() {
    auto layer = std::make_shared<CLayer>();
    layer->setRenderer(weak_from_this().lock());
    layer->setMouseSource(mouseSource_);
    return layer;
}

std::shared_ptr<ISurface> CGdiRenderer::createSurface() {
    return std::make_shared<CSurface>();
}

std::string CGdiRenderer::compileShader(const std::string&, const std::string&) {
    return {};
}

void CGdiRenderer::setMouseSource(std::shared_ptr<IMouseSource> source) {
    mouseSource_ = std::move(source);
}

}  // namespace velmira
