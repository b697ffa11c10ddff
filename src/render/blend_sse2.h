#pragma once

#include <cstdint>

namespace velmira {

// Normal-mode blend of a straight-alpha source run onto an opaque target run (4 bytes a pixel,
// blue, green, red, alpha) with layer alpha A (0..255), four pixels at a time with SSE2.
// Byte for byte the same as blendRowScalar with mode normal, source format 2 and target format 1:
// pixels with source alpha 0 are skipped and the target's alpha bytes are left as they are.
// Pointers need no alignment. Without SSE2 in the build this is a plain loop with the same result.
void blendNormalAlphaOntoOpaqueSse2(std::uint8_t* target, const std::uint8_t* source, int count,
                                    int alpha);

}  // namespace velmira
