#include "script/compiled_scenario.h"

#include <gtest/gtest.h>

#include "block_printer.h"

#include "common/charset.h"
#include "script/scenario_loader.h"

namespace velmira {
namespace {

const char kSource[] =
    "*start\n"
    "[if exp=\"f.a==1\"]A[else]B[/if]\n"
    "*middle\n"
    "[lua]x = 1[/lua]\n"
    "[tag \"a\"=\"\" b=\"multi\nline\"]\n"
    "*end\n";

CScenario sampleScenario() {
    auto parsed = parseScenario(kSource, kCharsetUtf8, nullptr);
    EXPECT_TRUE(parsed.errors.empty());
    return std::move(parsed.scenario);
}

void expectSame(const CScenario& a, const CScenario& b) {
    EXPECT_EQ(a.blocks, b.blocks);
    EXPECT_EQ(a.labels, b.labels);
}

TEST(CompiledScenario, RoundTripsBlocksAndLabels) {
    const CScenario scenario = sampleScenario();
    const std::string bytes = writeCompiledScenario(scenario);
    ASSERT_TRUE(isCompiledScenario(bytes));
    const auto parsed = parseScenario(bytes, kCharsetShiftJis, nullptr);
    EXPECT_TRUE(parsed.compiled);
    EXPECT_TRUE(parsed.errors.empty());
    expectSame(parsed.scenario, scenario);
    EXPECT_EQ(parsed.scenario.labels.at("end"), static_cast<std::int32_t>(scenario.blocks.size()));
}

TEST(CompiledScenario, ReadsTheDocumentedLayout) {
    // One label, one tag with one attribute, and a record of an unknown kind; strings are
    // used up to their first NUL.
    std::string bytes("VSB\x07\0", 5);
    const auto putInt = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto putString = [&](std::string_view s) {
        putInt(static_cast<std::uint32_t>(s.size()));
        bytes.append(s);
        bytes.push_back('\0');
    };
    putInt(3);
    putInt(1), putString("top");
    putInt(0), putString(std::string("jump\0junk", 9)), putInt(0xFFFFFFFF), putInt(1);
    putString("0"), putString("*top");
    putInt(9), putString("skipped");
    CScenario scenario;
    ASSERT_FALSE(readCompiledScenario(bytes, scenario));
    ASSERT_EQ(scenario.blocks.size(), 1u);
    EXPECT_EQ(scenario.blocks[0], CScriptBlock("jump", "0", "*top", -1));
    EXPECT_EQ(scenario.labels, (CLabelTable{{"top", 0}}));
}

TEST(CompiledScenario, DamagedInputKeepsWhatWasRead) {
    const CScenario scenario = sampleScenario();
    const std::string bytes = writeCompiledScenario(scenario);
    // Every truncation: an error, never a crash, and the records before the cut are kept.
    std::size_t previousBlocks = 0;
    for (std::size_t size = 5; size < bytes.size(); ++size) {
        CScenario partial;
        std::string error;
        ASSERT_TRUE(readCompiledScenario(bytes.substr(0, size), partial, &error)) << size;
        EXPECT_FALSE(error.empty());
        EXPECT_GE(partial.blocks.size(), previousBlocks);
        previousBlocks = partial.blocks.size();
        for (std::size_t i = 0; i < partial.blocks.size(); ++i)
            EXPECT_EQ(partial.blocks[i], scenario.blocks[i]);
    }
    // Counts and lengths larger than the data.
    const std::string damagedInputs[] = {
        std::string("VSB1\0\xff\xff\xff\x7f", 9),                     // count, no records
        std::string("VSB1\0\x01\0\0\0\0\0\0\0\xff\xff\xff\xff", 17),  // length -1
        std::string("VSB1\0\x01\0\0\0\0\0\0\0\xf0\xff\xff\x7f", 17),  // length too large
    };
    for (const std::string& damaged : damagedInputs) {
        CScenario partial;
        EXPECT_TRUE(readCompiledScenario(damaged, partial));
        EXPECT_TRUE(partial.blocks.empty());
    }
    // "VSB" and one more byte is the compiled form (the loader's padding gives the zero
    // byte), cut short.
    const auto parsed = parseScenario("VSBx", kCharsetUtf8, nullptr);
    EXPECT_TRUE(parsed.compiled);
    EXPECT_EQ(parsed.errors.size(), 1u);
    EXPECT_FALSE(isCompiledScenario("VSB"));
    EXPECT_FALSE(isCompiledScenario("VSBxy"));
}

}  // namespace
}  // namespace velmira
