#include "render/surface.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace velmira {

int surfaceBytesPerPixel(int format) {
    switch (format) {
        case kSurfaceFormatMask:
            return 1;
        case kSurfaceFormatOpaque:
        case kSurfaceFormatAlpha:
            return 4;
        default:
            return 0;
    }
}

bool CSurface::create(int width, int height, int format, bool renderTarget) {
    pixels_.reset();
    size_ = 0;
    const int bpp = surfaceBytesPerPixel(format);
    // Sizes must fit the 32-bit pitch and byte size that callers compute with.
    if (bpp == 0 || width < 0 || height < 0 ||
        (width > 0 && height > 0 &&
         static_cast<long long>(width) * height * bpp > static_cast<long long>(INT_MAX))) {
        width_ = 0;
        height_ = 0;
        renderTarget_ = false;
        return true;
    }
    width_ = width;
    height_ = height;
    format_ = format;
    renderTarget_ = renderTarget;
    const std::size_t size = static_cast<std::size_t>(width) * height * bpp;
    if (size != 0) {
        pixels_.reset(new (std::nothrow) std::uint8_t[size]);
        if (!pixels_) {
            width_ = 0;
            height_ = 0;
            renderTarget_ = false;
            return true;
        }
        size_ = size;
    }
    // An opaque surface's alpha byte is unused, but pixels are often passed on as 32-bit
    // colour with alpha (screenshots, copies into group images): keep it at 255 from the start.
    clear();
    return false;
}

int CSurface::bytesPerPixel() const {
    return format_ == kSurfaceFormatMask ? 1 : 4;
}

int CSurface::pitch() const {
    return bytesPerPixel() * width_;
}

int CSurface::byteSize() const {
    return pitch() * height_;
}

std::uint8_t* CSurface::row(int y) {
    if (!hasPixels() || y < 0 || y >= height_) return nullptr;
    return pixels_.get() + static_cast<std::size_t>(y) * pitch();
}

const std::uint8_t* CSurface::row(int y) const {
    if (!hasPixels() || y < 0 || y >= height_) return nullptr;
    return pixels_.get() + static_cast<std::size_t>(y) * pitch();
}

std::int32_t CSurface::pixel(int x, int y) const {
    if (!hasPixels() || x < 0 || x >= width_ || y < 0 || y >= height_) return -1;
    const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * bytesPerPixel();
    if (format_ == kSurfaceFormatMask) return p[0];
    const std::uint32_t v =
        p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(v);
}

namespace {
constexpr std::size_t kFillBlock = 64 * 1024;
}  // namespace

void CSurface::fill(std::uint32_t value) {
    if (!hasPixels()) return;
    if (format_ == kSurfaceFormatMask) {
        std::memset(pixels_.get(), static_cast<int>(value & 0xFF), size_);
        return;
    }
    if (format_ == kSurfaceFormatOpaque) value |= 0xFF000000u;
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    // One pixel, then copies of what is already filled, doubling up to a block that stays in
    // the cache, then that block over and over: about the speed of memset.
    const std::size_t used = size_ - size_ % 4;
    if (used == 0) return;
    std::memcpy(pixels_.get(), bytes, 4);
    std::size_t filled = 4;
    while (filled < used) {
        const std::size_t n = std::min({filled, used - filled, kFillBlock});
        std::memcpy(pixels_.get() + filled, pixels_.get(), n);
        filled += n;
    }
}

void CSurface::clear() {
    if (format_ == kSurfaceFormatOpaque) {
        fill(0xFF000000u);
        return;
    }
    if (hasPixels()) std::memset(pixels_.get(), 0, size_);
}

}  // namespace velmira
