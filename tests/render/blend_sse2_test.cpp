#include "render/blend_sse2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "render/blend_dispatch.h"
#include "render/blend_scalar.h"

namespace velmira {
namespace {

using BlendFunction = void (*)(std::uint8_t*, const std::uint8_t*, int, int);

void reference(std::uint8_t* target, const std::uint8_t* source, int count, int alpha) {
    CBlendSettings settings;
    settings.mode = kBlendNormal;
    settings.sourceFormat = 2;
    settings.alpha = alpha;
    settings.targetFormat = 1;
    blendRowScalar(target, source, count, settings);
}

struct CRow {
    std::vector<std::uint8_t> source;
    std::vector<std::uint8_t> target;
};

// `pixels` pixels whose blue, green and red channels run through the 65536 (s, d) pairs from
// three different starts, so with 65536 pixels every channel meets every pair; the target's
// alpha bytes vary. The source alphas are set with setSourceAlpha.
CRow channelPairs(int pixels) {
    CRow row;
    row.source.resize(static_cast<std::size_t>(pixels) * 4);
    row.target.resize(row.source.size());
    for (int k = 0; k < pixels; ++k) {
        for (int ch = 0; ch < 3; ++ch) {
            const int pair = (k + ch * 21846) & 0xFFFF;
            row.source[k * 4 + ch] = static_cast<std::uint8_t>(pair >> 8);
            row.target[k * 4 + ch] = static_cast<std::uint8_t>(pair);
        }
        row.target[k * 4 + 3] = static_cast<std::uint8_t>(k * 13);
    }
    return row;
}

// Pixel k gets the source alpha sourceAlpha(k).
template <typename SourceAlpha>
CRow& setSourceAlpha(CRow& row, SourceAlpha sourceAlpha) {
    for (std::size_t k = 0; k < row.source.size() / 4; ++k)
        row.source[k * 4 + 3] = static_cast<std::uint8_t>(sourceAlpha(static_cast<int>(k)));
    return row;
}

// Blends the row with `blend` and with the reference; names the first pixel that differs.
testing::AssertionResult sameAsReference(BlendFunction blend, const CRow& row, int alpha) {
    std::vector<std::uint8_t> expected = row.target;
    std::vector<std::uint8_t> actual = row.target;
    const int count = static_cast<int>(row.source.size() / 4);
    reference(expected.data(), row.source.data(), count, alpha);
    blend(actual.data(), row.source.data(), count, alpha);
    if (actual == expected) return testing::AssertionSuccess();
    std::size_t i = 0;
    while (actual[i] == expected[i])
        ++i;
    char text[160];
    std::snprintf(text, sizeof text,
                  "A %d pixel %zu byte %zu: s %d d %d sa %d gives %d, reference %d", alpha, i / 4,
                  i % 4, row.source[i], row.target[i], row.source[i / 4 * 4 + 3], actual[i],
                  expected[i]);
    return testing::AssertionFailure() << text;
}

// Every (sa, s, d) in every colour channel at full and partial layer alpha: rows of one source
// alpha take the whole-vector paths (skip at 0, the opaque shortcut at 255), rows alternating 0
// and 255 put those alphas through the general path.
void expectEveryChannelCombination(BlendFunction blend) {
    CRow row = channelPairs(65536);
    for (const int alpha : {255, 128}) {
        for (int sa = 0; sa < 256; ++sa) {
            setSourceAlpha(row, [&](int) { return sa; });
            ASSERT_TRUE(sameAsReference(blend, row, alpha));
        }
        for (const int odd : {0, 1}) {
            setSourceAlpha(row, [&](int k) { return (k & 1) == odd ? 255 : 0; });
            ASSERT_TRUE(sameAsReference(blend, row, alpha));
        }
    }
}

// Every layer alpha, including 0, each with every (s, d) pair and mixed source alphas.
void expectEveryLayerAlpha(BlendFunction blend) {
    CRow row = channelPairs(21846);
    for (int alpha = 0; alpha < 256; ++alpha) {
        setSourceAlpha(row, [&](int k) { return (k * 7 + alpha) & 255; });
        ASSERT_TRUE(sameAsReference(blend, row, alpha));
    }
}

// Runs of every short length at every start within a 32-byte block, and rows that are not
// 4-byte aligned; the bytes around the run must stay as they are. Out-of-range layer alphas
// draw nothing, as in the reference.
void expectRunEndsAndAlignments(BlendFunction blend) {
    std::mt19937 random(12345);
    for (const int alpha : {255, 100, -1, 256}) {
        for (int count = 0; count <= 40; ++count) {
            for (int offset = 0; offset < 36; ++offset) {
                CRow row;
                row.source.resize(static_cast<std::size_t>(count) * 4 + 80);
                row.target.resize(row.source.size());
                for (std::size_t i = 0; i < row.source.size(); ++i) {
                    const std::uint32_t bits = random();
                    row.source[i] = static_cast<std::uint8_t>(bits);
                    row.target[i] = static_cast<std::uint8_t>(bits >> 8);
                    // Alpha extremes are common in real images.
                    if (i % 4 == 3 && (bits >> 16) % 3 != 0)
                        row.source[i] = (bits >> 24) & 1 ? 255 : 0;
                }
                std::vector<std::uint8_t> expected = row.target;
                reference(expected.data() + offset, row.source.data() + offset, count, alpha);
                blend(row.target.data() + offset, row.source.data() + offset, count, alpha);
                ASSERT_EQ(row.target, expected)
                    << "A " << alpha << " count " << count << " offset " << offset;
            }
        }
    }
}

TEST(BlendSse2, MatchesTheReferenceForEveryChannelCombination) {
    expectEveryChannelCombination(blendNormalAlphaOntoOpaqueSse2);
}

TEST(BlendSse2, MatchesTheReferenceForEveryLayerAlpha) {
    expectEveryLayerAlpha(blendNormalAlphaOntoOpaqueSse2);
}

TEST(BlendSse2, TouchesOnlyItsRunAtAnyAlignment) {
    expectRunEndsAndAlignments(blendNormalAlphaOntoOpaqueSse2);
}

// Whatever level the dispatcher picked on this machine gives the reference's bytes.
TEST(BlendDispatch, MatchesTheReference) {
    expectRunEndsAndAlignments(blendNormalAlphaOntoOpaque);
    CRow row = channelPairs(65536);
    setSourceAlpha(row, [](int k) { return (k * 5) & 255; });
    for (const int alpha : {255, 77})
        ASSERT_TRUE(sameAsReference(blendNormalAlphaOntoOpaque, row, alpha));
    const int level = blendSimdLevel();
    EXPECT_STREQ(blendSimdLevelName(), simdLevelName(level));
    EXPECT_GE(level, kSimdScalar);
    EXPECT_LE(level, kSimdAvx2);
}

// VELMIRA_SIMD can only lower the level; unknown values keep the best one.
TEST(BlendDispatch, LevelRequestsOnlyLower) {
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
    for (const CCase& c : cases) {
        EXPECT_EQ(chooseSimdLevel(c.request, c.best), c.chosen)
            << (c.request ? c.request : "(unset)") << " with best " << c.best;
    }
    EXPECT_STREQ(simdLevelName(kSimdScalar), "scalar");
    EXPECT_STREQ(simdLevelName(kSimdSse2), "sse2");
    EXPECT_STREQ(simdLevelName(kSimdAvx2), "avx2");
}

}  // namespace
}  // namespace velmira
