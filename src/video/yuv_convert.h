#pragma once

#include <cstdint>

namespace velmira {

// Conversion of Theora's Y'CbCr (BT.601, video range: luma 16-235, chroma 16-240) to the
// engine's 32-bit pixels (bytes blue, green, red, alpha), in 16.16 fixed point:
//   Y' = (Y - 16) * 76309 + 32768                       (255/219)
//   blue  = (Y' + (Cb - 128) * 132201) >> 16             (1.772 * 255/224)
//   green = (Y' - (Cb - 128) * 25675 - (Cr - 128) * 53279) >> 16
//   red   = (Y' + (Cr - 128) * 104597) >> 16             (1.402 * 255/224)
// each clamped to 0..255; `>>` shifts arithmetically (rounds toward minus infinity). The alpha
// of a mask movie is its luma expanded the same way: (M - 16) * 76309 + 32768 >> 16, clamped.
inline constexpr std::int32_t kLumaScale = 76309;
inline constexpr std::int32_t kBlueFromCb = 132201;
inline constexpr std::int32_t kGreenFromCb = 25675;
inline constexpr std::int32_t kGreenFromCr = 53279;
inline constexpr std::int32_t kRedFromCr = 104597;

// One run of `count` pixels. `y` is the first luma byte of the run; `cb` and `cr` point at
// the chroma sample of its first pixel. `shiftX` is 1 when two pixels share a chroma column
// (4:2:0, 4:2:2), 0 for 4:4:4; `phase` (0 or 1, 0 when shiftX is 0) says whether the run's
// first pixel is the second of its pair. `mask` gives the mask movie's luma per pixel, or is
// nullptr for opaque pixels (alpha 255).
using YuvRowFunction = void (*)(std::uint8_t* out, const std::uint8_t* y, const std::uint8_t* cb,
                                const std::uint8_t* cr, int shiftX, int phase,
                                const std::uint8_t* mask, int count);

// The reference, a plain loop.
void yuvRowScalar(std::uint8_t* out, const std::uint8_t* y, const std::uint8_t* cb,
                  const std::uint8_t* cr, int shiftX, int phase, const std::uint8_t* mask,
                  int count);
// Eight pixels at a time with AVX2, byte for byte the scalar result. Call it only when
// yuvAvx2Compiled() is true and the CPU has AVX2 (yuvRowFunction checks); otherwise it
// forwards to the scalar loop.
void yuvRowAvx2(std::uint8_t* out, const std::uint8_t* y, const std::uint8_t* cb,
                const std::uint8_t* cr, int shiftX, int phase, const std::uint8_t* mask, int count);
bool yuvAvx2Compiled();

// The best function this process can run, chosen once: AVX2 when built and the CPU has it,
// else the scalar loop. VELMIRA_SIMD=scalar forces the scalar loop.
YuvRowFunction yuvRowFunction();
// "avx2" or "scalar": the level yuvRowFunction runs.
const char* yuvSimdLevelName();

// The planes of one picture and where it lies in them.
struct CYuvPicture {
    const std::uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int strides[3] = {0, 0, 0};
    int shiftX = 1;
    int shiftY = 1;
    int picX = 0;
    int picY = 0;
    int width = 0;
    int height = 0;
};

// The luma plane of a mask movie's picture (already at its picture's top-left) and its
// size; pixels outside it are opaque.
struct CMaskPicture {
    const std::uint8_t* luma = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
};

// Converts `picture` into `width` x `height` pixels at `out` (rows `pitch` bytes apart),
// reading only inside the picture (and inside the mask when one is given).
void convertPicture(const CYuvPicture& picture, const CMaskPicture* mask, std::uint8_t* out,
                    int pitch, int width, int height, YuvRowFunction row);

}  // namespace velmira
