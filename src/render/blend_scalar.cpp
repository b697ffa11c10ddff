/*
 * Scalar reference for the row blend of 4-byte pixels, with channels 0..2 as colour and 3 as
 * alpha. blendRowScalar validates the settings and sends the run by target format either to
 * blendOntoOpaque, which changes colour only, or to blendOntoAlpha, which also computes the new
 * target alpha and divides the colour back out of it. Both work pixel by pixel through
 * opaqueTargetChannel or alphaTargetTerm, which switch on the blend mode. Colour keying skips key
 * pixels and treats the rest as having no alpha.
 */
#include "render/blend_scalar.h"

#include <algorithm>
#include <cmath>

namespace velmira {

// Rounds alpha * 255 to nearest with halves up, so 0.5 gives floor(128.0) = 128; results at or
// above 255 give 255.
int layerAlphaByte(float alpha) {
    const float a = std::floor(alpha * 255.0f + 0.5f);
    if (!(a > 0.0f)) return 0;  // also NaN
    if (a >= 255.0f) return 255;
    return static_cast<int>(a);
}

namespace {

// One colour channel onto an opaque target. hasAlpha: the source's alpha takes part.
int opaqueTargetChannel(int mode, bool hasAlpha, int A, int s, int d, int sa) {
    // At full layer alpha the formulas drop the A factor, so A = 255 does not lose 1/256 of each
    // step.
    const bool full = A == 255;
    switch (mode) {
        case kBlendNormal:
        case kBlendColorKey:
            // Example at partial alpha without source alpha: A = 128, s = 200, d = 100 gives 100 +
            // (128 * 100 >> 8) = 150.
            if (!hasAlpha) return full ? s : d + ((A * (s - d)) >> 8);
            if (full) return d + ((sa * (s - d)) >> 8);
            return d + ((sa * ((A * (s - d)) >> 8)) >> 8);
        case kBlendAdd: {
            int t;
            if (!hasAlpha) {
                t = full ? s : (A * s) >> 8;
            } else {
                t = full ? (s * sa) / 256 : (sa * ((A * s) >> 8)) >> 8;
            }
            // Additive sums are capped at 255.
            return std::min(d + t, 255);
        }
        case kBlendMultiply:
            if (!hasAlpha) {
                // At partial alpha the source is first pulled toward white by A. Example: A = 128,
                // s = 0, d = 200 gives 255 - (128 * 255 >> 8) = 128, then 200 * 128 >> 8 = 100.
                return full ? (s * d) >> 8 : (d * (255 - ((A * (255 - s)) >> 8))) >> 8;
            }
            if (full) return (d * (255 - (((255 - s) * sa) >> 8))) >> 8;
            return (d * (255 - ((sa * ((A * (255 - s)) >> 8)) >> 8))) >> 8;
        case kBlendScreen: {
            int t;
            if (!hasAlpha) {
                t = full ? s : (A * s) >> 8;
            } else {
                t = full ? (s * sa) >> 8 : (sa * ((A * s) >> 8)) >> 8;
            }
            // The cap is reachable: d = t = 255 gives 255 + 255 - 254 = 256, stored as 255.
            return std::min(d + t - ((d * t) >> 8), 255);
        }
        default:
            return d;
    }
}

// One colour term onto a target with alpha: c is the coverage, da the target's alpha.
int alphaTargetTerm(int mode, int c, int s, int d, int da) {
    // dh is the target colour weighted by its own alpha and sh the source weighted by the coverage
    // c; each case returns a weighted term that blendOntoAlpha divides by the new alpha.
    const int dh = (d * da) / 256;
    const int sh = (c * s) >> 8;
    switch (mode) {
        case kBlendNormal:
        case kBlendColorKey:
            return ((dh * (255 - c)) >> 8) + sh;
        case kBlendAdd:
            return ((c * ((std::min(s + d, 255) * da) / 256)) >> 8) + ((dh * (255 - c)) >> 8) +
                   ((sh * (255 - da)) >> 8);
        case kBlendMultiply:
            return ((dh * (255 - c)) >> 8) + ((dh * sh) >> 8) + ((sh * (255 - da)) >> 8);
        case kBlendScreen:
            return dh + ((sh * (255 - dh)) >> 8);
        default:
            return d;
    }
}

std::uint8_t toByte(float v) {
    // Truncation toward zero, as a float-to-int conversion does; the arithmetic keeps values
    // within 0..255, the clamp only guards the byte store.
    const int i = static_cast<int>(v);
    return static_cast<std::uint8_t>(std::clamp(i, 0, 255));
}

void blendOntoOpaque(std::uint8_t* t, const std::uint8_t* s, int count, const CBlendSettings& b,
                     bool hasAlpha) {
    const int A = b.alpha;
    for (int i = 0; i < count; ++i, t += 4, s += 4) {
        bool srcAlpha = hasAlpha;
        if (b.mode == kBlendColorKey) {
            // The key is channels 0, 1 and 2 as the low three bytes, so a colorKey with a nonzero
            // top byte never matches.
            const std::uint32_t key = s[0] | (s[1] << 8) | (static_cast<std::uint32_t>(s[2]) << 16);
            if (key == b.colorKey) continue;
            srcAlpha = false;  // colour keying ignores the source alpha
        } else if (srcAlpha && s[3] == 0) {
            continue;
        }
        for (int ch = 0; ch < 3; ++ch) {
            t[ch] = static_cast<std::uint8_t>(
                opaqueTargetChannel(b.mode, srcAlpha, A, s[ch], t[ch], s[3]));
        }
    }
}

void blendOntoAlpha(std::uint8_t* t, const std::uint8_t* s, int count, const CBlendSettings& b,
                    bool hasAlpha) {
    const int A = b.alpha;
    for (int i = 0; i < count; ++i, t += 4, s += 4) {
        bool srcAlpha = hasAlpha;
        if (b.mode == kBlendColorKey) {
            const std::uint32_t key = s[0] | (s[1] << 8) | (static_cast<std::uint32_t>(s[2]) << 16);
            if (key == b.colorKey) continue;
            srcAlpha = false;
        } else if (srcAlpha && s[3] == 0) {
            continue;
        }
        const int sa = s[3];
        const int da = t[3];
        // Coverage is 255 here. Normal and colour-key modes copy the source, and the other modes
        // take alphaTargetTerm at c = 255.
        if (!srcAlpha && A == 255) {
            // Full coverage: the target becomes opaque.
            for (int ch = 0; ch < 3; ++ch) {
                const bool copy = b.mode == kBlendNormal || b.mode == kBlendColorKey;
                t[ch] = copy ? s[ch]
                             : static_cast<std::uint8_t>(
                                   std::min(alphaTargetTerm(b.mode, 255, s[ch], t[ch], da), 255));
            }
            t[3] = 255;
            continue;
        }
        // Example: sa = 255 gives oa = 255, a scale of 1 and exactly the source colour, whatever
        // da is.
        if (srcAlpha && A == 255 && b.mode == kBlendNormal) {
            // Straight-alpha "over" in float.
            const float oa = static_cast<float>(da * (255 - sa)) / 255.0f + static_cast<float>(sa);
            if (oa < 0.5f) continue;
            const float scale = oa / 255.0f;
            for (int ch = 0; ch < 3; ++ch) {
                const float src = static_cast<float>(s[ch] * sa) / 255.0f;
                const float dst =
                    static_cast<float>(t[ch] * da) / 255.0f * static_cast<float>(255 - sa) / 255.0f;
                t[ch] = toByte((src + dst) / scale);
            }
            t[3] = toByte(oa);
            continue;
        }
        int c;
        if (!srcAlpha) {
            c = A;
        } else {
            // Example: A = 128, sa = 255 gives c = 127.
            c = A == 255 ? sa : (A * sa) >> 8;
        }
        // oa can be 0, for instance with c = 0 and da 0 or 1; such a pixel is skipped, which also
        // avoids a zero scale.
        const int oa = c + ((da * (255 - c)) >> 8);
        if (oa == 0) continue;
        const float scale = static_cast<float>(oa) / 255.0f;
        for (int ch = 0; ch < 3; ++ch) {
            t[ch] =
                toByte(static_cast<float>(alphaTargetTerm(b.mode, c, s[ch], t[ch], da)) / scale);
        }
        t[3] = static_cast<std::uint8_t>(oa);
    }
}

}  // namespace

void blendRowScalar(std::uint8_t* target, const std::uint8_t* source, int count,
                    const CBlendSettings& settings) {
    if (count <= 0 || target == nullptr || source == nullptr) return;
    if (settings.mode < kBlendNormal || settings.mode > kBlendScreen) return;
    if (settings.alpha < 0 || settings.alpha > 255) return;
    if (settings.sourceFormat != 1 && settings.sourceFormat != 2) return;  // masks are not drawn
    // A masked source is blended through its alpha byte, like a format-2 source.
    const bool hasAlpha = settings.sourceFormat == 2 || settings.masked;
    // Target formats other than 1 and 2 leave the run untouched.
    if (settings.targetFormat == 1) {
        blendOntoOpaque(target, source, count, settings, hasAlpha);
    } else if (settings.targetFormat == 2) {
        blendOntoAlpha(target, source, count, settings, hasAlpha);
    }
}

void blendNormalAlphaOntoOpaqueScalar(std::uint8_t* target, const std::uint8_t* source, int count,
                                      int alpha) {
    // Only these four fields matter. sourceFormat 2 makes hasAlpha true whatever masked is, and
    // colorKey is read only in colour-key mode, so the run takes the source-alpha normal formulas
    // of opaqueTargetChannel.
    CBlendSettings settings;
    settings.mode = kBlendNormal;
    settings.sourceFormat = 2;
    settings.alpha = alpha;
    settings.targetFormat = 1;
    blendRowScalar(target, source, count, settings);
}

}  // namespace velmira
