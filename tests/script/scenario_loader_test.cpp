/*
 * Checks CScenarioLoader against real files in a temporary game folder: name resolution and
 * caching, parse and Lua error reporting through an IScenarioLog, tag.ini use, and compiled and
 * damaged files. loadScenario takes the name by reference, returns false on success and rewrites
 * the name to the file it resolved. CRecordingLog captures each logged level and text, so tests
 * compare exact messages, which start with the file name and line.
 */
#include "script/scenario_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "block_printer.h"

#include <filesystem>

#include "common/charset.h"
#include "script/compiled_scenario.h"
#include "script/scenario_log.h"
#include "support/temp_dir.h"

namespace velmira {
namespace {

// One logged entry. The defaulted equality lets matchers compare whole entries.
struct LogLine {
    int level;
    std::string text;
    bool operator==(const LogLine&) const = default;
};

// Keeps every log call, in order, for later inspection.
class CRecordingLog : public IScenarioLog {
public:
    void log(int level, std::string_view text) override {
        lines.push_back({level, std::string(text)});
    }
    std::vector<LogLine> lines;
};

// Runs each test inside a fresh game folder.
class ScenarioLoader : public ::testing::Test {
protected:
    // Files are written into the temp folder and loaded by relative name, so the working directory
    // moves there. TearDown restores it before dir_ is destroyed.
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }
    void write(const std::string& name, const std::string& bytes) {
        test::writeFile(dir_ / name, bytes);
    }

    test::TempDir dir_;
    std::filesystem::path previous_;
    CRecordingLog log_;
};

// Given "main", the loader finds main.iet and writes that name back.
TEST_F(ScenarioLoader, ResolvesTheExtensionAndCaches) {
    write("main.iet", "*start\n[l]Hi\n");
    CScenarioLoader loader(&log_);
    loader.setCharset(kCharsetUtf8);

    std::string name = "main";
    EXPECT_FALSE(loader.loadScenario(name));
    EXPECT_EQ(name, "main.iet");
    ASSERT_NE(loader.find("main.iet"), nullptr);
    EXPECT_EQ(loader.labels("main.iet")->at("start"), 0);
    EXPECT_EQ(loader.blocks("main.iet")->size(), 2u);

    // Cached: the file is not read again, and the short name still resolves.
    std::filesystem::remove(dir_ / "main.iet");
    // The file is gone, yet loading still succeeds and resolves the name, so the result must come
    // from the cache.
    std::string again = "main";
    EXPECT_FALSE(loader.loadScenario(again));
    EXPECT_EQ(again, "main.iet");

    // A missing file returns true, leaves the name as given and logs nothing.
    std::string missing = "nothing";
    EXPECT_TRUE(loader.loadScenario(missing));
    EXPECT_EQ(missing, "nothing");
    EXPECT_TRUE(log_.lines.empty());
}

TEST_F(ScenarioLoader, LogsErrorsWithTheFileNameAndUsesTagIni) {
    write("tag.ini", "[bg]\n0=file\n");
    write("a.iet", "[&linetag allow=1]\nbg x.png\n[else]\n[lua]print(1)[/lua]\n");
    CScenarioLoader loader(&log_);
    loader.setCharset(kCharsetUtf8);
    std::string name = "a.iet";
    ASSERT_FALSE(loader.loadScenario(name));
    const CScriptBlocks& blocks = *loader.blocks(name);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], CScriptBlock("bg", "file", "x.png", 3));
    // The Lua body ran (or, with no Lua host, was reported) and is emptied.
    EXPECT_EQ(blocks[1].attribute("script"), "");
    // The Lua report comes first, then the [else] parse error at level 1.
    ASSERT_EQ(log_.lines.size(), 2u);
    EXPECT_EQ(log_.lines[0].level, IScenarioLog::kError);
    EXPECT_THAT(log_.lines[0].text,
                ::testing::StartsWith("a.iet(4): [Lua] Lua is not available yet"));
    EXPECT_EQ(log_.lines[1], (LogLine{1, "a.iet(3): else に対応する if が見つかりません。"}));
}

// The runner returns true on failure, and only then is its error text logged with the file name
// and line. good() also sets an error, but returning false keeps it silent.
TEST_F(ScenarioLoader, RunsLuaBlocksThroughTheHost) {
    write("b.iet", "[lua]good()[/lua][lua]bad()[/lua]");
    CScenarioLoader loader(&log_);
    std::vector<std::string> chunks;
    loader.setLuaRunner(
        [&](const std::string& chunk, const std::string& file, std::int32_t, std::string& error) {
            chunks.push_back(file + ":" + chunk);
            error = "boom";
            return chunk == "bad()";
        });
    std::string name = "b";
    ASSERT_FALSE(loader.loadScenario(name));
    EXPECT_THAT(chunks, ::testing::ElementsAre("b.iet:good()", "b.iet:bad()"));
    EXPECT_THAT(log_.lines, ::testing::ElementsAre(LogLine{1, "b.iet(1): [Lua] boom"}));
}

// c.iet holds the compiled form and loads to the same blocks and labels. d.iet is that form cut to
// 20 bytes: it still loads (false) but logs one line. e.iet stops at its NUL.
TEST_F(ScenarioLoader, AcceptsTheCompiledFormAndDamagedFiles) {
    auto parsed = parseScenario("*x\n[l]abc\n", kCharsetUtf8, nullptr);
    write("c.iet", writeCompiledScenario(parsed.scenario));
    write("d.iet", writeCompiledScenario(parsed.scenario).substr(0, 20));
    write("e.iet", std::string("[l]a\0[x]", 8));
    CScenarioLoader loader(&log_);
    loader.setCharset(kCharsetUtf8);
    std::string c = "c", d = "d", e = "e";
    ASSERT_FALSE(loader.loadScenario(c));
    EXPECT_EQ(loader.find(c)->blocks, parsed.scenario.blocks);
    EXPECT_EQ(loader.find(c)->labels, parsed.scenario.labels);
    ASSERT_FALSE(loader.loadScenario(d));
    EXPECT_THAT(log_.lines, ::testing::SizeIs(1));
    ASSERT_FALSE(loader.loadScenario(e));
    EXPECT_EQ(loader.find(e)->blocks.size(), 2u);  // the NUL ends the text
}

}  // namespace
}  // namespace velmira
