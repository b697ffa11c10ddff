#pragma once

#include <cstdint>

namespace velmira {

// Instruction-set levels of the software compositor's blend.
enum : int {
    kSimdScalar = 0,  // blendRowScalar, the reference
    kSimdSse2 = 1,
    kSimdAvx2 = 2,
};

// The normal-mode blend of a straight-alpha source run onto an opaque target run with layer
// alpha A (0..255), byte for byte blendRowScalar's result, at the best level this process can
// run. The level is chosen once, at the first call: AVX2 when the build holds it and the CPU has
// it, else SSE2 when the build has it, else the scalar reference. The environment variable
// VELMIRA_SIMD=scalar|sse2|avx2 lowers the level for testing and comparison (a higher one than
// the CPU allows is not taken; other values are ignored).
void blendNormalAlphaOntoOpaque(std::uint8_t* target, const std::uint8_t* source, int count,
                                int alpha);

// The function blendNormalAlphaOntoOpaque passes each run to, for callers that blend many short
// runs (the rows of a glyph) and should not pay for the choice on each.
using BlendRunFunction = void (*)(std::uint8_t* target, const std::uint8_t* source, int count,
                                  int alpha);
BlendRunFunction blendNormalAlphaOntoOpaqueFunction();

// The level blendNormalAlphaOntoOpaque uses, and its name ("scalar", "sse2" or "avx2").
int blendSimdLevel();
const char* blendSimdLevelName();

// The level to use: `best` (what the build and CPU allow), lowered to `request` when that names
// a lower level. Exposed for testing the VELMIRA_SIMD rule.
int chooseSimdLevel(const char* request, int best);

// The name of a level, "scalar" for anything unknown.
const char* simdLevelName(int level);

}  // namespace velmira
