/*
 * Exercises CVelmiraVariables, a store of values keyed by name. Absent names read as 0 or empty.
 * Writing an equal value is a no-op, and only writes to g. names raise the changed-global flag.
 * The store also erases by prefix and keeps a stack of local scopes, of which only the innermost
 * is read before the global names. It saves and loads through CSerializer, either whole or one
 * name space at a time, and the tests include damaged and crafted bodies. A load replaces the
 * ordinary names and the scope stack but keeps g. and s. names already present.
 */
#include "value/velmira_variables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "save/serializer.h"

namespace velmira {
namespace {

// values() is an unordered map, so its names are sorted to give a stable comparison.
std::vector<std::string> names(const CVariables& store) {
    std::vector<std::string> out;
    for (const auto& [name, value] : store.values())
        out.push_back(name);
    std::sort(out.begin(), out.end());
    return out;
}

using Names = std::vector<std::string>;

TEST(CVelmiraVariablesTest, AbsentVariablesReadAsZeroAndEmpty) {
    CVelmiraVariables vars;
    EXPECT_EQ(vars.getInt("x"), 0);
    EXPECT_EQ(vars.getString("x"), "");
    EXPECT_EQ(vars.find("x"), nullptr);
    EXPECT_TRUE(vars.values().empty());
    EXPECT_EQ(vars.values().max_load_factor(), 1.0f);
}

TEST(CVelmiraVariablesTest, SettingAnEqualValueChangesNothing) {
    CVelmiraVariables vars;
    vars.setString("x", "5");
    // "5" already equals 5, so setInt returns false and the string is kept. "0x10" also stays,
    // because it equals 16.
    EXPECT_FALSE(vars.setInt("x", 5));
    EXPECT_TRUE(vars.find("x")->isString());  // still the string "5"
    vars.setString("h", "0x10");
    vars.setInt("h", 16);
    EXPECT_EQ(vars.getString("h"), "0x10");
    vars.setString("y", "12abc");  // converts to 12 but is not numeric: replaced
    vars.setInt("y", 12);
    EXPECT_FALSE(vars.find("y")->isString());
    EXPECT_EQ(vars.getString("y"), "12");
    vars.setInt("z", 7);
    vars.setString("z", "7");  // same text: stays an integer
    EXPECT_FALSE(vars.find("z")->isString());
    // "07" differs in text from the stored 7, so it replaces the integer with a string.
    vars.setString("z", "07");
    EXPECT_TRUE(vars.find("z")->isString());
}

TEST(CVelmiraVariablesTest, ChangedGlobalFlag) {
    CVelmiraVariables vars;
    // Plain and s. names leave the flag down.
    vars.setInt("x", 1);
    vars.setString("s.x", "1");
    EXPECT_FALSE(vars.changedGlobal());
    vars.setInt("g.x", 3);
    EXPECT_TRUE(vars.changedGlobal());
    vars.setChangedGlobal(false);
    // Writing the same value again, as an integer or as equal text, does not raise the flag.
    vars.setInt("g.x", 3);
    vars.setString("g.x", "3");
    EXPECT_FALSE(vars.changedGlobal());
    vars.setString("g.x", "4");
    EXPECT_TRUE(vars.changedGlobal());
}

TEST(CVelmiraVariablesTest, EraseRules) {
    CVelmiraVariables vars;
    for (const char* n : {"a", "a.0", "a.size", "a.x.y", "ab", "b.0"})
        vars.setInt(n, 1);
    vars.erase("a");  // exists: only itself
    EXPECT_EQ(names(vars), (Names{"a.0", "a.size", "a.x.y", "ab", "b.0"}));
    vars.erase("a");  // absent: everything below it, not "ab"
    EXPECT_EQ(names(vars), (Names{"ab", "b.0"}));
    // "b." would erase names under "b..", so "b.0" survives.
    vars.erase("b.");  // nothing named "b." and nothing below "b.."
    EXPECT_EQ(names(vars), (Names{"ab", "b.0"}));
}

TEST(CVelmiraVariablesTest, EraseAllAndClearGameVariables) {
    const Names all = {"g.a", "game", "s.a", "sx", "t.a"};
    CVelmiraVariables vars;
    for (const auto& n : all)
        vars.setInt(n, 1);
    // Only names starting with g. or s. survive. "game" and "sx" lack the dot, so they go.
    vars.clearGameVariables();
    EXPECT_EQ(names(vars), (Names{"g.a", "s.a"}));
    for (const auto& n : all)
        vars.setInt(n, 1);
    // An empty name erases even g. names, leaving only s. ones.
    vars.erase("");
    EXPECT_EQ(names(vars), (Names{"s.a"}));
}

TEST(CVelmiraVariablesTest, LocalScopesShadowOnlyFromTheInnermost) {
    CVelmiraVariables vars;
    vars.setInt("x", 1);
    CVelmiraVariables* outer = vars.pushLocalScope();
    outer->setInt("y", 20);
    outer->setInt("x", 10);
    EXPECT_EQ(vars.getInt("x"), 10);
    EXPECT_EQ(vars.getInt("y"), 20);

    // A new empty scope hides the outer one completely, but global x still shows through.
    CVelmiraVariables* inner = vars.pushLocalScope();
    EXPECT_EQ(vars.topLocalScope(), inner);
    EXPECT_EQ(vars.getInt("x"), 1);  // outer scopes are not consulted
    EXPECT_EQ(vars.getInt("y"), 0);

    vars.setInt("z", 5);  // not the local form: global, outlives the call
    EXPECT_EQ(inner->find("z"), nullptr);
    inner->setString("z", "local");
    EXPECT_EQ(vars.getString("z"), "local");
    // After both pops, the global z of 5 is visible again.
    vars.popLocalScope();
    vars.popLocalScope();
    EXPECT_EQ(vars.topLocalScope(), nullptr);
    EXPECT_EQ(vars.getInt("z"), 5);
    EXPECT_EQ(vars.getInt("x"), 1);
    vars.popLocalScope();  // nothing to pop
    EXPECT_EQ(vars.localScopeCount(), 0u);
}

TEST(CVelmiraVariablesTest, SaveAndLoadRoundTrip) {
    CVelmiraVariables saved;
    // quoteBytes is a set held by each store, and it is saved for each scope.
    saved.quoteBytes() = {'\'', '"'};
    saved.setInt("n", 7);
    // A value with an embedded NUL must come back with all three bytes.
    saved.setString("text", std::string("a\0b", 3));
    saved.setInt("g.kept", 1);
    saved.setInt("s.kept", 2);
    saved.setInt("t.temp", 3);
    saved.pushLocalScope()->setInt("arg", 4);
    CVelmiraVariables* second = saved.pushLocalScope();
    second->setString("arg", "five");
    second->quoteBytes() = {'`'};

    // Both the flat and the non-flat serializer layouts must round-trip.
    for (bool flat : {false, true}) {
        CSerializer writer(flat);
        writer.writeObject(30, saved);
        const CMemory body = writer.finish();

        CVelmiraVariables loaded;
        // These values are set beforehand to show what a load discards (stale, old) and what it
        // keeps (g.mine, s.mine).
        loaded.setInt("stale", 1);
        loaded.setInt("g.mine", 9);
        loaded.setInt("s.mine", 9);
        loaded.pushLocalScope()->setInt("old", 1);
        loaded.setChangedGlobal(false);
        CSerializer reader(body, CSerializer::kTrailerTable, flat);
        ASSERT_TRUE(reader.readObject(30, loaded));
        EXPECT_FALSE(reader.failed());

        EXPECT_EQ(loaded.quoteBytes(), saved.quoteBytes());
        // g.kept, s.kept and t.temp are not restored, so saving leaves out g., s. and t. names.
        EXPECT_EQ(names(loaded), (Names{"g.mine", "n", "s.mine", "text"}));
        // A loaded integer comes back as text that still equals 7.
        EXPECT_TRUE(loaded.find("n")->isString());
        EXPECT_TRUE(loaded.find("n")->equalsInt(7));
        EXPECT_EQ(loaded.getString("text"), std::string("a\0b", 3));
        ASSERT_EQ(loaded.localScopeCount(), 2u);
        EXPECT_EQ(loaded.localScopes()[0]->getString("arg"), "4");
        EXPECT_EQ(loaded.localScopes()[1]->getString("arg"), "five");
        EXPECT_EQ(loaded.localScopes()[1]->quoteBytes(), std::set<unsigned char>{'`'});
        EXPECT_EQ(loaded.getString("arg"), "five");
        EXPECT_FALSE(loaded.changedGlobal());
    }
}

TEST(CVelmiraVariablesTest, NameSpaceFilesRoundTrip) {
    CVelmiraVariables saved;
    saved.setInt("s.bgmvol", 800);
    saved.setString("s.segain.click", "500");
    saved.setInt("g.cleared", 1);
    saved.setInt("game", 1);
    CSerializer writer;
    // Each call writes only the names with that prefix, under its own field id. "game" has no g.
    // prefix, so it is never written.
    saved.serializeNameSpace(writer, 1, "s.");
    saved.serializeNameSpace(writer, 2, "g.");
    const CMemory body = writer.finish();

    CVelmiraVariables loaded;
    CSerializer reader(body, CSerializer::kTrailerTable);
    EXPECT_TRUE(loaded.deserializeNameSpace(reader, 2));
    EXPECT_FALSE(loaded.changedGlobal());  // loading the file leaves nothing to save
    // Name spaces can be read in any order. An id that was never written, like 3, returns false.
    EXPECT_TRUE(loaded.deserializeNameSpace(reader, 1));
    EXPECT_FALSE(loaded.deserializeNameSpace(reader, 3));
    EXPECT_EQ(names(loaded), (Names{"g.cleared", "s.bgmvol", "s.segain.click"}));
    EXPECT_TRUE(loaded.find("s.bgmvol")->equalsInt(800));
}

TEST(CVelmiraVariablesTest, DamagedSaveKeepsTheStoreSound) {
    CVelmiraVariables saved;
    saved.setInt("n", 1);
    saved.pushLocalScope()->setInt("arg", 2);
    CSerializer writer;
    writer.writeObject(30, saved);
    const CMemory body = writer.finish();

    // Every single-byte corruption and every truncation: no crash, and whatever was read
    // is a consistent store.
    for (std::size_t i = 0; i < body.size(); ++i) {
        // Each byte is overwritten with three values in turn. Whatever loads must hold at most the
        // one scope that was saved.
        for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
            CMemory damaged = CMemory::copyOf(body.data(), body.size());
            damaged.data()[i] = value;
            CVelmiraVariables loaded;
            CSerializer reader(damaged, CSerializer::kTrailerTable);
            reader.readObject(30, loaded);
            EXPECT_LE(loaded.localScopeCount(), 1u);
        }
        CVelmiraVariables loaded;
        // Every proper prefix of the body must make the reader fail.
        CSerializer reader(CMemory(body, 0, i), CSerializer::kTrailerTable);
        reader.readObject(30, loaded);
        EXPECT_TRUE(reader.failed());
    }
}

TEST(CVelmiraVariablesTest, SharedFieldsCannotAmplifyALoad) {
    // 500 local scope records whose variable maps all point at the same 100 entries: the
    // body is small, but reading every scope in full would store 50000 variables.
    std::vector<std::uint8_t> b;
    // Appends x as four bytes, least significant first.
    auto u32 = [&](std::uint32_t x) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
    };
    // A map of 100 entries. Each entry is a length of 4, the key bytes and then a zero word.
    u32(100);
    for (int i = 0; i < 100; ++i) {
        u32(4);
        const std::string key = "k" + std::to_string(100 + i);
        b.insert(b.end(), key.begin(), key.end());
        u32(0);
    }
    // counts is the offset where the scope records begin, right after the shared map.
    const auto counts = static_cast<std::uint32_t>(b.size());
    u32(500);  // field 3 of the store: 500 scopes
    const auto directory = static_cast<std::uint32_t>(b.size());
    // The directory lists 502 records: the 500 scopes, the store and the top level.
    u32(2 + 500);
    for (int i = 0; i < 500; ++i) {
        u32(counts + 4);  // each scope: field 2 -> the shared map at 0
        u32(1);
        u32(2);
        u32(0);
    }
    u32(counts);  // the store: field 3
    u32(1);
    u32(3);
    u32(counts);
    u32(0);  // top level: field 30 -> the store
    u32(1);
    u32(30);
    u32(counts);
    // The last word is the directory's offset.
    u32(directory);

    CVelmiraVariables loaded;
    CSerializer reader(CMemory::copyOf(b.data(), b.size()), CSerializer::kTrailerTable);
    reader.readObject(30, loaded);
    EXPECT_TRUE(reader.failed());
    std::size_t total = 0;
    for (const auto& scope : loaded.localScopes())
        total += scope->values().size();
    EXPECT_GT(total, 0u);
    // Some variables are read, but fewer than a tenth of the 50000 that a full expansion would
    // store.
    EXPECT_LT(total, 5000u);
}

}  // namespace
}  // namespace velmira
