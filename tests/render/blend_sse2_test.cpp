#include "render/blend_sse2.h"

#include "render/blend_scalar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace velmira {
namespace {

// The vector blend must give the scalar reference's bytes exactly, for every layer alpha
// class (0, partial, 255), runs that are not a multiple of four pixels, and unaligned rows.
TEST(BlendSse2, MatchesTheScalarReferenceByteForByte) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const int alpha : {255, 0, 1, 100, 128, 254}) {
        for (const int count : {1, 3, 4, 7, 64, 257}) {
            for (const int offset : {0, 1, 4}) {
                std::vector<std::uint8_t> source(count * 4 + offset);
                std::vector<std::uint8_t> target(count * 4 + offset);
                for (std::uint8_t& b : source)
                    b = static_cast<std::uint8_t>(byte(random));
                for (std::uint8_t& b : target)
                    b = static_cast<std::uint8_t>(byte(random));
                // Alpha extremes show up often in real images.
                source[offset + 3] = 0;
                if (count > 1) source[offset + 7] = 255;
                std::vector<std::uint8_t> expected = target;
                CBlendSettings settings;
                settings.mode = kBlendNormal;
                settings.sourceFormat = 2;
                settings.alpha = alpha;
                settings.targetFormat = 1;
                blendRowScalar(expected.data() + offset, source.data() + offset, count, settings);
                blendNormalAlphaOntoOpaqueSse2(target.data() + offset, source.data() + offset,
                                               count, alpha);
                ASSERT_EQ(target, expected)
                    << "alpha " << alpha << " count " << count << " offset " << offset;
            }
        }
    }
}

}  // namespace
}  // namespace velmira
