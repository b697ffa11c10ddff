#include "render/surface.h"

#include <algorithm>
#include <climits>
#include <cstring>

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
    pixels_.clear();
    pixels_.shrink_to_fit();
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
    pixels_.assign(static_cast<std::size_t>(width) * height * bpp, 0);
    // An opaque surface's alpha byte is unused, but pixels are often passed on as 32-bit
    // colour with alpha (screenshots, copies into group images): keep it at 255 from the start.
    if (format == kSurfaceFormatOpaque) clear();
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
    if (pixels_.empty() || y < 0 || y >= height_) return nullptr;
    return pixels_.data() + static_cast<std::size_t>(y) * pitch();
}

const std::uint8_t* CSurface::row(int y) const {
    if (pixels_.empty() || y < 0 || y >= height_) return nullptr;
    return pixels_.data() + static_cast<std::size_t>(y) * pitch();
}

std::int32_t CSurface::pixel(int x, int y) const {
    if (pixels_.empty() || x < 0 || x >= width_ || y < 0 || y >= height_) return -1;
    const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * bytesPerPixel();
    if (format_ == kSurfaceFormatMask) return p[0];
    const std::uint32_t v =
        p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(v);
}

void CSurface::fill(std::uint32_t value) {
    if (pixels_.empty()) return;
    if (format_ == kSurfaceFormatMask) {
        std::memset(pixels_.data(), static_cast<int>(value & 0xFF), pixels_.size());
        return;
    }
    if (format_ == kSurfaceFormatOpaque) value |= 0xFF000000u;
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    for (std::size_t i = 0; i + 4 <= pixels_.size(); i += 4)
        std::memcpy(&pixels_[i], bytes, 4);
}

void CSurface::clear() {
    if (format_ == kSurfaceFormatOpaque) {
        fill(0xFF000000u);
        return;
    }
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
}

}  // namespace velmira
