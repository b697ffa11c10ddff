/*
 * Checks how CVariant converts between its text form and its 32-bit integer form. A text value
 * keeps its string while also giving an integer and a flag saying whether the whole text was a
 * number. An integer value derives its text when asked, and each set drops the other cached form.
 */
#include "value/variant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace velmira {
namespace {

TEST(CVariantTest, TextToNumber) {
    struct Case {
        const char* text;
        std::int32_t number;
        bool numeric;
    };
    // "12abc" gives 12 but is not numeric. "0x" and "-" have no digits, yet count as numeric 0.
    // "+5" and " 7" parse but are not numeric. Past 32 bits the result is -1, for example
    // 4294967296 and 0x100000000, while 2147483648 wraps to INT32_MIN.
    const Case cases[] = {
        {"0x1F", 31, true},       {"0Xff", 255, true},
        {"0X", 0, true},          {"0x", 0, true},
        {"0xG1", 0, false},       {"12abc", 12, false},
        {"abc", 0, false},        {"", 0, false},
        {"-", 0, true},           {"-5", -5, true},
        {"--5", 0, false},        {"+5", 5, false},
        {" 7", 7, false},         {"4294967295", -1, true},
        {"4294967296", -1, true}, {"2147483648", INT32_MIN, true},
        {"0xFFFFFFFF", -1, true}, {"0x100000000", -1, true},
        {"007", 7, true},
    };
    for (const Case& c : cases) {
        CVariant v{std::string(c.text)};
        EXPECT_EQ(v.getInt(), c.number) << c.text;
        EXPECT_EQ(v.isNumeric(), c.numeric) << c.text;
        // equalsInt holds only when the whole text is numeric, so "12abc" does not equal 12.
        EXPECT_EQ(v.equalsInt(c.number), c.numeric) << c.text;
        EXPECT_TRUE(v.isString()) << c.text;
        EXPECT_EQ(v.getString(), c.text);  // converting does not change the text
    }
}

TEST(CVariantTest, NumberToTextAndResets) {
    // A value built from an integer is not a string, but it is numeric and renders as "-42".
    CVariant v(-42);
    EXPECT_FALSE(v.isString());
    EXPECT_TRUE(v.isNumeric());
    EXPECT_EQ(v.getString(), "-42");
    EXPECT_EQ(v.getInt(), -42);
    v.setInt(INT32_MIN);
    EXPECT_EQ(v.getString(), "-2147483648");  // the cache is dropped on set
    v.setString("9");
    EXPECT_TRUE(v.isString());
    EXPECT_EQ(v.getInt(), 9);
    v.setString("10");
    EXPECT_EQ(v.getInt(), 10);
    EXPECT_FALSE(CVariant().isNumeric());  // an empty string by default
}

}  // namespace
}  // namespace velmira
