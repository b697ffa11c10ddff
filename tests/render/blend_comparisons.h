#pragma once

// The comparisons every vector version of the normal blend must pass against the scalar
// reference: every (s, d) pair in every channel at every source alpha, every layer alpha, runs
// of every short length at every alignment with the bytes around them untouched, and mostly
// transparent runs.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "render/blend_scalar.h"

namespace velmira::test {

using BlendFunction = void (*)(std::uint8_t*, const std::uint8_t*, int, int);

inline void reference(std::uint8_t* target, const std::uint8_t* source, int count, int alpha) {
    blendNormalAlphaOntoOpaqueScalar(target, source, count, alpha);
}

struct CRow {
    std::vector<std::uint8_t> source;
    std::vector<std::uint8_t> target;
};

// `pixels` pixels whose blue, green and red channels run through the 65536 (s, d) pairs from
// three different starts, so with 65536 pixels every channel meets every pair; the target's
// alpha bytes vary. The source alphas are set with setSourceAlpha.
inline CRow channelPairs(int pixels) {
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
inline testing::AssertionResult sameAsReference(BlendFunction blend, const CRow& row, int alpha) {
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
inline void expectEveryChannelCombination(BlendFunction blend) {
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
inline void expectEveryLayerAlpha(BlendFunction blend) {
    CRow row = channelPairs(21846);
    for (int alpha = 0; alpha < 256; ++alpha) {
        setSourceAlpha(row, [&](int k) { return (k * 7 + alpha) & 255; });
        ASSERT_TRUE(sameAsReference(blend, row, alpha));
    }
}

// Runs of every short length at every start within a 32-byte block, and rows that are not
// 4-byte aligned; the bytes around the run must stay as they are. Out-of-range layer alphas
// draw nothing, as in the reference.
inline void expectRunEndsAndAlignments(BlendFunction blend) {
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

// Glyph-like rows: transparent but for one span of visible pixels, at every length and place
// within runs of every short length and start; transparent pieces may be passed over, but the
// visible span must blend as in the reference and nothing else may change.
inline void expectTransparentSpans(BlendFunction blend) {
    std::mt19937 random(54321);
    for (const int alpha : {255, 100}) {
        for (int count = 1; count <= 40; ++count) {
            for (int offset = 0; offset < 8; ++offset) {
                for (int from = 0; from < count; from += 3) {
                    for (const int length : {0, 1, 2, 7, 9, 17}) {
                        CRow row;
                        row.source.resize(static_cast<std::size_t>(count) * 4 + 40);
                        row.target.resize(row.source.size());
                        for (std::size_t i = 0; i < row.source.size(); ++i) {
                            const std::uint32_t bits = random();
                            row.source[i] = static_cast<std::uint8_t>(bits);
                            row.target[i] = static_cast<std::uint8_t>(bits >> 8);
                            const int pixel = static_cast<int>(i / 4) - offset;
                            if (i % 4 == 3 && (pixel < from || pixel >= from + length))
                                row.source[i] = 0;
                        }
                        std::vector<std::uint8_t> expected = row.target;
                        const std::size_t at = static_cast<std::size_t>(offset) * 4;
                        reference(expected.data() + at, row.source.data() + at, count, alpha);
                        blend(row.target.data() + at, row.source.data() + at, count, alpha);
                        ASSERT_EQ(row.target, expected)
                            << "A " << alpha << " count " << count << " offset " << offset
                            << " span " << from << "+" << length;
                    }
                }
            }
        }
    }
}

}  // namespace velmira::test
