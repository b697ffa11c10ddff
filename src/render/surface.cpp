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

std::uint8_t* ISurface::rows(int top, int bottom) {
    if (top >= bottom) return nullptr;
    std::uint8_t* first = row(top);
    return first != nullptr && row(bottom - 1) != nullptr ? first : nullptr;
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
    // Every pixel, whatever a derived surface's clear() leaves alone.
    CSurface::clear();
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

std::uint8_t* CSurface::rows(int top, int bottom) {
    if (!hasPixels() || top < 0 || top >= bottom || bottom > height_) return nullptr;
    return pixels_.get() + static_cast<std::size_t>(top) * pitch();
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
    fillRows(0, height_, value);
}

void CSurface::fillRows(int top, int bottom, std::uint32_t value) {
    top = std::max(top, 0);
    bottom = std::min(bottom, height_);
    if (!hasPixels() || top >= bottom) return;
    std::uint8_t* const first = pixels_.get() + static_cast<std::size_t>(top) * pitch();
    const std::size_t size = static_cast<std::size_t>(bottom - top) * pitch();
    if (format_ == kSurfaceFormatMask) {
        std::memset(first, static_cast<int>(value & 0xFF), size);
        return;
    }
    if (format_ == kSurfaceFormatOpaque) value |= 0xFF000000u;
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    // One pixel, then copies of what is already filled, doubling up to a block that stays in
    // the cache, then that block over and over: about the speed of memset.
    std::memcpy(first, bytes, 4);
    std::size_t filled = 4;
    while (filled < size) {
        const std::size_t n = std::min({filled, size - filled, kFillBlock});
        std::memcpy(first + filled, first, n);
        filled += n;
    }
}

void CSurface::clear() {
    if (format_ == kSurfaceFormatOpaque) {
        CSurface::fill(0xFF000000u);
        return;
    }
    if (hasPixels()) std::memset(pixels_.get(), 0, size_);
}

}  // namespace velmira
