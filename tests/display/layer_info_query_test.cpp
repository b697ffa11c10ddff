/*
 * Checks that layerInfoUnits turns a double into an int32 by truncating toward zero, with NaN
 * giving 0 and huge or infinite values stopping at the int32 limits.
 */
#include "display/layer_info_query.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace velmira {
namespace {

TEST(LayerInfoUnits, TruncatesTowardZeroButKeepsWholeNumbersTheTagsSet) {
    // The first case lands a hair below 29 yet must read 29, while 50.5 still drops to 50.
    const struct {
        double value;
        std::int32_t expected;
    } cases[] = {
        {static_cast<double>(29.0f / 100.0f) * 100.0, 29},  // a float factor a hair below 29
        {static_cast<double>(50.5f / 100.0f) * 100.0, 50},
        {-3.5, -3},
        {0.99, 0},
        {-0.99, 0},
        {std::nan(""), 0},
        {1e20, INT32_MAX},
        {-1e20, INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layerInfoUnits(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace velmira
