/*
 * Keeps a software frame along with the range of rows that may hold pixels other than black. row()
 * and rows() widen that range whenever they hand out memory, fill() sets it to every row or to
 * none, and clear() writes only that range before emptying it. init() sizes the frame to the
 * window, and present() passes its pixels to that same window. Layers made here hold the renderer
 * through a shared pointer and draw into renderTarget(), which is the frame unless another surface
 * was set.
 */
#include "render/gdi_renderer.h"

#include <algorithm>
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
        create(0, 0, kSurfaceFormatOpaque, true);  // release the old frame
        // init reports failure here whatever the empty create returned.
        return true;
    }
    return create(w, h, kSurfaceFormatOpaque, true);
}

namespace {
// The value clear() gives every pixel of a surface of `format`.
std::uint32_t clearValue(int format) {
    // Opaque frames clear to black with alpha 255; every other format clears to all-zero bytes.
    return format == kSurfaceFormatOpaque ? 0xFF000000u : 0u;
}
}  // namespace

void CGdiRenderer::clear() {
    // Example: if layers only took rows 100..149, this writes those 50 rows rather than the whole
    // frame.
    fillRows(drawnTop_, drawnBottom_, clearValue(CSurface::format()));
    drawnTop_ = drawnBottom_ = 0;
}

bool CGdiRenderer::create(int width, int height, int format, bool renderTarget) {
    drawnTop_ = drawnBottom_ = 0;  // made black, or made empty
    return CSurface::create(width, height, format, renderTarget);
}

std::uint8_t* CGdiRenderer::row(int y) {
    std::uint8_t* p = CSurface::row(y);
    // Any row handed out may be written, so it counts as drawn even if the caller leaves it black.
    if (p != nullptr) markDrawn(y, y + 1);
    return p;
}

std::uint8_t* CGdiRenderer::rows(int top, int bottom) {
    std::uint8_t* p = CSurface::rows(top, bottom);
    if (p != nullptr) markDrawn(top, bottom);
    return p;
}

void CGdiRenderer::fill(std::uint32_t value) {
    CSurface::fill(value);
    // What fill writes: opaque pixels keep alpha 255, a mask takes the low byte.
    const int format = CSurface::format();
    const std::uint32_t written = format == kSurfaceFormatOpaque ? value | 0xFF000000u
                                  : format == kSurfaceFormatMask ? value & 0xFFu
                                                                 : value;
    // Example: filling an opaque frame with 0 writes 0xFF000000, the clear value, so the range
    // empties; any other written value marks every row.
    if (written == clearValue(format)) {
        drawnTop_ = drawnBottom_ = 0;
    } else {
        drawnTop_ = 0;
        drawnBottom_ = CSurface::height();
    }
}

void CGdiRenderer::markDrawn(int top, int bottom) {
    // An empty range is replaced outright; otherwise the range grows to cover both, so 10..20 then
    // 50..60 gives 10..60, with the untouched rows between included.
    if (drawnTop_ >= drawnBottom_) {
        drawnTop_ = top;
        drawnBottom_ = bottom;
        return;
    }
    drawnTop_ = std::min(drawnTop_, top);
    drawnBottom_ = std::max(drawnBottom_, bottom);
}

void CGdiRenderer::present() {
    if (window_ == nullptr) return;
    // The base CSurface::row is used rather than the override, so reading the pixels out does not
    // widen the drawn range.
    const std::uint8_t* pixels = CSurface::row(0);
    // Row memory comes from the allocator, aligned for 32-bit pixels.
    window_->present(reinterpret_cast<const std::uint32_t*>(pixels), CSurface::width(),
                     CSurface::height(), pitch());
}

ISurface& CGdiRenderer::renderTarget() {
    return target_ ? *target_ : static_cast<ISurface&>(*this);
}

void CGdiRenderer::setRenderTarget(std::shared_ptr<ISurface> surface) {
    // Passing the renderer itself selects the frame without storing a pointer to itself, which
    // would keep the renderer alive through its own member.
    if (surface.get() == static_cast<ISurface*>(this)) surface.reset();
    target_ = std::move(surface);
}

void CGdiRenderer::capture(ISurface& surface) {
    if (&surface == static_cast<ISurface*>(this)) return;
    const int w = CSurface::width(), h = CSurface::height();
    if (surface.create(w, h, kSurfaceFormatOpaque, false)) return;
    surface.lock();
    // Each row copies pitch() bytes of this frame, then its alpha bytes are forced to 255.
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
    // weak_from_this yields an empty pointer rather than throwing when the renderer is not held by
    // a shared pointer, and the layer then gets no renderer.
    layer->setRenderer(weak_from_this().lock());
    layer->setMouseSource(mouseSource_);
    return layer;
}

std::shared_ptr<ISurface> CGdiRenderer::createSurface() {
    return std::make_shared<CSurface>();
}

std::string CGdiRenderer::compileShader(const std::string&, const std::string&) {
    // An empty text reports success to the caller.
    return {};
}

void CGdiRenderer::setMouseSource(std::shared_ptr<IMouseSource> source) {
    mouseSource_ = std::move(source);
}

}  // namespace velmira
