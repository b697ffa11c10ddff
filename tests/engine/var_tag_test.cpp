/*
 * Tests how the var tag dispatches commands and where it stores results: data attributes,
 * forwarded engine commands, global and local scopes, var_exist, array and delete, random, date
 * and unixtime, executable parameters, the font list and error-text encoding. Each test drives the
 * fixture's CVarTag and then inspects the store, the fake host's queries and fonts, or the
 * recorded log.
 */
#include <climits>
#include <set>

#include "engine/var_tag_fixture.h"
#include "value/dynamic_variables.h"

namespace velmira::test {
namespace {

// A data attribute is stored as a string exactly as written, keeping the leading zero of 05, and
// the system command is then neither run nor forwarded.
TEST_F(VarTagTest, DataIsStoredAsTextAndWinsOverSystem) {
    run({{"name", "x"}, {"data", "05"}, {"system", "os"}});
    const CVariant* x = vars.find("x");
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(x->isString());
    EXPECT_EQ(x->getString(), "05");
    EXPECT_TRUE(host.queries.empty());
}

// screen_width is not one of the var tag's own commands, so it goes to the host. os is answered
// locally, and a tag with only a name stores nothing and queries nothing.
TEST_F(VarTagTest, UnknownCommandsGoToTheEngineQueriesOnly) {
    run({{"name", "w"}, {"system", "screen_width"}});
    run({{"name", "o"}, {"system", "os"}});
    run({{"name", "n"}});
    EXPECT_EQ(host.queries, std::vector<std::string>{"screen_width"});
    EXPECT_EQ(text("o"), "windows");
    EXPECT_FALSE(has("n"));
    EXPECT_TRUE(CVarTag::isOwnCommand("file_exist"));
    EXPECT_FALSE(CVarTag::isOwnCommand("get_sound_info"));
}

// A local scope holding g.r is pushed first. The result must still land in the global store
// without touching the local value, and it must raise the global-changed flag.
TEST_F(VarTagTest, ResultsGoToTheGlobalMapAndMarkGlobalsChanged) {
    vars.pushLocalScope()->setString("g.r", "local");
    run({{"name", "g.r"}, {"system", "length"}, {"source", "abcd"}});
    EXPECT_EQ(vars.topLocalScope()->getString("g.r"), "local");
    vars.popLocalScope();
    EXPECT_EQ(number("g.r"), 4);
    EXPECT_TRUE(vars.changedGlobal());
}

// Without local, var_exist sees the innermost scope and the globals but not outer scopes. With
// local 1 it sees only the innermost scope, and local 0 acts like no flag. With no scope pushed,
// local 1 finds nothing, not even a global.
TEST_F(VarTagTest, VarExistLooksAtTheInnermostScopeOrEverywhere) {
    vars.setInt("global", 1);
    run({{"name", "noScope"}, {"system", "var_exist"}, {"target", "global"}, {"local", "1"}});
    vars.pushLocalScope()->setInt("outer", 1);
    vars.pushLocalScope()->setInt("inner", 1);
    struct Case {
        const char* target;
        const char* local;  // nullptr: no flag
        int expected;
    } cases[] = {
        {"global", nullptr, 1},  {"inner", nullptr, 1}, {"outer", nullptr, 0},
        {"missing", nullptr, 0}, {"inner", "1", 1},     {"global", "1", 0},
        {"global", "0", 1},
    };
    for (const Case& c : cases) {
        CScriptBlock tag("var");
        tag.setAttribute("name", "r");
        tag.setAttribute("system", "var_exist");
        tag.setAttribute("target", c.target);
        if (c.local) tag.setAttribute("local", c.local);
        var.execute(tag);
        EXPECT_EQ(vars.getInt("r"), c.expected)
            << c.target << " local=" << (c.local ? c.local : "-");
    }
    EXPECT_EQ(number("noScope"), 0);
}

// array sets the size to 0 but leaves the elements, so a.1 still reads y; delete removes both the
// size and the elements.
TEST_F(VarTagTest, ArrayResetsOnlyTheSizeAndDeleteRemovesTheGroup) {
    run({{"name", "a"}, {"system", "explode"}, {"source", "x,y"}});
    run({{"name", "a"}, {"system", "array"}});
    EXPECT_EQ(number("a.size"), 0);
    EXPECT_EQ(text("a.1"), "y");
    run({{"name", "a"}, {"system", "delete"}});
    EXPECT_FALSE(has("a.size"));
    EXPECT_FALSE(has("a.0"));
}

TEST_F(VarTagTest, RandomDrawsAreTheMersenneTwisterOutputsModulo65536) {
    // The first output of MT19937 seeded with 5489 is 3499211612 = 0xD091BB5C.
    run({{"name", "r"}, {"system", "random"}});
    // The remainder modulo 65536 keeps the low 16 bits of 0xD091BB5C, which is 0xBB5C.
    EXPECT_EQ(number("r"), 0xBB5C);
}

// Each case draws 400 times. With full 32-bit bounds the result stays within 65535 of min, because
// a draw spans only 65536 values.
TEST_F(VarTagTest, RandomStaysInsideItsRangeWhateverTheBounds) {
    struct Case {
        const char* min;  // nullptr: absent
        const char* max;
        std::int64_t low, high;
    } cases[] = {
        {"1", "6", 1, 6},
        {nullptr, nullptr, 0, 65535},
        {"6", "1", 1, 6},  // reversed bounds are taken in order
        {"5", "5", 5, 5},
        {"-3", "-1", -3, -1},
        {"-2147483648", "2147483647", INT32_MIN, INT32_MIN + 65535},
        {"2147483647", "2147483647", INT32_MAX, INT32_MAX},
        {nullptr, "3", 0, 3},  // a missing bound reads as 0
    };
    for (const Case& c : cases) {
        std::set<std::int32_t> seen;
        for (int i = 0; i < 400; ++i) {
            CScriptBlock tag("var");
            tag.setAttribute("name", "r");
            tag.setAttribute("system", "random");
            if (c.min) tag.setAttribute("min", c.min);
            if (c.max) tag.setAttribute("max", c.max);
            var.execute(tag);
            const std::int32_t r = vars.getInt("r");
            ASSERT_GE(r, c.low) << (c.min ? c.min : "-") << ".." << (c.max ? c.max : "-");
            ASSERT_LE(r, c.high) << (c.min ? c.min : "-") << ".." << (c.max ? c.max : "-");
            seen.insert(r);
        }
        // Only ranges of at most 10 values are checked for full coverage; with the fixed seed the
        // outcome is the same on every run.
        if (c.high - c.low < 10) {
            EXPECT_EQ(static_cast<std::int64_t>(seen.size()), c.high - c.low + 1);
        }
    }
}

// date with unixtime splits that instant into integer fields, not strings. Without it, the host's
// fixed clock is used and read through the host's UTC-based localTime.
TEST_F(VarTagTest, DateAndUnixTime) {
    run({{"name", "d"}, {"system", "date"}, {"unixtime", "951827696"}});  // 2000-02-29 12:34:56
    EXPECT_EQ(number("d.year"), 2000);
    EXPECT_EQ(number("d.month"), 2);
    EXPECT_EQ(number("d.day"), 29);
    EXPECT_EQ(number("d.hour"), 12);
    EXPECT_EQ(number("d.minute"), 34);
    EXPECT_EQ(number("d.second"), 56);
    EXPECT_FALSE(vars.find("d.year")->isString());

    run({{"name", "now"}, {"system", "date"}});
    EXPECT_EQ(number("now.year"), 2021);
    EXPECT_EQ(number("now.day"), 5);
    EXPECT_EQ(number("now.hour"), 3);

    run({{"name", "t"}, {"system", "unixtime"}});
    EXPECT_EQ(number("t"), 1614913200);
    host.now = (std::int64_t{1} << 32) + 5;  // beyond the 32-bit range: wraps
    run({{"name", "t"}, {"system", "unixtime"}});
    // 2^32 + 5 keeps only its low 32 bits, giving 5.
    EXPECT_EQ(number("t"), 5);
}

// Each ApplicationArguments entry becomes p.<key>, with spaces kept; the global map is restored
// right after the run so later tests see the original.
TEST_F(VarTagTest, ExeParametersBecomeDottedVariables) {
    CDynamicVariables& app = CDynamicVariables::instance();
    const CDynamicVariables::StringMap saved = app.getMap("ApplicationArguments");
    app.set("ApplicationArguments", CDynamicVariables::StringMap{{"debug", "1"}, {"mode", "x y"}});
    run({{"name", "p"}, {"system", "get_exe_parameter"}});
    app.set("ApplicationArguments", saved);
    EXPECT_EQ(text("p.debug"), "1");
    EXPECT_EQ(text("p.mode"), "x y");
}

// Entries whose second or third flag is false are dropped and duplicates collapse. Names starting
// with @ are listed only with vertical 1, and the rest come out sorted. monospace 1 keeps only
// entries whose fourth flag is true.
TEST_F(VarTagTest, FontsAreFilteredSortedAndSplitByWritingDirection) {
    host.fonts = {
        {"Zeta Gothic", true, true, false}, {"@Zeta Gothic", true, true, false},
        {"Alpha Mono", true, true, true},   {"Alpha Mono", true, true, true},
        {"Bitmap Face", false, true, true}, {"Latin Only", true, false, true},
        {"明朝", true, true, false},
    };
    run({{"name", "f"}, {"system", "get_font"}});
    EXPECT_EQ(number("f.size"), 3);
    EXPECT_EQ(text("f.0"), "Alpha Mono");
    EXPECT_EQ(text("f.1"), "Zeta Gothic");
    EXPECT_EQ(text("f.2"), "明朝");

    run({{"name", "m"}, {"system", "get_font"}, {"monospace", "1"}});
    EXPECT_EQ(number("m.size"), 1);
    EXPECT_EQ(text("m.0"), "Alpha Mono");

    run({{"name", "v"}, {"system", "get_font"}, {"vertical", "1"}, {"monospace", "0"}});
    EXPECT_EQ(number("v.size"), 1);
    EXPECT_EQ(text("v.0"), "@Zeta Gothic");

    // Under Shift_JIS the listed names are converted to the process charset.
    setProcessCharset(kCharsetShiftJis);
    run({{"name", "s"}, {"system", "get_font"}});
    EXPECT_EQ(text("s.2"), "\x96\xbe\x92\xa9");  // 明朝 in Shift_JIS
}

// The failed command still stores nothing, and the recorded message is the Shift_JIS form of the
// missing-to error.
TEST_F(VarTagTest, ErrorTextsAreLoggedInTheScenarioCharset) {
    setProcessCharset(kCharsetShiftJis);
    run({{"name", "x"}, {"system", "convert_encoding"}, {"source", "a"}});
    ASSERT_EQ(log.errors.size(), 1u);
    // "変換先文字コード(to)の指定がありません。" in Shift_JIS.
    EXPECT_EQ(log.errors[0],
              "\x95\xcf\x8a\xb7\x90\xe6\x95\xb6\x8e\x9a\x83\x52\x81\x5b\x83\x68(to)\x82\xcc"
              "\x8e\x77\x92\xe8\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42");
    EXPECT_FALSE(has("x"));
}

}  // namespace
}  // namespace velmira::test
