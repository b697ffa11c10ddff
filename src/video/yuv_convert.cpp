/*
 * Converts Theora Y'CbCr pictures to 32-bit pixels with the fixed-point formulas of yuv_convert.h.
 * convertPicture walks the picture window row by row, finds each row's luma and chroma starts from
 * the picture offset and the subsampling shifts, and hands runs of pixels to a row function.
 * yuvRowFunction picks that function once: the AVX2 loop, or the scalar loop that AVX2 must match.
 */
#include "video/yuv_convert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render/blend_dispatch.h"

namespace velmira {

namespace {

inline std::uint8_t clampByte(std::int32_t v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Y=16 gives 32768, which is 0 after >>16; Y=235 gives 16744439, which is 255; the added 32768
// rounds to nearest.
inline std::int32_t scaledLuma(int y) {
    return (y - 16) * kLumaScale + 32768;
}

YuvRowFunction chooseRow() {
#if defined(__x86_64__) || defined(__i386__)
    const int best = yuvAvx2Compiled() && __builtin_cpu_supports("avx2") ? kSimdAvx2 : kSimdScalar;
#else
    const int best = kSimdScalar;
#endif
    // The same request rule as the compositor's blend; this conversion has no SSE2 level.
    const int level = chooseSimdLevel(std::getenv("VELMIRA_SIMD"), best);
    // Any level other than AVX2 falls back to the scalar loop.
    return level == kSimdAvx2 ? yuvRowAvx2 : yuvRowScalar;
}

}  // namespace

void yuvRowScalar(std::uint8_t* out, const std::uint8_t* y, const std::uint8_t* cb,
                  const std::uint8_t* cr, int shiftX, int phase, const std::uint8_t* mask,
                  int count) {
    for (int i = 0; i < count; ++i) {
        // With shiftX 1 and phase 1, pixel 0 reads chroma 0, and pixels 1 and 2 both read chroma
        // 1.
        const int c = (phase + i) >> shiftX;
        const std::int32_t luma = scaledLuma(y[i]);
        const std::int32_t u = cb[c] - 128;
        const std::int32_t v = cr[c] - 128;
        // Grey input with Y=Cb=Cr=128 gives 8579376 >> 16 = 130 in each colour byte.
        out[4 * i + 0] = clampByte((luma + u * kBlueFromCb) >> 16);
        out[4 * i + 1] = clampByte((luma - u * kGreenFromCb - v * kGreenFromCr) >> 16);
        out[4 * i + 2] = clampByte((luma + v * kRedFromCr) >> 16);
        out[4 * i + 3] = mask ? clampByte(scaledLuma(mask[i]) >> 16) : 255;
    }
}

YuvRowFunction yuvRowFunction() {
    // As a function-local static it is chosen thread-safely at the first call, so VELMIRA_SIMD is
    // read only then.
    static const YuvRowFunction chosen = chooseRow();
    return chosen;
}

const char* yuvSimdLevelName() {
    return yuvRowFunction() == yuvRowAvx2 ? "avx2" : "scalar";
}

void convertPicture(const CYuvPicture& picture, const CMaskPicture* mask, std::uint8_t* out,
                    int pitch, int width, int height, YuvRowFunction row) {
    width = std::min(width, picture.width);
    height = std::min(height, picture.height);
    // A 4:2:0 picture at picX 3 starts at chroma column 1 with phase 1, so pixel 3 is the second
    // of the pair 2, 3.
    const int phase = picture.shiftX ? (picture.picX & 1) : 0;
    const int chromaX = picture.picX >> picture.shiftX;
    // Columns [0, masked) take the mask's luma, the rest are opaque.
    int masked = 0;
    for (int y = 0; y < height; ++y) {
        const int frameY = picture.picY + y;
        const int chromaY = frameY >> picture.shiftY;
        const std::uint8_t* luma = picture.planes[0] +
                                   static_cast<std::ptrdiff_t>(frameY) * picture.strides[0] +
                                   picture.picX;
        const std::uint8_t* cb =
            picture.planes[1] + static_cast<std::ptrdiff_t>(chromaY) * picture.strides[1] + chromaX;
        const std::uint8_t* cr =
            picture.planes[2] + static_cast<std::ptrdiff_t>(chromaY) * picture.strides[2] + chromaX;
        std::uint8_t* target = out + static_cast<std::ptrdiff_t>(y) * pitch;
        const std::uint8_t* maskRow = nullptr;
        // Reset on every row: rows past the mask's height, or a mask without luma, are wholly
        // opaque.
        masked = 0;
        if (mask && y < mask->height && mask->luma) {
            maskRow = mask->luma + static_cast<std::ptrdiff_t>(y) * mask->stride;
            masked = std::min(width, mask->width);
        }
        if (masked > 0) row(target, luma, cb, cr, picture.shiftX, phase, maskRow, masked);
        if (masked < width) {
            // The chroma offset and phase carry on from the masked run; for example, phase 1 with
            // masked 5 gives step 3 and phase 0.
            const int step = (phase + masked) >> picture.shiftX;
            row(target + 4 * static_cast<std::ptrdiff_t>(masked), luma + masked, cb + step,
                cr + step, picture.shiftX, picture.shiftX ? ((phase + masked) & 1) : 0, nullptr,
                width - masked);
        }
    }
}

}  // namespace velmira
