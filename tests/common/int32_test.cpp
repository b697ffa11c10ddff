/*
 * Ties the 32-bit parsers to C library results. atoi32 clamps out-of-range text to INT32_MIN or
 * INT32_MAX. strtoul32 clamps at 0xFFFFFFFF, and negative text wraps.
 */
#include "common/int32.h"

#include <gtest/gtest.h>

namespace velmira {
namespace {

// Base 10 stops at the x in 0x10, so only the 0 is read; a space after the sign leaves no digits
// and gives 0.
TEST(Int32Parse, AtoiFollowsA32BitCLibrary) {
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
        {"  -5", -5},
        {"+7", 7},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"4294967296", 2147483647},
        {"99999999999999999999", 2147483647},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"0x10", 0},
        {"\t\n 42", 42},
        {"- 1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(atoi32(c.text), c.value) << c.text;
}

TEST(Int32Parse, StrtoulWrapsAndSaturatesLikeA32BitLibrary) {
    EXPECT_EQ(strtoul32("4294967295"), 0xFFFFFFFFu);
    EXPECT_EQ(strtoul32("4294967296"), 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<std::int32_t>(strtoul32("-5")), -5);
    EXPECT_EQ(strtoul32("1F", nullptr, 16), 31u);
    EXPECT_EQ(strtoul32("0x1F", nullptr, 16), 31u);
    EXPECT_EQ(strtoul32("0xFFFFFFFFF", nullptr, 16), 0xFFFFFFFFu);
    // Starting end at 99 shows that each call overwrites it: "0x" stops after the 0, and "zz" has
    // no digits, so end becomes 0.
    std::size_t end = 99;
    EXPECT_EQ(strtoul32("0x", &end, 16), 0u);
    EXPECT_EQ(end, 1u);  // the "0" is the number, the x is not part of it
    EXPECT_EQ(strtol32("zz", &end, 10), 0);
    EXPECT_EQ(end, 0u);
}

}  // namespace
}  // namespace velmira
