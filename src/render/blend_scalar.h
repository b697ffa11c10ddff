#pragma once

#include <cstdint>

namespace velmira {

// Layer blend modes.
enum : int {
    kBlendNormal = 0,
    kBlendAdd = 1,
    kBlendMultiply = 2,
    kBlendColorKey = 3,
    kBlendScreen = 4,
};

// What one layer draw blends: the layer's mode, its source and the target.
struct CBlendSettings {
    int mode = kBlendNormal;
    int sourceFormat = 2;        // surface format of the source; 0 draws nothing
    bool masked = false;         // a masked source always counts as having alpha
    int alpha = 255;             // layer alpha A as a byte, see layerAlphaByte
    std::uint32_t colorKey = 0;  // for kBlendColorKey, compared with pixel & 0xFFFFFF
    int targetFormat = 1;        // 1 opaque (window frame) or 2 with alpha (group image)
};

// A = floor(alpha * 255 + 0.5), kept within 0..255.
int layerAlphaByte(float alpha);

// The source alpha after a mask: alpha * (mask + 1) >> 8.
inline std::uint8_t maskedAlpha(std::uint8_t alpha, std::uint8_t mask) {
    return static_cast<std::uint8_t>((alpha * (mask + 1)) >> 8);
}

// Blends `count` source pixels onto `count` target pixels (4 bytes each: blue, green, red,
// alpha), the reference arithmetic of the software compositor: byte channels, every product
// divided by 256 with a right shift, differences signed and shifted toward minus infinity.
// Opaque targets never read or write their alpha byte.
void blendRowScalar(std::uint8_t* target, const std::uint8_t* source, int count,
                    const CBlendSettings& settings);

// The normal blend of a straight-alpha source run onto an opaque target run with layer alpha
// `alpha`: blendRowScalar with mode normal, source format 2 and target format 1, in the shape
// of the vector versions.
void blendNormalAlphaOntoOpaqueScalar(std::uint8_t* target, const std::uint8_t* source, int count,
                                      int alpha);

}  // namespace velmira
