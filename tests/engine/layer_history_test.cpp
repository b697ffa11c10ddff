// The layer history: merging records, moving lists with their ids, and the replay order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/layer_history.h"

namespace velmira::test {
namespace {

using ::testing::ElementsAre;

// Sets the given attributes on a new block in order. A later duplicate key overwrites an earlier
// one.
CScriptBlock tag(const std::string& name,
                 std::initializer_list<std::pair<const char*, const char*>> attributes) {
    CScriptBlock block(name);
    for (const auto& [key, value] : attributes)
        block.setAttribute(key, value);
    return block;
}

TEST(LayerHistoryTest, RecordsMergeIntoTheNewestMatchingRecordOrAppend) {
    CLayerHistory history;
    // reset starts a's list with its lyc record, which later records follow.
    history.reset("a", tag("lyc", {{"id", "a"}, {"file", "bg"}}));
    history.recordLayerTag(tag("lyprop", {{"id", "a"}, {"left", "1"}, {"top", "2"}}), {}, true);
    // This merges into the first lyprop. left becomes 5, top keeps its 2, and alpha is added, so
    // there is still one lyprop record, now with four attributes.
    history.recordLayerTag(tag("lyprop", {{"id", "a"}, {"left", "5"}, {"alpha", "9"}}), {}, true);
    const CLayerHistory::Records& records = *history.find("a");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].name, "lyprop");
    EXPECT_EQ(records[1].attributes,
              (CScriptBlock::Attributes{{"alpha", "9"}, {"id", "a"}, {"left", "5"}, {"top", "2"}}));

    // With merge keys, a record matches only when both have each key with equal values.
    history.recordLayerTag(tag("lyevent", {{"id", "a"}, {"type", "click"}, {"label", "x"}}),
                           {"type"}, true);
    // The type differs from the click record, so this is appended as a record of its own.
    history.recordLayerTag(tag("lyevent", {{"id", "a"}, {"type", "drag"}, {"label", "y"}}),
                           {"type"}, true);
    // The type is click again, so this merges into the first lyevent record. That record's label
    // becomes z, and it keeps its place ahead of drag.
    history.recordLayerTag(tag("lyevent", {{"id", "a"}, {"type", "click"}, {"label", "z"}}),
                           {"type"}, true);
    // This record lacks the type key, so it matches no record and is appended.
    history.recordLayerTag(tag("lyevent", {{"id", "a"}, {"label", "w"}}), {"type"}, true);
    // Without a match and without append nothing is filed.
    history.recordLayerTag(tag("lytween", {{"id", "a"}}), {}, false);
    // With append false and no list for "nowhere", nothing is created for that id.
    history.recordLayerTag(tag("lyprop", {{"id", "nowhere"}}), {}, false);
    std::vector<std::string> labels;
    for (const CScriptBlock& record : *history.find("a"))
        labels.push_back(record.name + ":" + record.attribute("label"));
    EXPECT_THAT(labels, ElementsAre("lyc:", "lyprop:", "lyevent:z", "lyevent:y", "lyevent:w"));
    EXPECT_EQ(history.find("nowhere"), nullptr);
}

TEST(LayerHistoryTest, MovesTakeEveryListOutFirstAndRewriteTheIds) {
    CLayerHistory history;
    history.reset("a", tag("lyc", {{"id", "a"}}));
    history.reset("a.b", tag("lyc", {{"id", "a.b"}}));
    history.append("a.b", tag("lyedit", {{"id", "a.b"}, {"mode", "gray"}}));
    history.reset("c", tag("lyc", {{"id", "c"}, {"file", "old"}}));
    // a -> a.b and a.b -> a.b.b overlap; c is replaced by what moves there.
    history.move({{"a", "a.b"}, {"a.b", "a.b.b"}, {"missing", "c"}});
    // a.b.b's two records (its lyc and the gray lyedit) take c's place, so c's old lyc is gone.
    history.move({{"a.b.b", "c"}});
    std::vector<std::string> paths;
    // Every moved record's id attribute has been rewritten to the path it now sits under.
    for (const auto& [path, records] : history.entries()) {
        paths.push_back(path);
        for (const CScriptBlock& record : records)
            EXPECT_EQ(record.attribute("id"), path);
    }
    EXPECT_THAT(paths, ElementsAre("a.b", "c"));
    EXPECT_EQ(history.find("c")->size(), 2u);
    EXPECT_EQ(history.find("c")->back().attribute("mode"), "gray");

    // Setting c to no records and erasing a.b leaves the history reporting empty.
    history.set("c", {});
    history.erase("a.b");
    EXPECT_TRUE(history.empty());
}

// All lyc, anime and video records come first, ordered by the bytes of their paths: "B" before "a"
// before "a.x" before "b". The remaining records follow in the same path order. The id with the
// leading 0xC3 byte holds only a lyprop, so it comes in the second pass, after every ASCII path.
TEST(LayerHistoryTest, ReplayMakesLayersFirstInByteOrderThenEverythingElse) {
    CLayerHistory history;
    history.reset("b", tag("lyc", {{"id", "b"}}));
    history.recordLayerTag(tag("lyprop", {{"id", "b"}}), {}, true);
    history.reset("a.x", tag("anime", {{"id", "a.x"}}));
    history.append("a.x", tag("lyedit", {{"id", "a.x"}}));
    history.reset("a", tag("video", {{"id", "a"}}));
    history.recordLayerTag(tag("lyprop", {{"id", "\xC3\xA9"}}), {}, true);
    history.reset("B", tag("lyc", {{"id", "B"}}));
    std::vector<std::string> order;
    history.replay([&order](const CScriptBlock& record) {
        order.push_back(record.name + " " + record.attribute("id"));
    });
    EXPECT_THAT(order, ElementsAre("lyc B", "video a", "anime a.x", "lyc b", "lyedit a.x",
                                   "lyprop b", "lyprop \xC3\xA9"));
}

// "000000" on a lyprop and the unreadable "zz" on an anime both become FFFFFF. A lyc with "0" and
// a lyprop with "FF" are left as written.
TEST(LayerHistoryTest, OldSavesGetAWhiteColorMultiplyForZero) {
    CLayerHistory history;
    history.recordLayerTag(tag("lyprop", {{"id", "a"}, {"colormultiply", "000000"}}), {}, true);
    history.reset("b", tag("anime", {{"id", "b"}, {"colormultiply", "zz"}}));
    history.reset("c", tag("lyc", {{"id", "c"}, {"colormultiply", "0"}}));
    history.recordLayerTag(tag("lyprop", {{"id", "d"}, {"colormultiply", "FF"}}), {}, true);
    history.fixOldColorMultiply();
    EXPECT_EQ(history.find("a")->front().attribute("colormultiply"), "FFFFFF");
    EXPECT_EQ(history.find("b")->front().attribute("colormultiply"), "FFFFFF");
    EXPECT_EQ(history.find("c")->front().attribute("colormultiply"), "0");
    EXPECT_EQ(history.find("d")->front().attribute("colormultiply"), "FF");
}

}  // namespace
}  // namespace velmira::test
