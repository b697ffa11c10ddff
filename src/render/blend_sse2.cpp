#include "render/blend_sse2.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How the vector blend stays exact. Per colour channel the reference computes
//   A = 255:  d' = d + (sa x >> 8)  with  x = s - d
//   A < 255:  d' = d + (sa x >> 8)  with  x = A (s - d) >> 8
// where the shifts round toward minus infinity. d' is a byte, so it is enough to know
// (sa x >> 8) modulo 256, and that is bits 8..15 of the product sa x in two's complement, which
// the low 16 bits of the product hold even though the product itself does not fit 16 bits. So
// each channel takes one 16-bit multiply (mullo), and the high byte of the product is added to d
// with a wrapping byte add. The x of A < 255 is the high half of the signed product
// (s - d) 128 times 2 A, i.e. floor(A (s - d) / 256).
//
// The channels are split without unpacking: the even bytes of a pixel (blue, red) are
// `pixel & 0x00FF00FF` and the odd ones (green, alpha) `pixel >> 8` in 16-bit lanes. The alpha
// lane is multiplied by 0, which leaves the target's alpha byte exactly as it was, and a pixel
// with sa = 0 comes out unchanged too.
//
// Fast paths, decided for a block of pixels at a time: all sa = 0 skips the block; all
// sa = 255 at A = 255 gives d + (255 (s - d) >> 8), which is s - 1 where s > d and s elsewhere
// (a plain copy would be off by one), computed on bytes as s - min(s -sat d, 1).

namespace velmira {

namespace {

// One pixel by the reference arithmetic, for the ends of a run.
inline void blendPixel(std::uint8_t* t, const std::uint8_t* s, int alpha) {
    const int sa = s[3];
    if (sa == 0) return;
    for (int ch = 0; ch < 3; ++ch) {
        int x = s[ch] - t[ch];
        if (alpha < 255) x = (alpha * x) >> 8;
        t[ch] = static_cast<std::uint8_t>(t[ch] + ((sa * x) >> 8));
    }
}

#if defined(__SSE2__)

struct CConstants {
    __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
    __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    __m128i ones = _mm_set1_epi8(1);
    __m128i allSet = _mm_set1_epi8(-1);
    __m128i zero = _mm_setzero_si128();
    __m128i alpha2;  // 2 A in every 16-bit lane
};

template <bool kPartial>
inline __m128i blendFour(__m128i s, __m128i d, const CConstants& k) {
    const __m128i oddAlpha = _mm_srli_epi32(s, 24);  // (sa, 0) in the (green, alpha) lanes
    const __m128i evenAlpha = _mm_or_si128(oddAlpha, _mm_slli_epi32(oddAlpha, 16));
    __m128i evenX = _mm_sub_epi16(_mm_and_si128(s, k.lowBytes), _mm_and_si128(d, k.lowBytes));
    __m128i oddX = _mm_sub_epi16(_mm_srli_epi16(s, 8), _mm_srli_epi16(d, 8));
    if (kPartial) {
        evenX = _mm_mulhi_epi16(_mm_slli_epi16(evenX, 7), k.alpha2);
        oddX = _mm_mulhi_epi16(_mm_slli_epi16(oddX, 7), k.alpha2);
    }
    // Bits 8..15 of each product, moved to its channel's byte, added to d byte by byte.
    const __m128i evenSteps = _mm_srli_epi16(_mm_mullo_epi16(evenAlpha, evenX), 8);
    const __m128i oddSteps = _mm_andnot_si128(k.lowBytes, _mm_mullo_epi16(oddAlpha, oddX));
    return _mm_add_epi8(d, _mm_or_si128(evenSteps, oddSteps));
}

inline __m128i blendFourOpaque(__m128i s, __m128i d, const CConstants& k) {
    const __m128i colour = _mm_sub_epi8(s, _mm_min_epu8(_mm_subs_epu8(s, d), k.ones));
    return _mm_or_si128(_mm_andnot_si128(k.alphaBytes, colour), _mm_and_si128(k.alphaBytes, d));
}

// The alpha bytes' bits of a byte mask.
constexpr int kAlphaBits = 0x8888;

template <bool kPartial>
void blendRun(std::uint8_t* target, const std::uint8_t* source, int count, int alpha) {
    CConstants k;
    k.alpha2 = _mm_set1_epi16(static_cast<short>(2 * alpha));
    int i = 0;
    // Aligned stores: blend single pixels up to the first 16-byte boundary of the target.
    const auto address = reinterpret_cast<std::uintptr_t>(target);
    if ((address & 3) == 0) {
        const int head = static_cast<int>((16 - (address & 15)) & 15) / 4;
        for (; i < head && i < count; ++i)
            blendPixel(target + i * 4, source + i * 4, alpha);
    }
    // Eight pixels (two vectors) a step, with one decision for both.
    for (; i + 8 <= count; i += 8) {
        const std::size_t at = static_cast<std::size_t>(i) * 4;
        const auto* s = reinterpret_cast<const __m128i*>(source + at);
        const __m128i s0 = _mm_loadu_si128(s);
        const __m128i s1 = _mm_loadu_si128(s + 1);
        const __m128i bothZero = _mm_cmpeq_epi8(_mm_or_si128(s0, s1), k.zero);
        if ((_mm_movemask_epi8(bothZero) & kAlphaBits) == kAlphaBits) continue;  // all sa 0
        auto* t = reinterpret_cast<__m128i*>(target + at);
        const __m128i d0 = _mm_loadu_si128(t);
        const __m128i d1 = _mm_loadu_si128(t + 1);
        const __m128i bothFull = _mm_cmpeq_epi8(_mm_and_si128(s0, s1), k.allSet);
        if (!kPartial && (_mm_movemask_epi8(bothFull) & kAlphaBits) == kAlphaBits) {
            _mm_storeu_si128(t, blendFourOpaque(s0, d0, k));  // all sa 255
            _mm_storeu_si128(t + 1, blendFourOpaque(s1, d1, k));
        } else {
            _mm_storeu_si128(t, blendFour<kPartial>(s0, d0, k));
            _mm_storeu_si128(t + 1, blendFour<kPartial>(s1, d1, k));
        }
    }
    if (i + 4 <= count) {
        const std::size_t at = static_cast<std::size_t>(i) * 4;
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at));
        auto* t = reinterpret_cast<__m128i*>(target + at);
        _mm_storeu_si128(t, blendFour<kPartial>(s, _mm_loadu_si128(t), k));
        i += 4;
    }
    for (; i < count; ++i)
        blendPixel(target + i * 4, source + i * 4, alpha);
}

#endif

}  // namespace

void blendNormalAlphaOntoOpaqueSse2(std::uint8_t* target, const std::uint8_t* source, int count,
                                    int alpha) {
    // A = 0 changes nothing: every product with A is 0.
    if (count <= 0 || target == nullptr || source == nullptr || alpha <= 0 || alpha > 255) return;
#if defined(__SSE2__)
    if (alpha == 255) {
        blendRun<false>(target, source, count, alpha);
    } else {
        blendRun<true>(target, source, count, alpha);
    }
#else
    for (int i = 0; i < count; ++i)
        blendPixel(target + i * 4, source + i * 4, alpha);
#endif
}

}  // namespace velmira
