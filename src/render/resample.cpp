#include "render/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "render/bilinear_filter.h"
#include "render/blend_scalar.h"

namespace velmira {

namespace {

// Fixed-point values are kept in 64 bits and clamped so that a degenerate matrix cannot
// overflow the stepping: positions within +-2^40 (2^24 pixels) and steps within +-2^30, so
// position + step * (2^29 pixels) stays below 2^60.
constexpr double kPositionLimit = 1099511627776.0;  // 2^40
constexpr double kStepLimit = 1073741824.0;         // 2^30

std::int64_t toFixed(double v, double limit) {
    if (!(v == v)) return static_cast<std::int64_t>(limit);  // NaN: far outside
    return static_cast<std::int64_t>(std::llround(std::clamp(v * 65536.0, -limit, limit)));
}

// Row pointers of the rows [from, to) of a surface; only those are ever read, so a small tile
// of a large page (a glyph of the glyph atlas) does not pay for every row of the page.
struct CRows {
    std::vector<const std::uint8_t*> rows;
    bool load(ISurface& s, int from, int to) {
        s.lock();
        rows.resize(static_cast<std::size_t>(s.height()));
        for (int y = from; y < to; ++y) {
            rows[static_cast<std::size_t>(y)] = s.row(y);
            if (rows[static_cast<std::size_t>(y)] == nullptr) return false;
        }
        return true;
    }
};

}  // namespace

namespace {

// Where the job's target pixels map in the source: the first pixel's position and the steps
// per column and row, in 16.16 fixed point, and whether every pixel lands on a visible one.
struct CMapping {
    int vx0 = 0, vy0 = 0, vx1 = 0, vy1 = 0;           // the visible part, clamped to the source
    std::int64_t loX = 0, hiX = 0, loY = 0, hiY = 0;  // the same in fixed point
    std::int64_t baseX = 0, baseY = 0, colX = 0, colY = 0, rowX = 0, rowY = 0;
    bool allInside = true;
    bool pureTranslation = false;

    bool inside(std::int64_t px, std::int64_t py) const {
        return px >= loX && px < hiX && py >= loY && py < hiY;
    }
};

CMapping mapJob(const CResampleJob& job, const ISurface& src) {
    CMapping map;
    map.vx0 = std::max(job.visibleLeft, 0);
    map.vy0 = std::max(job.visibleTop, 0);
    map.vx1 = std::min(job.visibleRight, src.width());
    map.vy1 = std::min(job.visibleBottom, src.height());
    map.loX = static_cast<std::int64_t>(map.vx0) << 16;
    map.hiX = static_cast<std::int64_t>(map.vx1) << 16;
    map.loY = static_cast<std::int64_t>(map.vy0) << 16;
    map.hiY = static_cast<std::int64_t>(map.vy1) << 16;
    const CMatrix2D& m = job.inverse;
    const double cx = static_cast<double>(job.left) + 0.5;
    const double cy = static_cast<double>(job.top) + 0.5;
    map.baseX = toFixed(m.a * cx + m.b * cy + m.tx, kPositionLimit);
    map.baseY = toFixed(m.c * cx + m.d * cy + m.ty, kPositionLimit);
    map.colX = toFixed(m.a, kStepLimit);
    map.colY = toFixed(m.c, kStepLimit);
    map.rowX = toFixed(m.b, kStepLimit);
    map.rowY = toFixed(m.d, kStepLimit);
    // Each test is linear in the pixel indices, so when the four corner pixels map inside,
    // every pixel between them does too.
    const std::int64_t lastI = job.width - 1, lastJ = job.height - 1;
    for (const std::int64_t i : {std::int64_t{0}, lastI}) {
        for (const std::int64_t j : {std::int64_t{0}, lastJ}) {
            if (!map.inside(map.baseX + i * map.colX + j * map.rowX,
                            map.baseY + i * map.colY + j * map.rowY))
                map.allInside = false;
        }
    }
    map.pureTranslation = m.a == 1.0f && m.b == 0.0f && m.c == 0.0f && m.d == 1.0f;
    return map;
}

// Whether the source is one resampleSurface takes, and the target rectangle is not empty.
bool usableJob(const CResampleJob& job) {
    if (job.source == nullptr || job.width <= 0 || job.height <= 0) return false;
    const int sf = job.source->format();
    if (sf != kSurfaceFormatOpaque && sf != kSurfaceFormatAlpha) return false;
    return job.source->width() > 0 && job.source->height() > 0;
}

}  // namespace

bool resampleCopyOrigin(const CResampleJob& job, int& x, int& y) {
    if (!usableJob(job) || job.mask != nullptr) return false;
    if (job.source->format() != kSurfaceFormatAlpha) return false;
    const CMapping map = mapJob(job, *job.source);
    if (!map.pureTranslation || !map.allInside) return false;
    x = static_cast<int>(map.baseX >> 16);
    y = static_cast<int>(map.baseY >> 16);
    return true;
}

bool resampleSurface(const CResampleJob& job, ISurface& out) {
    if (!usableJob(job)) return true;
    ISurface& src = *job.source;
    const int sf = src.format();
    const CMapping map = mapJob(job, src);
    const int vx0 = map.vx0, vy0 = map.vy0, vx1 = map.vx1, vy1 = map.vy1;
    CRows srcRows;
    if (!srcRows.load(src, vy0, std::max(vy0, vy1))) return true;

    ISurface* mask = job.mask;
    CRows maskRows;
    if (mask != nullptr &&
        (mask->width() != src.width() || mask->height() != src.height() ||
         (mask->format() != kSurfaceFormatMask && mask->format() != kSurfaceFormatAlpha) ||
         !maskRows.load(*mask, vy0, std::max(vy0, vy1))))
        mask = nullptr;
    const int maskStride = mask != nullptr ? mask->bytesPerPixel() : 0;
    const int maskOffset = maskStride == 4 ? 3 : 0;  // alpha byte of a 32-bit mask

    const std::int64_t baseX = map.baseX, baseY = map.baseY;
    const std::int64_t colX = map.colX, colY = map.colY, rowX = map.rowX, rowY = map.rowY;
    const auto inside = [&map](std::int64_t px, std::int64_t py) { return map.inside(px, py); };
    const bool allInside = map.allInside;

    const bool opaqueSource = sf == kSurfaceFormatOpaque;
    const int outFormat = (!opaqueSource || mask != nullptr || !allInside) ? kSurfaceFormatAlpha
                                                                           : kSurfaceFormatOpaque;
    if (out.create(job.width, job.height, outFormat, false)) return true;
    out.lock();

    const bool pureTranslation = map.pureTranslation;
    const bool bilinear = job.filter && !pureTranslation;

    // A moved, unmasked image with alpha whose target lies wholly on visible pixels is a copy
    // of whole source rows (the common case of glyph tiles cut from an atlas page).
    if (pureTranslation && allInside && mask == nullptr && !opaqueSource) {
        const int sx = static_cast<int>(baseX >> 16);
        const int sy = static_cast<int>(baseY >> 16);
        const std::size_t bytes = static_cast<std::size_t>(job.width) * 4;
        for (int j = 0; j < job.height; ++j) {
            std::uint8_t* o = out.row(j);
            if (o == nullptr) return true;
            std::memcpy(o, srcRows.rows[static_cast<std::size_t>(sy + j)] + sx * 4, bytes);
        }
        return false;
    }

    auto px4 = [&](int x, int y) {
        const std::uint8_t* p = srcRows.rows[static_cast<std::size_t>(y)] + x * 4;
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    };
    auto maskAt = [&](int x, int y) {
        return maskRows.rows[static_cast<std::size_t>(y)][x * maskStride + maskOffset];
    };

    for (int j = 0; j < job.height; ++j) {
        std::uint8_t* o = out.row(j);
        if (o == nullptr) return true;
        std::int64_t px = baseX + j * rowX;
        std::int64_t py = baseY + j * rowY;
        for (int i = 0; i < job.width; ++i, px += colX, py += colY, o += 4) {
            if (!inside(px, py)) {
                const std::uint32_t v = job.outside;
                o[0] = static_cast<std::uint8_t>(v);
                o[1] = static_cast<std::uint8_t>(v >> 8);
                o[2] = static_cast<std::uint8_t>(v >> 16);
                o[3] = static_cast<std::uint8_t>(v >> 24);
                continue;
            }
            std::uint32_t pixel = 0;
            std::uint8_t maskValue = 255;
            bool done = false;
            if (bilinear) {
                // The four pixels around the position, whose centres lie half a pixel in.
                const std::int64_t qx = px - 32768, qy = py - 32768;
                const int ix = static_cast<int>(qx >> 16), iy = static_cast<int>(qy >> 16);
                if (ix >= vx0 && ix + 1 < vx1 && iy >= vy0 && iy + 1 < vy1) {
                    const CBilinearWeights w = bilinearWeights(static_cast<int>((qx >> 8) & 0xFF),
                                                               static_cast<int>((qy >> 8) & 0xFF));
                    pixel = bilinearPixel(px4(ix, iy), px4(ix + 1, iy), px4(ix, iy + 1),
                                          px4(ix + 1, iy + 1), w);
                    if (mask != nullptr) {
                        maskValue = bilinearChannel(maskAt(ix, iy), maskAt(ix + 1, iy),
                                                    maskAt(ix, iy + 1), maskAt(ix + 1, iy + 1), w);
                    }
                    done = true;
                }
            }
            if (!done) {
                const int nx = static_cast<int>(px >> 16), ny = static_cast<int>(py >> 16);
                pixel = px4(nx, ny);
                if (mask != nullptr) maskValue = maskAt(nx, ny);
            }
            std::uint8_t alpha = opaqueSource ? 255 : static_cast<std::uint8_t>(pixel >> 24);
            if (mask != nullptr) alpha = maskedAlpha(alpha, maskValue);
            o[0] = static_cast<std::uint8_t>(pixel);
            o[1] = static_cast<std::uint8_t>(pixel >> 8);
            o[2] = static_cast<std::uint8_t>(pixel >> 16);
            o[3] = alpha;
        }
    }
    return false;
}

}  // namespace velmira
