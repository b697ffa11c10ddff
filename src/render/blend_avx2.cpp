// This file alone is compiled with AVX2 enabled. It includes nothing with inline functions or
// templates that other files also instantiate: the linker keeps one copy of such a function, and
// an AVX2 copy would then run on every CPU. Everything here has internal linkage or is one of the
// two functions of blend_avx2.h. The arithmetic is that of blend_sse2.cpp, which explains it.
#include "render/blend_avx2.h"

#include <cstddef>

#if defined(__AVX2__)
#include <immintrin.h>
#else
#include "render/blend_sse2.h"
#endif

namespace velmira {

#if defined(__AVX2__)

namespace {

struct CConstants {
    __m256i lowBytes;
    __m256i alphaBytes;
    __m256i ones;
    __m256i evenAlphaShuffle;  // each pixel's alpha byte into its blue and red 16-bit lanes
    __m256i alpha2;            // 2 A in every 16-bit lane
    __m256i lanes;             // 0..7, for the masks of short runs
};

CConstants makeConstants(int alpha) {
    CConstants k;
    k.lowBytes = _mm256_set1_epi32(0x00FF00FF);
    k.alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    k.ones = _mm256_set1_epi8(1);
    const char z = static_cast<char>(0x80);
    k.evenAlphaShuffle = _mm256_setr_epi8(3, z, 3, z, 7, z, 7, z, 11, z, 11, z, 15, z, 15, z,  //
                                          3, z, 3, z, 7, z, 7, z, 11, z, 11, z, 15, z, 15, z);
    k.alpha2 = _mm256_set1_epi16(static_cast<short>(2 * alpha));
    k.lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return k;
}

template <bool kPartial>
inline __m256i blendEight(__m256i s, __m256i d, const CConstants& k) {
    const __m256i oddAlpha = _mm256_srli_epi32(s, 24);  // (sa, 0) in the (green, alpha) lanes
    const __m256i evenAlpha = _mm256_shuffle_epi8(s, k.evenAlphaShuffle);
    __m256i evenX =
        _mm256_sub_epi16(_mm256_and_si256(s, k.lowBytes), _mm256_and_si256(d, k.lowBytes));
    __m256i oddX = _mm256_sub_epi16(_mm256_srli_epi16(s, 8), _mm256_srli_epi16(d, 8));
    if (kPartial) {
        evenX = _mm256_mulhi_epi16(_mm256_slli_epi16(evenX, 7), k.alpha2);
        oddX = _mm256_mulhi_epi16(_mm256_slli_epi16(oddX, 7), k.alpha2);
    }
    // Bits 8..15 of each product, moved to its channel's byte, added to d byte by byte.
    const __m256i evenSteps = _mm256_srli_epi16(_mm256_mullo_epi16(evenAlpha, evenX), 8);
    const __m256i oddSteps = _mm256_mullo_epi16(oddAlpha, oddX);
    return _mm256_add_epi8(d, _mm256_blendv_epi8(oddSteps, evenSteps, k.lowBytes));
}

// All eight sa = 255 at A = 255: s - 1 where s > d, else s; the target keeps its alpha bytes.
inline __m256i blendEightOpaque(__m256i s, __m256i d, const CConstants& k) {
    const __m256i colour = _mm256_sub_epi8(s, _mm256_min_epu8(_mm256_subs_epu8(s, d), k.ones));
    return _mm256_blendv_epi8(colour, d, k.alphaBytes);
}

// The first n (1..8) pixels, through 32-bit masked loads and stores: the other lanes are
// neither read nor written.
template <bool kPartial>
inline void blendShort(std::uint8_t* target, const std::uint8_t* source, int n,
                       const CConstants& k) {
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), k.lanes);
    int* t = reinterpret_cast<int*>(target);
    const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(source), mask);
    if (_mm256_testz_si256(s, k.alphaBytes)) return;  // all sa 0 (the other lanes read 0)
    const __m256i d = _mm256_maskload_epi32(t, mask);
    _mm256_maskstore_epi32(t, mask, blendEight<kPartial>(s, d, k));
}

template <bool kPartial>
void blendRun(std::uint8_t* target, const std::uint8_t* source, int count, int alpha) {
    const CConstants k = makeConstants(alpha);
    int i = 0;
    // Aligned stores: a short first step up to the target's first 32-byte boundary.
    const auto address = reinterpret_cast<std::uintptr_t>(target);
    if ((address & 3) == 0 && (address & 31) != 0) {
        const int head = static_cast<int>(32 - (address & 31)) / 4;
        i = head < count ? head : count;
        blendShort<kPartial>(target, source, i, k);
    }
    // Sixteen pixels (two vectors, a cache line when aligned) a step, with one decision for
    // both: fewer branches, and the fast paths still cover nearly all of a real image.
    for (; i + 16 <= count; i += 16) {
        const std::size_t at = static_cast<std::size_t>(i) * 4;
        const auto* s = reinterpret_cast<const __m256i*>(source + at);
        const __m256i s0 = _mm256_loadu_si256(s);
        const __m256i s1 = _mm256_loadu_si256(s + 1);
        if (_mm256_testz_si256(_mm256_or_si256(s0, s1), k.alphaBytes)) continue;  // all sa 0
        auto* t = reinterpret_cast<__m256i*>(target + at);
        const __m256i d0 = _mm256_loadu_si256(t);
        const __m256i d1 = _mm256_loadu_si256(t + 1);
        if (!kPartial && _mm256_testc_si256(_mm256_and_si256(s0, s1), k.alphaBytes)) {
            _mm256_storeu_si256(t, blendEightOpaque(s0, d0, k));  // all sa 255
            _mm256_storeu_si256(t + 1, blendEightOpaque(s1, d1, k));
        } else {
            _mm256_storeu_si256(t, blendEight<kPartial>(s0, d0, k));
            _mm256_storeu_si256(t + 1, blendEight<kPartial>(s1, d1, k));
        }
    }
    if (i + 8 <= count) {
        const std::size_t at = static_cast<std::size_t>(i) * 4;
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + at));
        if (!_mm256_testz_si256(s, k.alphaBytes)) {  // else all sa 0: the target stays
            auto* t = reinterpret_cast<__m256i*>(target + at);
            _mm256_storeu_si256(t, blendEight<kPartial>(s, _mm256_loadu_si256(t), k));
        }
        i += 8;
    }
    if (i < count) {
        const std::size_t at = static_cast<std::size_t>(i) * 4;
        blendShort<kPartial>(target + at, source + at, count - i, k);
    }
}

}  // namespace

void blendNormalAlphaOntoOpaqueAvx2(std::uint8_t* target, const std::uint8_t* source, int count,
                                    int alpha) {
    // A = 0 changes nothing: every product with A is 0.
    if (count <= 0 || target == nullptr || source == nullptr || alpha <= 0 || alpha > 255) return;
    if (alpha == 255) {
        blendRun<false>(target, source, count, alpha);
    } else {
        blendRun<true>(target, source, count, alpha);
    }
}

bool blendAvx2Compiled() {
    return true;
}

#else

void blendNormalAlphaOntoOpaqueAvx2(std::uint8_t* target, const std::uint8_t* source, int count,
                                    int alpha) {
    blendNormalAlphaOntoOpaqueSse2(target, source, count, alpha);
}

bool blendAvx2Compiled() {
    return false;
}

#endif

}  // namespace velmira
