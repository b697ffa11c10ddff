#include "render/blend_sse2.h"

#include "render/blend_scalar.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmira {

#if defined(__SSE2__)
namespace {

// (a * b) >> 8 per signed 16-bit lane, with the 32-bit product shifted arithmetically (toward
// minus infinity). The callers' results fit 16 bits, so the low half of the shifted product
// is the high product's low byte over the low product's high byte.
inline __m128i mulShift8(__m128i a, __m128i b) {
    const __m128i lo = _mm_mullo_epi16(a, b);
    const __m128i hi = _mm_mulhi_epi16(a, b);
    return _mm_or_si128(_mm_slli_epi16(hi, 8), _mm_srli_epi16(lo, 8));
}

// Each pixel's alpha lane copied into its four lanes.
inline __m128i broadcastAlpha(__m128i px) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, _MM_SHUFFLE(3, 3, 3, 3)),
                               _MM_SHUFFLE(3, 3, 3, 3));
}

// Two pixels in 16-bit lanes: d + (sa (s - d) >> 8), or with A < 255
// d + (sa (A (s - d) >> 8) >> 8).
inline __m128i blendTwo(__m128i s, __m128i d, __m128i layerAlpha, bool partial) {
    __m128i diff = _mm_sub_epi16(s, d);
    if (partial) diff = mulShift8(layerAlpha, diff);
    return _mm_add_epi16(d, mulShift8(broadcastAlpha(s), diff));
}

}  // namespace
#endif

void blendNormalAlphaOntoOpaqueSse2(std::uint8_t* target, const std::uint8_t* source, int count,
                                    int alpha) {
    if (count <= 0 || alpha < 0 || alpha > 255) return;
    int done = 0;
#if defined(__SSE2__)
    const bool partial = alpha < 255;
    const __m128i zero = _mm_setzero_si128();
    const __m128i layerAlpha = _mm_set1_epi16(static_cast<short>(alpha));
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; done + 4 <= count; done += 4) {
        std::uint8_t* t = target + done * 4;
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done * 4));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
        const __m128i lo =
            blendTwo(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), layerAlpha, partial);
        const __m128i hi =
            blendTwo(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), layerAlpha, partial);
        const __m128i blended = _mm_packus_epi16(lo, hi);
        // The target's alpha bytes stay untouched.
        const __m128i out =
            _mm_or_si128(_mm_andnot_si128(alphaBytes, blended), _mm_and_si128(alphaBytes, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t), out);
    }
#endif
    if (done < count) {
        CBlendSettings settings;
        settings.mode = kBlendNormal;
        settings.sourceFormat = 2;
        settings.alpha = alpha;
        settings.targetFormat = 1;
        blendRowScalar(target + done * 4, source + done * 4, count - done, settings);
    }
}

}  // namespace velmira
