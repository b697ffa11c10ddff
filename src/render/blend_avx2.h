#pragma once

#include <cstdint>

namespace velmira {

// The blend of blendNormalAlphaOntoOpaqueSse2 (normal mode, straight-alpha source, opaque
// target, layer alpha A 0..255), eight pixels at a time with AVX2; byte for byte the same as
// blendRowScalar. Only this file is compiled for AVX2, and running it on a CPU without AVX2
// faults: call it only when blendAvx2Compiled() is true and the CPU has AVX2
// (blendNormalAlphaOntoOpaque in blend_dispatch.h does the checking). Pointers need no
// alignment.
void blendNormalAlphaOntoOpaqueAvx2(std::uint8_t* target, const std::uint8_t* source, int count,
                                    int alpha);

// True when this build holds the AVX2 code (x86 with a compiler that takes -mavx2); otherwise
// blendNormalAlphaOntoOpaqueAvx2 forwards to the SSE2 version.
bool blendAvx2Compiled();

}  // namespace velmira
