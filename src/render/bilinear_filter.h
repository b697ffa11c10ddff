#pragma once

#include <cstdint>

namespace velmira {

// Weights of the four neighbours of a resampled position, from the top 8 bits of the
// fractional parts (fx to the right, fy downward). Each is at least 1, and a channel of 255 in
// all four neighbours filters to 255 at most.
struct CBilinearWeights {
    int w00;  // top left
    int w10;  // top right
    int w01;  // bottom left
    int w11;  // bottom right
};

// The top 8 bits of the fraction of a 16.16 fixed-point coordinate.
inline int bilinearFraction(std::int32_t fixed) {
    return (fixed >> 8) & 0xFF;
}

// w00 = ((256 - fy)(255 - fx) >> 8) + 1, w10 = ((256 - fy) fx >> 8) + 1,
// w01 = ((fy + 1)(255 - fx) >> 8) + 1, w11 = ((fy + 1) fx >> 8) + 1.
CBilinearWeights bilinearWeights(int fx, int fy);

// One channel: the sum of (value * weight >> 8) over the four neighbours.
std::uint8_t bilinearChannel(std::uint8_t v00, std::uint8_t v10, std::uint8_t v01, std::uint8_t v11,
                             const CBilinearWeights& w);

// A 32-bit pixel (four channels, alpha included) filtered from its four neighbours.
std::uint32_t bilinearPixel(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01,
                            std::uint32_t p11, const CBilinearWeights& w);

}  // namespace velmira
