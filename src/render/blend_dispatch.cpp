/*
 * Picks the blend implementation once per process. bestLevel asks the build and the CPU,
 * chooseSimdLevel lowers that level by the VELMIRA_SIMD request, and choose maps the level to a
 * function. choice keeps the result in a function-local static, so the environment and the CPU are
 * read at the first call of any public function here and never again.
 */
#include "render/blend_dispatch.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "render/blend_avx2.h"
#include "render/blend_scalar.h"
#include "render/blend_sse2.h"

namespace velmira {

namespace {

// AVX2 needs both the AVX2 code in the build and the CPU reporting it; a build without SSE2 has
// only the scalar reference.
int bestLevel() {
#if defined(__x86_64__) || defined(__i386__)
    // The CPU check lives here, in code built for the baseline instruction set.
    if (blendAvx2Compiled() && __builtin_cpu_supports("avx2")) return kSimdAvx2;
#endif
#if defined(__SSE2__)
    return kSimdSse2;
#else
    return kSimdScalar;
#endif
}

struct CChoice {
    int level;
    BlendRunFunction function;
};

CChoice choose() {
    const int level = chooseSimdLevel(std::getenv("VELMIRA_SIMD"), bestLevel());
    switch (level) {
        case kSimdAvx2:
            return {level, blendNormalAlphaOntoOpaqueAvx2};
        case kSimdSse2:
            return {level, blendNormalAlphaOntoOpaqueSse2};
        default:
            // Any level other than the two SIMD ones runs the scalar reference.
            return {kSimdScalar, blendNormalAlphaOntoOpaqueScalar};
    }
}

const CChoice& choice() {
    // C++ initialises a function-local static once, even when threads race on the first call.
    static const CChoice chosen = choose();
    return chosen;
}

}  // namespace

int chooseSimdLevel(const char* request, int best) {
    if (request == nullptr) return best;
    for (const int level : {kSimdScalar, kSimdSse2, kSimdAvx2}) {
        // A named level never raises the result above best: avx2 on a CPU with only SSE2 gives
        // sse2. The match is exact, so unknown or differently cased values give best.
        if (std::strcmp(request, simdLevelName(level)) == 0) return level < best ? level : best;
    }
    return best;
}

const char* simdLevelName(int level) {
    switch (level) {
        case kSimdAvx2:
            return "avx2";
        case kSimdSse2:
            return "sse2";
        default:
            return "scalar";
    }
}

void blendNormalAlphaOntoOpaque(std::uint8_t* target, const std::uint8_t* source, int count,
                                int alpha) {
    choice().function(target, source, count, alpha);
}

BlendRunFunction blendNormalAlphaOntoOpaqueFunction() {
    return choice().function;
}

int blendSimdLevel() {
    return choice().level;
}

const char* blendSimdLevelName() {
    return simdLevelName(blendSimdLevel());
}

}  // namespace velmira
