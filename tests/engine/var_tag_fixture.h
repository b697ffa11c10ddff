/*
 * Shared gtest fixture for var tag tests. VarTagTest wires a CVarTag to a fresh CVarTag variable
 * store, a RecordingTagLog, a CRandomGenerator seeded with 5489 and a FakeVarTagHost. Tests build
 * a tag from attribute pairs with run and read results with text, number and has. Errors collect
 * in log.errors and forwarded commands in host.queries.
 */
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/charset.h"
#include "engine/tag_log.h"
#include "engine/var_random.h"
#include "engine/var_tag.h"
#include "script/script_block.h"
#include "value/velmira_variables.h"

namespace velmira::test {

class RecordingTagLog : public ITagLog {
public:
    // Plain messages are dropped; only tag-level messages are recorded.
    void log(int, std::string_view) override {}
    void logTag(int level, const CScriptBlock&, std::string_view message) override {
        // Tag messages are expected at level 1 only; a message at any other level fails the
        // current test but is still recorded.
        EXPECT_EQ(level, 1);
        errors.emplace_back(message);
    }
    std::vector<std::string> errors;
};

// A fixed clock, UTC as the local time zone, a font list and a record of engine queries.
class FakeVarTagHost : public IVarTagHost {
public:
    std::int64_t unixTime() override { return now; }
    std::optional<std::tm> localTime(std::int64_t seconds) override {
        const auto t = static_cast<std::time_t>(seconds);
        std::tm out{};
        // gmtime_r makes the fake treat local time as UTC, so results do not depend on the
        // machine's time zone; a failed conversion yields nullopt.
        if (!::gmtime_r(&t, &out)) return std::nullopt;
        return out;
    }
    std::vector<CFontFamily> fontFamilies() override { return fonts; }
    // Records each command handed on to the engine and reports it as handled, so tests can check
    // which commands leave the var tag.
    bool runEngineQuery(std::string_view system, const CScriptBlock&) override {
        queries.emplace_back(system);
        return true;
    }

    std::int64_t now = 1614913200;  // 2021-03-05 03:00:00 UTC
    std::vector<CFontFamily> fonts;
    std::vector<std::string> queries;
};

using Attributes = std::vector<std::pair<std::string, std::string>>;

// A var tag over a fresh store, in the UTF-8 process charset unless a test says otherwise.
class VarTagTest : public ::testing::Test {
protected:
    // The process charset is global, so the fixture saves it, forces UTF-8, and restores it in the
    // destructor even after a test switched to Shift_JIS.
    VarTagTest() : savedCharset_(processCharset()) { setProcessCharset(kCharsetUtf8); }
    ~VarTagTest() override { setProcessCharset(savedCharset_); }

    void run(const Attributes& attributes) {
        CScriptBlock tag("var", 1);
        for (const auto& [key, value] : attributes)
            tag.setAttribute(key, value);
        var.execute(tag);
    }
    std::string text(std::string_view name) const { return vars.getString(name); }
    std::int32_t number(std::string_view name) const { return vars.getInt(name); }
    bool has(std::string_view name) const { return vars.find(name) != nullptr; }

    CVelmiraVariables vars;
    RecordingTagLog log;
    CRandomGenerator random{5489};
    FakeVarTagHost host;
    // Declared after the four members it is built from, since members are initialised in
    // declaration order.
    CVarTag var{vars, log, random, &host};

private:
    int savedCharset_;
};

}  // namespace velmira::test
