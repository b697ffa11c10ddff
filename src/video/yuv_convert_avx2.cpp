// This file alone of the video code is compiled with AVX2 enabled. It includes nothing with
// inline functions or templates that other files also instantiate (the linker would keep one
// copy, possibly the AVX2 one, for every CPU): everything here has internal linkage or is
// declared in yuv_convert.h, whose inline constants are plain values.
#include <cstdint>
#include <cstring>

#include "video/yuv_convert.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace velmira {

#if defined(__AVX2__)

namespace {

inline __m256i clamp255(__m256i v) {
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

inline __m256i scaledLuma8(const std::uint8_t* p) {
    std::uint64_t bytes;
    std::memcpy(&bytes, p, 8);
    const __m256i v = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(bytes)));
    return _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(v, _mm256_set1_epi32(16)),
                                               _mm256_set1_epi32(kLumaScale)),
                            _mm256_set1_epi32(32768));
}

// Eight chroma values minus 128 for eight pixels starting at a pair boundary.
inline __m256i chroma8(const std::uint8_t* p, int shiftX) {
    __m256i v;
    if (shiftX) {
        std::uint32_t bytes;
        std::memcpy(&bytes, p, 4);
        v = _mm256_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(bytes)));
        v = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
    } else {
        std::uint64_t bytes;
        std::memcpy(&bytes, p, 8);
        v = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(bytes)));
    }
    return _mm256_sub_epi32(v, _mm256_set1_epi32(128));
}

}  // namespace

bool yuvAvx2Compiled() {
    return true;
}

void yuvRowAvx2(std::uint8_t* out, const std::uint8_t* y, const std::uint8_t* cb,
                const std::uint8_t* cr, int shiftX, int phase, const std::uint8_t* mask,
                int count) {
    if (phase && count > 0) {
        // The second pixel of a pair first, so the vector loop starts at a pair boundary.
        yuvRowScalar(out, y, cb, cr, shiftX, phase, mask, 1);
        ++y;
        ++cb;
        ++cr;
        out += 4;
        if (mask) ++mask;
        --count;
    }
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i luma = scaledLuma8(y + i);
        const int c = i >> shiftX;
        const __m256i u = chroma8(cb + c, shiftX);
        const __m256i v = chroma8(cr + c, shiftX);
        const __m256i blue = _mm256_srai_epi32(
            _mm256_add_epi32(luma, _mm256_mullo_epi32(u, _mm256_set1_epi32(kBlueFromCb))), 16);
        const __m256i green = _mm256_srai_epi32(
            _mm256_sub_epi32(
                _mm256_sub_epi32(luma, _mm256_mullo_epi32(u, _mm256_set1_epi32(kGreenFromCb))),
                _mm256_mullo_epi32(v, _mm256_set1_epi32(kGreenFromCr))),
            16);
        const __m256i red = _mm256_srai_epi32(
            _mm256_add_epi32(luma, _mm256_mullo_epi32(v, _mm256_set1_epi32(kRedFromCr))), 16);
        const __m256i alpha =
            mask ? clamp255(_mm256_srai_epi32(scaledLuma8(mask + i), 16)) : _mm256_set1_epi32(255);
        __m256i pixel = clamp255(blue);
        pixel = _mm256_or_si256(pixel, _mm256_slli_epi32(clamp255(green), 8));
        pixel = _mm256_or_si256(pixel, _mm256_slli_epi32(clamp255(red), 16));
        pixel = _mm256_or_si256(pixel, _mm256_slli_epi32(alpha, 24));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), pixel);
    }
    if (i < count) {
        const int c = i >> shiftX;
        yuvRowScalar(out + 4 * i, y + i, cb + c, cr + c, shiftX, 0, mask ? mask + i : nullptr,
                     count - i);
    }
}

#else

bool yuvAvx2Compiled() {
    return false;
}

void yuvRowAvx2(std::uint8_t* out, const std::uint8_t* y, const std::uint8_t* cb,
                const std::uint8_t* cr, int shiftX, int phase, const std::uint8_t* mask,
                int count) {
    yuvRowScalar(out, y, cb, cr, shiftX, phase, mask, count);
}

#endif

}  // namespace velmira
