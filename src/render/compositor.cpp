#include "render/compositor.h"

#include <algorithm>
#include <cstring>

#include "render/blend_dispatch.h"

namespace velmira {

namespace {

// The part of the source that lands on the target: target x0..x1, y0..y1 (exclusive ends).
struct CClip {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

CClip clipTo(const ISurface& target, int left, int top, const ISurface& source) {
    // 64-bit ends: a layer far off screen must not wrap into view.
    const long long right = static_cast<long long>(left) + source.width();
    const long long bottom = static_cast<long long>(top) + source.height();
    CClip c;
    c.x0 = std::max(left, 0);
    c.y0 = std::max(top, 0);
    c.x1 = static_cast<int>(std::min<long long>(right, target.width()));
    c.y1 = static_cast<int>(std::min<long long>(bottom, target.height()));
    return c;
}

// The normal blend of an opaque source at full layer alpha onto an opaque target: the colour
// bytes are copied and the target's alpha byte is kept (opaque targets never change theirs).
// Written over 32-bit words so the compiler turns it into vector code.
void copyColourKeepAlpha(std::uint8_t* target, const std::uint8_t* source, int count) {
    for (int i = 0; i < count; ++i) {
        std::uint32_t t, s;
        std::memcpy(&t, target + static_cast<std::size_t>(i) * 4, 4);
        std::memcpy(&s, source + static_cast<std::size_t>(i) * 4, 4);
        t = (t & 0xFF000000u) | (s & 0x00FFFFFFu);
        std::memcpy(target + static_cast<std::size_t>(i) * 4, &t, 4);
    }
}

// An opaque source at layer alpha A blends exactly like a source whose every pixel has alpha A
// at full layer alpha (d + (A (s - d) >> 8) either way), so the row is restated that way, a
// cached chunk at a time, and handed to the vector path.
void blendOpaqueFaded(std::uint8_t* target, const std::uint8_t* source, int count, int alpha) {
    constexpr int kChunk = 256;
    std::uint8_t scratch[kChunk * 4];
    const std::uint32_t a = static_cast<std::uint32_t>(std::max(alpha, 0)) << 24;
    for (int done = 0; done < count; done += kChunk) {
        const int n = std::min(kChunk, count - done);
        const std::uint8_t* from = source + static_cast<std::size_t>(done) * 4;
        for (int i = 0; i < n; ++i) {
            std::uint32_t p;
            std::memcpy(&p, from + static_cast<std::size_t>(i) * 4, 4);
            p = (p & 0x00FFFFFFu) | a;
            std::memcpy(scratch + static_cast<std::size_t>(i) * 4, &p, 4);
        }
        blendNormalAlphaOntoOpaque(target + static_cast<std::size_t>(done) * 4, scratch, n, 255);
    }
}

}  // namespace

void blendSurface(ISurface& target, int left, int top, ISurface& source, CBlendSettings settings) {
    settings.sourceFormat = source.format();
    settings.targetFormat = target.format();
    if (settings.sourceFormat == kSurfaceFormatMask || settings.targetFormat == kSurfaceFormatMask)
        return;
    const CClip clip = clipTo(target, left, top, source);
    if (clip.empty()) return;
    target.lock();
    source.lock();
    const bool vector = settings.mode == kBlendNormal && settings.targetFormat == 1 &&
                        (settings.sourceFormat == 2 || settings.masked);
    const bool opaqueNormal = settings.mode == kBlendNormal && settings.targetFormat == 1 &&
                              settings.sourceFormat == 1 && !settings.masked;
    const bool copy = opaqueNormal && settings.alpha >= 255;
    const bool fade = opaqueNormal && settings.alpha < 255;
    const int count = clip.x1 - clip.x0;
    for (int y = clip.y0; y < clip.y1; ++y) {
        std::uint8_t* t = target.row(y);
        const std::uint8_t* s = source.row(y - top);
        if (t == nullptr || s == nullptr) return;
        t += static_cast<std::size_t>(clip.x0) * 4;
        s += static_cast<std::size_t>(clip.x0 - left) * 4;
        if (copy) {
            copyColourKeepAlpha(t, s, count);
        } else if (fade) {
            blendOpaqueFaded(t, s, count, settings.alpha);
        } else if (vector) {
            blendNormalAlphaOntoOpaque(t, s, count, settings.alpha);
        } else {
            blendRowScalar(t, s, count, settings);
        }
    }
}

void copySurface(ISurface& target, int left, int top, ISurface& source) {
    const int bpp = target.bytesPerPixel();
    if (bpp != source.bytesPerPixel()) return;
    target.lock();
    source.lock();
    if (target.row(0) == nullptr || source.row(0) == nullptr) return;
    const CClip clip = clipTo(target, left, top, source);
    if (clip.x0 != 0 || clip.y0 != 0 || clip.x1 != target.width() || clip.y1 != target.height())
        target.clear();
    if (clip.empty()) return;
    const std::size_t bytes = static_cast<std::size_t>(clip.x1 - clip.x0) * bpp;
    for (int y = clip.y0; y < clip.y1; ++y) {
        std::memcpy(target.row(y) + static_cast<std::size_t>(clip.x0) * bpp,
                    source.row(y - top) + static_cast<std::size_t>(clip.x0 - left) * bpp, bytes);
    }
}

}  // namespace velmira
