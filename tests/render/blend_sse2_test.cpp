/*
 * Runs the four shared comparisons against the SSE2 normal blend, with no skip. Then it checks the
 * dispatcher: the function chosen for this machine must match the scalar reference, and
 * chooseSimdLevel must turn a level request and the best level into the level used.
 */
#include "render/blend_sse2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "blend_comparisons.h"
#include "render/blend_dispatch.h"

namespace velmira::test {
namespace {

TEST(BlendSse2, MatchesTheReferenceForEveryChannelCombination) {
    expectEveryChannelCombination(blendNormalAlphaOntoOpaqueSse2);
}

TEST(BlendSse2, MatchesTheReferenceForEveryLayerAlpha) {
    expectEveryLayerAlpha(blendNormalAlphaOntoOpaqueSse2);
}

TEST(BlendSse2, TouchesOnlyItsRunAtAnyAlignment) {
    expectRunEndsAndAlignments(blendNormalAlphaOntoOpaqueSse2);
}

TEST(BlendSse2, PassesOverTransparentSpansAsTheReferenceLeavesThem) {
    expectTransparentSpans(blendNormalAlphaOntoOpaqueSse2);
}

// Whatever level the dispatcher picked on this machine gives the reference's bytes.
TEST(BlendDispatch, MatchesTheReference) {
    // This is the dispatched entry point, whatever level it resolved to on this machine.
    expectRunEndsAndAlignments(blendNormalAlphaOntoOpaque);
    // The chosen function handed out for many short runs is the same.
    expectTransparentSpans(blendNormalAlphaOntoOpaqueFunction());
    CRow row = channelPairs(65536);
    // Source alphas step by 5 through all 256 values, so neighbouring pixels in one vector mix 0,
    // 255 and partial alphas.
    setSourceAlpha(row, [](int k) { return (k * 5) & 255; });
    for (const int alpha : {255, 77})
        ASSERT_TRUE(sameAsReference(blendNormalAlphaOntoOpaque, row, alpha));
    // The level must lie between scalar and AVX2, and its name must match the one simdLevelName
    // gives for that level.
    const int level = blendSimdLevel();
    EXPECT_STREQ(blendSimdLevelName(), simdLevelName(level));
    EXPECT_GE(level, kSimdScalar);
    EXPECT_LE(level, kSimdAvx2);
}

// VELMIRA_SIMD can only lower the level; unknown values keep the best one.
TEST(BlendDispatch, LevelRequestsOnlyLower) {
    // A null request stands for the variable being unset.
    struct CCase {
        const char* request;
        int best;
        int chosen;
    };
    const CCase cases[] = {
        {nullptr, kSimdAvx2, kSimdAvx2},    {"sse2", kSimdAvx2, kSimdSse2},
        {"scalar", kSimdAvx2, kSimdScalar}, {"avx2", kSimdSse2, kSimdSse2},
        {"avx2", kSimdAvx2, kSimdAvx2},     {"", kSimdAvx2, kSimdAvx2},
        {"AVX", kSimdSse2, kSimdSse2},      {"sse2", kSimdScalar, kSimdScalar},
    };
    // By these cases, a known name gives the lower of the requested and best levels. An empty or
    // unknown request keeps the best level.
    for (const CCase& c : cases) {
        EXPECT_EQ(chooseSimdLevel(c.request, c.best), c.chosen)
            << (c.request ? c.request : "(unset)") << " with best " << c.best;
    }
    EXPECT_STREQ(simdLevelName(kSimdScalar), "scalar");
    EXPECT_STREQ(simdLevelName(kSimdSse2), "sse2");
    EXPECT_STREQ(simdLevelName(kSimdAvx2), "avx2");
}

}  // namespace
}  // namespace velmira::test
