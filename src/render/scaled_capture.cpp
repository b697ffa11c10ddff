#include "render/scaled_capture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "render/graphics_renderer.h"

namespace velmira {

namespace {

// The picture's rows from `top`, each advanced to column `left`; empty when any is
// unreachable.
std::vector<const std::uint8_t*> sourceRows(ISurface& surface, int left, int top, int height) {
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(height));
    surface.lock();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = surface.row(top + y);
        if (!row) return {};
        rows[static_cast<std::size_t>(y)] = row + static_cast<std::ptrdiff_t>(left) * 4;
    }
    return rows;
}

// One byte from its four neighbours, weighted by the top 8 bits of the fractions (fx to the
// right, fy downward). The weights of each pair add up to 256, so equal neighbours give their
// own value back.
std::uint8_t blend(int v00, int v10, int v01, int v11, int fx, int fy) {
    const int upper = v00 * (256 - fx) + v10 * fx;
    const int lower = v01 * (256 - fx) + v11 * fx;
    return static_cast<std::uint8_t>((upper * (256 - fy) + lower * fy) >> 16);
}

// One source position per target column or row: the pixel index, its clamped neighbour and
// the top 8 bits of the fraction.
struct CSample {
    int index;
    int next;
    int fraction;
};

std::vector<CSample> samples(int sourceSize, int targetSize) {
    std::vector<CSample> out(static_cast<std::size_t>(targetSize));
    const std::uint64_t step =
        static_cast<std::uint64_t>(sourceSize) * 65535u / static_cast<std::uint64_t>(targetSize);
    for (int i = 0; i < targetSize; ++i) {
        // i * step < sourceSize * 65536, so the index stays inside the source.
        const std::uint64_t position = static_cast<std::uint64_t>(i) * step;
        const int index = static_cast<int>(position >> 16);
        out[static_cast<std::size_t>(i)] = {index, std::min(index + 1, sourceSize - 1),
                                            static_cast<int>((position >> 8) & 0xFF)};
    }
    return out;
}

// Fills all of `out` from the rectangle (left, top, width, height) of `source`; true on
// failure.
bool bilinearPass(ISurface& source, int left, int top, int width, int height, ISurface& out) {
    const std::vector<const std::uint8_t*> rows = sourceRows(source, left, top, height);
    if (rows.empty()) return true;
    const std::vector<CSample> xs = samples(width, out.width());
    const std::vector<CSample> ys = samples(height, out.height());
    const bool opaque = out.format() == kSurfaceFormatOpaque;
    out.lock();
    for (int ty = 0; ty < out.height(); ++ty) {
        const CSample& sy = ys[static_cast<std::size_t>(ty)];
        const std::uint8_t* upper = rows[static_cast<std::size_t>(sy.index)];
        const std::uint8_t* lower = rows[static_cast<std::size_t>(sy.next)];
        std::uint8_t* o = out.row(ty);
        if (!o) return true;
        for (const CSample& sx : xs) {
            const std::uint8_t* p00 = upper + sx.index * 4;
            const std::uint8_t* p10 = upper + sx.next * 4;
            const std::uint8_t* p01 = lower + sx.index * 4;
            const std::uint8_t* p11 = lower + sx.next * 4;
            for (int c = 0; c < 4; ++c)
                o[c] = blend(p00[c], p10[c], p01[c], p11[c], sx.fraction, sy.fraction);
            if (opaque) o[3] = 255;
            o += 4;
        }
    }
    return false;
}

// The first pixel of the stage along one side of the picture and the end past its last, from
// the stage's offset: clamped into the picture, at least one pixel.
void stageSpan(float offset, int size, int& from, int& to) {
    const double edge = std::isfinite(offset) ? std::floor(static_cast<double>(offset) + 0.5) : 0.0;
    from = static_cast<int>(std::clamp(edge, 0.0, static_cast<double>(size - 1)));
    to = static_cast<int>(std::clamp(static_cast<double>(size) - edge,
                                     static_cast<double>(from + 1), static_cast<double>(size)));
}

}  // namespace

std::shared_ptr<ISurface> scaledCapture(ISurface& picture, float offsetX, float offsetY, int width,
                                        int height) {
    if (width <= 0 || height <= 0 || picture.width() <= 0 || picture.height() <= 0 ||
        picture.bytesPerPixel() != 4)
        return nullptr;
    int left, right, top, bottom;
    stageSpan(offsetX, picture.width(), left, right);
    stageSpan(offsetY, picture.height(), top, bottom);
    int w = right - left, h = bottom - top;

    // Halving passes keep every source pixel in play until the last pass.
    std::shared_ptr<ISurface> source;  // the latest halved image; the picture before the first
    while (2LL * width < w || 2LL * height < h) {
        auto half = std::make_shared<CSurface>();
        const int format = source ? source->format() : picture.format();
        if (half->create((w + 1) / 2, (h + 1) / 2, format, false) ||
            bilinearPass(source ? *source : picture, left, top, w, h, *half))
            return nullptr;
        source = std::move(half);
        left = top = 0;
        w = source->width();
        h = source->height();
    }
    auto out = std::make_shared<CSurface>();
    if (out->create(width, height, kSurfaceFormatOpaque, false) ||
        bilinearPass(source ? *source : picture, left, top, w, h, *out))
        return nullptr;
    return out;
}

void CScreenshot::take(IGraphicsRenderer& renderer, float offsetX, float offsetY) {
    if (!picture_) picture_ = renderer.createSurface();
    if (!picture_) return;
    renderer.capture(*picture_);
    offsetX_ = offsetX;
    offsetY_ = offsetY;
}

std::shared_ptr<ISurface> CScreenshot::scaled(int width, int height) const {
    if (!picture_) return nullptr;
    return scaledCapture(*picture_, offsetX_, offsetY_, width, height);
}

}  // namespace velmira
