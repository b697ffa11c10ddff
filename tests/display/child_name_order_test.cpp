/*
 * Tests that CChildNameLess puts integer-like names first, ordered by numeric value, and every
 * other name after them in unsigned bytewise order. Integer-like means digits with an optional
 * leading minus, and the empty name and a lone minus both read as 0. A table of pairs pins single
 * comparisons. A mixed set then checks the strict weak ordering that std::sort and std::map need,
 * the sorted order, and map lookup, where equal values collapse into one key.
 */
#include "display/child_name_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace velmira {
namespace {

// Each row states whether p orders before q; the failure message prints both names.
TEST(ChildNameOrder, PairsTable) {
    struct Case {
        const char* p;
        const char* q;
        bool less;
    };
    const Case cases[] = {
        {"2", "10", true},                                            // numbers by value
        {"-1", "0", true},      {"-5", "-1", true}, {"", "1", true},  // empty reads as 0
        {"-", "1", true},       {"B", "a", true},                     // bytewise among other names
        {"a", "ab", true},                                            // a proper prefix first
        {"\x7f", "\x80", true},                                       // bytes are unsigned
        {"10", "1a", true},     {"9", "1a", true},  // every number before every other name
        {"99999", "-x", true},  {"1a", "9", false}, {"01", "1", false},
        {"1", "01", false},     {"1-", "1", false},  // not integer-like: '-' only first
    };
    const CChildNameLess less;
    for (const Case& c : cases) {
        EXPECT_EQ(less(c.p, c.q), c.less) << '"' << c.p << "\" < \"" << c.q << '"';
    }
}

// The triple loop checks each rule of a strict weak order by brute force over all 16 names: no
// name is less than itself, less is asymmetric, less is transitive, and equivalence is transitive.
TEST(ChildNameOrder, IsAStrictWeakOrderOnMixedNames) {
    const std::vector<std::string> names = {"10", "1a", "9",  "01", "1",  "-1", "",   "-",
                                            "a",  "B",  "ab", "0",  "-0", "x9", "1-", "\xe3"};
    const CChildNameLess less;
    auto equiv = [&](const std::string& p, const std::string& q) {
        return !less(p, q) && !less(q, p);
    };
    for (const auto& p : names) {
        EXPECT_FALSE(less(p, p)) << p;
        for (const auto& q : names) {
            if (less(p, q)) {
                EXPECT_FALSE(less(q, p)) << p << " " << q;
            }
            for (const auto& r : names) {
                if (less(p, q) && less(q, r)) {
                    EXPECT_TRUE(less(p, r)) << p << " " << q << " " << r;
                }
                if (equiv(p, q) && equiv(q, r)) {
                    EXPECT_TRUE(equiv(p, r)) << p << " " << q << " " << r;
                }
            }
        }
    }

    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end(), less);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), less));
    // "", "-", "0" and "-0" are all value 0 and "01" equals 1, so these positions are compared by
    // equivalence rather than by spelling.
    const std::vector<std::string> expected = {"-1", "",   "-",  "0", "-0", "01", "1",  "9",
                                               "10", "1-", "1a", "B", "a",  "ab", "x9", "\xe3"};
    // Names of equal value keep no particular order among themselves after sort.
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        EXPECT_TRUE(equiv(sorted[i], expected[i])) << i << ": " << sorted[i];
    }

    // A map finds every name again and merges equal values into one key.
    std::map<std::string, int, CChildNameLess> map;
    for (std::size_t i = 0; i < names.size(); ++i)
        map[names[i]] = static_cast<int>(i);
    // 16 names, minus three extra spellings of 0 and one extra spelling of 1, gives 12 keys.
    EXPECT_EQ(map.size(), 12u);  // "", "-", "0", "-0" are one key; "01", "1" another
    for (const auto& n : names)
        EXPECT_NE(map.find(n), map.end()) << n;
    // map["1"] assigns into the entry that "01" created earlier, so both lookups reach one
    // element, holding the later index 4.
    EXPECT_EQ(map.find("1")->second, map.find("01")->second);
    std::vector<std::string> keys;
    for (const auto& [k, v] : map)
        keys.push_back(k);
    // Each key keeps the first spelling inserted: in names, "" comes before "-", "0" and "-0", and
    // "01" comes before "1".
    EXPECT_EQ(keys, (std::vector<std::string>{"-1", "", "01", "9", "10", "1-", "1a", "B", "a", "ab",
                                              "x9", "\xe3"}));
}

}  // namespace
}  // namespace velmira
