/*
 * Runs the shared comparisons against the AVX2 normal blend. Each test is skipped unless the build
 * contains the AVX2 version and the CPU supports it.
 */
#include "render/blend_avx2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "blend_comparisons.h"

namespace velmira::test {
namespace {

// Both checks are needed: a compiled version the CPU cannot run would crash, and a CPU check alone
// would call a version that is not there. Off x86, the answer is always false.
bool canRunAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    return blendAvx2Compiled() && __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

TEST(BlendAvx2, MatchesTheReferenceForEveryChannelCombination) {
    if (!canRunAvx2()) GTEST_SKIP() << "no AVX2 on this CPU or in this build";
    expectEveryChannelCombination(blendNormalAlphaOntoOpaqueAvx2);
}

TEST(BlendAvx2, MatchesTheReferenceForEveryLayerAlpha) {
    if (!canRunAvx2()) GTEST_SKIP() << "no AVX2 on this CPU or in this build";
    expectEveryLayerAlpha(blendNormalAlphaOntoOpaqueAvx2);
}

TEST(BlendAvx2, TouchesOnlyItsRunAtAnyAlignment) {
    if (!canRunAvx2()) GTEST_SKIP() << "no AVX2 on this CPU or in this build";
    expectRunEndsAndAlignments(blendNormalAlphaOntoOpaqueAvx2);
}

TEST(BlendAvx2, PassesOverTransparentSpansAsTheReferenceLeavesThem) {
    if (!canRunAvx2()) GTEST_SKIP() << "no AVX2 on this CPU or in this build";
    expectTransparentSpans(blendNormalAlphaOntoOpaqueAvx2);
}

}  // namespace
}  // namespace velmira::test
