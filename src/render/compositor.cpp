#include "render/compositor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/blend_dispatch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    const BlendRunFunction blendRun = blendNormalAlphaOntoOpaqueFunction();
    // The covered rows of both, asked for once and stepped through by their pitches.
    std::uint8_t* t = target.rows(clip.y0, clip.y1);
    const std::uint8_t* s = source.rows(clip.y0 - top, clip.y1 - top);
    if (t == nullptr || s == nullptr) return;
    const std::ptrdiff_t targetPitch = target.pitch(), sourcePitch = source.pitch();
    t += static_cast<std::size_t>(clip.x0) * 4;
    s += static_cast<std::size_t>(clip.x0 - left) * 4;
    for (int y = clip.y0;;) {
        if (copy) {
            copyColourKeepAlpha(t, s, count);
        } else if (fade) {
            blendOpaqueFaded(t, s, count, settings.alpha);
        } else if (vector) {
            blendRun(t, s, count, settings.alpha);
        } else {
            blendRowScalar(t, s, count, settings);
        }
        // Stepped only while a row follows: no pointer past the pixels is ever formed.
        if (++y == clip.y1) break;
        t += targetPitch;
        s += sourcePitch;
    }
}

void CMaskBlocks::build(ISurface& mask) {
    clear();
    if (mask.format() != kSurfaceFormatMask || mask.width() <= 0 || mask.height() <= 0) return;
    mask.lock();
    const int width = mask.width(), height = mask.height();
    const int blocks = (width + kWidth - 1) / kWidth;
    least_.resize(static_cast<std::size_t>(blocks) * static_cast<std::size_t>(height));
    greatest_.resize(least_.size());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = mask.row(y);
        if (row == nullptr) {
            clear();
            return;
        }
        for (int b = 0; b < blocks; ++b) {
            const std::uint8_t* from = row + static_cast<std::ptrdiff_t>(b) * kWidth;
            const std::uint8_t* to = row + std::min(width, (b + 1) * kWidth);
            const auto [least, greatest] = std::minmax_element(from, to);
            least_[static_cast<std::size_t>(y) * blocks + b] = *least;
            greatest_[static_cast<std::size_t>(y) * blocks + b] = *greatest;
        }
    }
    source_ = &mask;
    width_ = width;
    height_ = height;
    blocksPerRow_ = blocks;
}

void ruleRamp(int vague, int step, std::uint8_t (&ramp)[256]) {
    const long long lo = static_cast<long long>(step) - vague;
    const long long hi = static_cast<long long>(step) + vague;
    const float k = vague > 0 ? 256.0f / (2.0f * static_cast<float>(vague)) : 0.0f;
    for (int m = 0; m < 256; ++m) {
        if (m <= lo) {
            ramp[m] = 255;
        } else if (m < hi) {
            const float v = std::floor(static_cast<float>(hi - m) * k);
            ramp[m] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
        } else {
            ramp[m] = 0;
        }
    }
}

namespace {

// Opaque source pixels with their alpha bytes replaced by the ramp's value of their rule byte.
//
// The vector part computes the ramp as ruleRamp does, in the same single-precision steps:
// floor((hi - m) k) for the values between the ends (truncation, as they are positive), and
// saturation to 0..255 for the rest: at or below lo the product is at least 2 vague k, which
// is 256 less a rounding, so 255; at or above hi it is not positive, so 0. Without a soft edge
// (vague 0) the ramp is a comparison with the step.
void rampOpaqueRun(std::uint32_t* out, const std::uint8_t* source, const std::uint8_t* rule,
                   const int count, int vague, int step, const std::uint8_t (&ramp)[256]) {
    int n = count;
    int i = 0;
#if defined(__SSE2__)
    // Within these bounds every step of the arithmetic is exact in 32-bit lanes and floats.
    constexpr int kBound = 1 << 20;
    if (vague > kBound || step < -kBound || step > kBound) n = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i hi = _mm_set1_epi32(step + vague);
    const __m128 k = _mm_set1_ps(vague > 0 ? 256.0f / (2.0f * static_cast<float>(vague)) : 0.0f);
    const __m128i edge = _mm_set1_epi8(static_cast<char>(std::clamp(step, 0, 255)));
    for (; i + 16 <= n; i += 16) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rule + i));
        __m128i a;
        if (vague > 0) {
            const __m128i m16[2] = {_mm_unpacklo_epi8(m, zero), _mm_unpackhi_epi8(m, zero)};
            __m128i v32[4];
            for (int h = 0; h < 2; ++h) {
                const __m128i m32[2] = {_mm_unpacklo_epi16(m16[h], zero),
                                        _mm_unpackhi_epi16(m16[h], zero)};
                for (int q = 0; q < 2; ++q) {
                    const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(hi, m32[q])), k);
                    v32[2 * h + q] = _mm_cvttps_epi32(f);
                }
            }
            a = _mm_packus_epi16(_mm_packs_epi32(v32[0], v32[1]), _mm_packs_epi32(v32[2], v32[3]));
        } else if (step < 0) {
            a = zero;
        } else if (step > 255) {
            a = _mm_cmpeq_epi8(zero, zero);
        } else {
            a = _mm_cmpeq_epi8(_mm_max_epu8(m, edge), edge);  // m <= step
        }
        const __m128i a16[2] = {_mm_unpacklo_epi8(zero, a), _mm_unpackhi_epi8(zero, a)};
        for (int h = 0; h < 2; ++h) {
            const __m128i a32[2] = {_mm_unpacklo_epi16(zero, a16[h]),
                                    _mm_unpackhi_epi16(zero, a16[h])};
            for (int q = 0; q < 2; ++q) {
                const int at = i + 8 * h + 4 * q;
                const __m128i p = _mm_loadu_si128(
                    reinterpret_cast<const __m128i*>(source + static_cast<std::size_t>(at) * 4));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                                 _mm_or_si128(_mm_and_si128(p, colour), a32[q]));
            }
        }
    }
#else
    (void)vague;
    (void)step;
    (void)n;
#endif
    for (; i < count; ++i) {
        std::uint32_t p;
        std::memcpy(&p, source + static_cast<std::size_t>(i) * 4, 4);
        out[i] = (p & 0x00FFFFFFu) | (static_cast<std::uint32_t>(ramp[rule[i]]) << 24);
    }
}

}  // namespace

void blendSurfaceThroughRuleRamp(ISurface& target, int left, int top, ISurface& source,
                                 ISurface& rule, int vague, int step, const CMaskBlocks* blocks,
                                 CBlendSettings settings) {
    settings.sourceFormat = kSurfaceFormatAlpha;
    settings.masked = true;
    settings.targetFormat = target.format();
    const int format = source.format();
    if (vague < 0 || settings.targetFormat == kSurfaceFormatMask ||
        (format != kSurfaceFormatOpaque && format != kSurfaceFormatAlpha) ||
        rule.format() != kSurfaceFormatMask || rule.width() != source.width() ||
        rule.height() != source.height())
        return;
    const CClip clip = clipTo(target, left, top, source);
    if (clip.empty()) return;
    target.lock();
    source.lock();
    rule.lock();
    std::uint8_t ramp[256];
    ruleRamp(vague, step, ramp);
    ISurface& mask = rule;
    const bool vector =
        settings.mode == kBlendNormal && settings.targetFormat == kSurfaceFormatOpaque;
    if (blocks && (!vector || !blocks->describes(mask))) blocks = nullptr;
    const bool opaque = format == kSurfaceFormatOpaque;
    const auto blendRow = [&](std::uint8_t* t, const std::uint8_t* s, int n) {
        if (vector) {
            blendNormalAlphaOntoOpaque(t, s, n, settings.alpha);
        } else {
            blendRowScalar(t, s, n, settings);
        }
    };

    constexpr int kBlock = CMaskBlocks::kWidth;
    // Neighbouring pieces of one kind are blended together, as one run.
    constexpr int kScratch = 8 * kBlock;
    alignas(16) std::uint32_t scratch[kScratch];
    auto* scratchBytes = reinterpret_cast<std::uint8_t*>(scratch);
    enum Kind : int { kNone, kSkip, kWhole, kMixed };
    for (int y = clip.y0; y < clip.y1; ++y) {
        const int sy = y - top;
        std::uint8_t* t = target.row(y);
        const std::uint8_t* s = source.row(sy);
        const std::uint8_t* m = mask.row(sy);
        if (t == nullptr || s == nullptr || m == nullptr) return;
        Kind run = kNone;
        int runStart = 0;
        const auto flush = [&](int end) {
            std::uint8_t* tp = t + static_cast<std::size_t>(runStart + left) * 4;
            if (run == kWhole) {
                // maskedAlpha(a, 255) is a, and an opaque surface keeps 255 in its alpha bytes:
                // the source as it is.
                blendRow(tp, s + static_cast<std::size_t>(runStart) * 4, end - runStart);
            } else if (run == kMixed) {
                blendRow(tp, scratchBytes, end - runStart);
            }
        };
        // Source columns, in pieces that never cross a block of the mask summary.
        const int rowEnd = clip.x1 - left;
        for (int sx = clip.x0 - left; sx < rowEnd;) {
            const int end = std::min(rowEnd, (sx / kBlock + 1) * kBlock);
            Kind kind = kMixed;
            if (blocks) {
                // The ramp never rises: its value at the block's least mask value is the
                // block's greatest, and at the greatest the least.
                const int block = sx / kBlock;
                if (ramp[blocks->least(sy, block)] == 0) {
                    kind = kSkip;  // no alpha: the target stays
                } else if (ramp[blocks->greatest(sy, block)] == 255) {
                    kind = kWhole;
                }
            }
            if (kind != run || (kind == kMixed && end - runStart > kScratch)) {
                flush(sx);
                run = kind;
                runStart = sx;
            }
            if (kind == kMixed) {
                std::uint32_t* out = scratch + (sx - runStart);
                const std::uint8_t* sp = s + static_cast<std::size_t>(sx) * 4;
                const int n = end - sx;
                if (opaque) {
                    // maskedAlpha(255, v) is v.
                    rampOpaqueRun(out, sp, m + sx, n, vague, step, ramp);
                } else {
                    for (int i = 0; i < n; ++i) {
                        std::uint32_t p;
                        std::memcpy(&p, sp + static_cast<std::size_t>(i) * 4, 4);
                        const std::uint8_t a =
                            maskedAlpha(static_cast<std::uint8_t>(p >> 24), ramp[m[sx + i]]);
                        out[i] = (p & 0x00FFFFFFu) | (static_cast<std::uint32_t>(a) << 24);
                    }
                }
            }
            sx = end;
        }
        flush(rowEnd);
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
