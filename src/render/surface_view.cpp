/*
 * Maps a view's coordinates onto its source by adding the rectangle's corner, and forwards row
 * access, pixel reads and locking to the source. reset checks the rectangle once, and every other
 * method relies on width_ and height_, which are zero for an empty view, so its range checks stop
 * before the source is touched.
 */
#include "render/surface_view.h"

namespace velmira {

void CSurfaceView::reset(std::shared_ptr<ISurface> source, int left, int top, int width,
                         int height) {
    source_ = std::move(source);
    // Cleared first, so any rejected rectangle leaves an empty view that still holds the source.
    left_ = top_ = width_ = height_ = 0;
    if (!source_ || left < 0 || top < 0 || width <= 0 || height <= 0) return;
    // Compared by subtraction: with a source 100 wide, left 90 and width 20 fail because 20 > 10.
    if (width > source_->width() - left || height > source_->height() - top) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

bool CSurfaceView::create(int, int, int, bool) {
    // Returns true to signal failure, as CSurface::create does.
    return true;
}

int CSurfaceView::format() const {
    return source_ ? source_->format() : kSurfaceFormatAlpha;
}

int CSurfaceView::bytesPerPixel() const {
    return source_ ? source_->bytesPerPixel() : 4;
}

int CSurfaceView::pitch() const {
    // Zero for an empty view, which also makes byteSize zero.
    return source_ && width_ > 0 ? source_->pitch() : 0;
}

void CSurfaceView::lock() {
    if (source_) source_->lock();
}

std::uint8_t* CSurfaceView::row(int y) {
    if (y < 0 || y >= height_) return nullptr;
    std::uint8_t* p = source_->row(top_ + y);
    return p != nullptr ? p + static_cast<std::ptrdiff_t>(left_) * source_->bytesPerPixel()
                        : nullptr;
}

std::uint8_t* CSurfaceView::rows(int top, int bottom) {
    if (top < 0 || top >= bottom || bottom > height_) return nullptr;
    std::uint8_t* p = source_->rows(top_ + top, top_ + bottom);
    return p != nullptr ? p + static_cast<std::ptrdiff_t>(left_) * source_->bytesPerPixel()
                        : nullptr;
}

std::int32_t CSurfaceView::pixel(int x, int y) const {
    if (x < 0 || x >= width_ || y < 0 || y >= height_) return -1;
    return source_->pixel(left_ + x, top_ + y);
}

void CSurfaceView::fill(std::uint32_t value) {
    const int bpp = bytesPerPixel();
    if (bpp == 4 && format() == kSurfaceFormatOpaque) value |= 0xFF000000u;
    // Written pixel by pixel, one row at a time, because the view's rows are not contiguous in the
    // source.
    for (int y = 0; y < height_; ++y) {
        std::uint8_t* p = row(y);
        // Stops when the source has no pixels.
        if (p == nullptr) return;
        for (int x = 0; x < width_; ++x, p += bpp) {
            if (bpp == 1) {
                *p = static_cast<std::uint8_t>(value);
                continue;
            }
            for (int i = 0; i < 4; ++i)
                p[i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
}

void CSurfaceView::clear() {
    fill(format() == kSurfaceFormatOpaque ? 0xFF000000u : 0u);
}

}  // namespace velmira
