/*
 * Fixed-point bilinear filtering. bilinearWeights turns the two 8-bit fractions into four weights,
 * and bilinearPixel filters each byte of a 32-bit pixel separately through bilinearChannel with
 * those same weights.
 */
#include "render/bilinear_filter.h"

namespace velmira {

CBilinearWeights bilinearWeights(int fx, int fy) {
    // Example: fx = fy = 0 gives 256, 1, 1, 1, so four channels of 255 filter to 255 + 0 + 0 + 0 =
    // 255.
    return {
        (((256 - fy) * (255 - fx)) >> 8) + 1,
        (((256 - fy) * fx) >> 8) + 1,
        (((fy + 1) * (255 - fx)) >> 8) + 1,
        (((fy + 1) * fx) >> 8) + 1,
    };
}

std::uint8_t bilinearChannel(std::uint8_t v00, std::uint8_t v10, std::uint8_t v01, std::uint8_t v11,
                             const CBilinearWeights& w) {
    // Each product is shifted on its own; the weights keep the sum within 0..255.
    return static_cast<std::uint8_t>(((v00 * w.w00) >> 8) + ((v10 * w.w10) >> 8) +
                                     ((v01 * w.w01) >> 8) + ((v11 * w.w11) >> 8));
}

std::uint32_t bilinearPixel(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01,
                            std::uint32_t p11, const CBilinearWeights& w) {
    std::uint32_t out = 0;
    // Each channel is computed on its own byte, so no carry passes into the next channel; shift 24
    // is the alpha byte.
    for (int shift = 0; shift < 32; shift += 8) {
        const auto channel = [shift](std::uint32_t p) {
            return static_cast<std::uint8_t>(p >> shift);
        };
        out |= static_cast<std::uint32_t>(
                   bilinearChannel(channel(p00), channel(p10), channel(p01), channel(p11), w))
               << shift;
    }
    return out;
}

}  // namespace velmira
