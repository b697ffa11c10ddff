/*
 * Tests the key-value store's text dump and its typed getters. dump writes one key=value line per
 * entry, ordered by the key's bytes so uppercase comes before lowercase and multibyte keys come
 * last. Backslash, CR and LF are escaped, and a string map expands into key[subkey] lines sorted
 * by subkey. A typed read returns its fallback, or an empty or null value, when the key is missing
 * or holds another kind.
 */
#include "value/dynamic_variables.h"

#include <gtest/gtest.h>

#include <string>

namespace velmira {
namespace {

TEST(CDynamicVariablesTest, DumpSortsBytewiseAndEscapes) {
    CDynamicVariables store;
    store.set("\xE3\x81\x82name", std::string("high"));  // bytes >= 0x80 sort last
    store.set("b", std::string("back\\slash\r\nend"));
    store.set("a.flag", true);
    store.set("a.off", false);
    store.set("a", std::int32_t{-3});
    store.set("Z", std::string(""));
    store.set("map", CDynamicVariables::StringMap{{"y", "2"}, {"x", "1\n"}});
    EXPECT_EQ(store.dump(),
              "Z=\n"
              "a=-3\n"
              "a.flag=1\n"
              "a.off=0\n"
              "b=back\\\\slash\\r\\nend\n"
              "map[x]=1\\n\n"
              "map[y]=2\n"
              "\xE3\x81\x82name=high\n");
}

TEST(CDynamicVariablesTest, TypedReadsFallBackOnOtherKinds) {
    CDynamicVariables store;
    store.set("n", std::int32_t{5});
    store.set("s", std::string("text"));
    EXPECT_EQ(store.getInt("n"), 5);
    EXPECT_EQ(store.getInt("s", -1), -1);
    EXPECT_EQ(store.getString("n"), "");
    EXPECT_TRUE(store.getBool("absent", true));
    EXPECT_EQ(store.getPointer("absent"), nullptr);
    store.set("n", std::string("now text"));
    EXPECT_EQ(store.getString("n"), "now text");
    // dumpLine escapes a single key and value in the same way.
    EXPECT_EQ(store.dumpLine("k", "a\\b"), "k=a\\\\b\n");
}

}  // namespace
}  // namespace velmira
