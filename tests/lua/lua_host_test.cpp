// The Lua host on its own, over a stand-in engine: function lookup, errors with tracebacks,
// the memory limit, the module search and the refusal of precompiled chunks, tag tables and
// the shell helper's checks.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <lua.hpp>
#include <string>
#include <vector>

#include "lua/lua_api.h"
#include "lua/lua_host.h"
#include "lua/shell_execute.h"
#include "support/temp_dir.h"

namespace velmira {
namespace {

using ::testing::HasSubstr;

// Keeps the log; everything else answers as an idle engine would.
class CStandInEngine : public ILuaEngine {
public:
    // The folder given here is returned from gameFolder, which the host uses as the root for
    // modules, library loading and file paths.
    explicit CStandInEngine(std::string folder) : folder_(std::move(folder)) {}
    void writeLog(int level, std::string_view line) override {
        lines.push_back(std::to_string(level) + " " + std::string(line));
    }
    // Every level is accepted, so each line the host writes ends up in `lines`.
    bool wantsLog(int) override { return true; }
    std::int32_t debugMode() override { return 1; }
    std::string gameFolder() override { return folder_; }
    // Returns the expression text unchanged instead of evaluating it.
    std::string evaluateToString(const std::string& expression) override { return expression; }
    void runTag(const CScriptBlock& tag) override { tags.push_back(tag); }
    // runTag and enqueueTag both append to `tags`, so tests see one list either way.
    void enqueueTag(CScriptBlock tag) override { tags.push_back(std::move(tag)); }
    std::int32_t scriptStatus() override { return 0; }
    void setScriptStatus(std::int32_t) override {}
    CLuaWaitReason waitReason() override { return {}; }
    std::vector<CLuaScriptPosition> scriptStack() override { return {}; }
    bool setScriptPosition(const std::optional<std::string>&,
                           std::optional<std::int32_t>) override {
        return true;
    }
    const CScriptBlock* scriptBlock(const std::string&, std::int32_t) override { return nullptr; }
    bool debugSkipTo(std::optional<std::int32_t>, std::optional<std::int32_t>,
                     const std::optional<std::string>&) override {
        return true;
    }
    std::int32_t drawRandom() override { return 4; }
    bool restoreFontCache(const std::string&) override { return true; }
    CSurfaceManager* surfaces() override { return nullptr; }
    // Aborts the process, so any test path that reaches input() ends the whole run.
    CVelmiraInput& input() override { std::abort(); }
    void mousePoint(std::int32_t& x, std::int32_t& y) override { x = y = 0; }
    std::vector<std::pair<std::int32_t, std::int32_t>> touchPoints() override { return {}; }
    void setUseMultiTouch(bool) override {}
    void setUseTouchHold(bool) override {}
    void setFlickSensitivity(std::int32_t) override {}
    bool openUrl(const std::string&) override { return false; }
    bool writeClipboard(const std::string&) override { return true; }

    std::vector<std::string> lines;
    std::vector<CScriptBlock> tags;

private:
    std::string folder_;
};

class LuaHost : public ::testing::Test {
protected:
    // The members are built in declaration order: dir_ first, then engine_ from dir_.path(), then
    // lua_ over engine_. Reordering the declarations would use members before they exist.
    LuaHost() : engine_(dir_.path()), lua_(engine_) {}
    test::TempDir dir_;
    CStandInEngine engine_;
    CLua lua_;
};

TEST_F(LuaHost, FunctionsAreFoundAlongDottedPaths) {
    ASSERT_TRUE(lua_.ready());
    // runChunk and callFunction return true on failure and false on success, with the message in
    // lastError().
    ASSERT_FALSE(lua_.runChunk("a = {b = {c = function(e, t) got = t.k end}, n = 5}"));
    // The dotted path is walked table by table. The {k = v} pairs arrive as the second argument t,
    // and the called function stores t.k in the global `got`.
    EXPECT_FALSE(lua_.callFunction("a.b.c", {{"k", "v"}}));
    ASSERT_FALSE(lua_.runChunk("assert(got == 'v')"));
    // Each name fails with the same fixed not-found message: a table, a number field, indexing
    // into a number, a missing root, an empty name, and an empty path segment.
    for (const char* name : {"a", "a.b", "a.n", "a.n.x", "missing.x", "", "a..c"}) {
        EXPECT_TRUE(lua_.callFunction(name, {})) << name;
        EXPECT_EQ(lua_.lastError(), "指定されたfunctionが見つかりません") << name;
    }
}

TEST_F(LuaHost, ErrorsCarryTheirTracebackAndTheStateStaysUsable) {
    ASSERT_FALSE(
        lua_.runChunk("function inner() error('deep trouble') end\n"
                      "function outer() inner() end"));
    // The error raised two calls deep comes back with a traceback that names the inner function.
    EXPECT_TRUE(lua_.callFunction("outer", {}));
    EXPECT_THAT(lua_.lastError(), HasSubstr("deep trouble"));
    EXPECT_THAT(lua_.lastError(), HasSubstr("stack traceback"));
    EXPECT_THAT(lua_.lastError(), HasSubstr("in function 'inner'"));
    // Non-text error values and runaway recursion fail the same way.
    EXPECT_TRUE(lua_.runChunk("error({})"));
    EXPECT_THAT(lua_.lastError(), HasSubstr("table"));
    // Unbounded recursion ends as a Lua error and does not crash the host.
    EXPECT_TRUE(lua_.runChunk("local function f() return 1 + f() end f()"));
    EXPECT_THAT(lua_.lastError(), HasSubstr("stack overflow"));
    // After all these errors the same state still runs chunks.
    EXPECT_FALSE(lua_.runChunk("ok = 1"));
}

TEST_F(LuaHost, MemoryBeyondTheLimitIsRefusedInsideLua) {
    // Each loop pass keeps a new 1024-element table alive, so memory only grows until the limit
    // refuses an allocation; the 1e9 bound is never reached.
    const std::string chunk =
        "local t = {} for i = 1, 1e9 do\n"
        "  local block = {} for j = 1, 1024 do block[j] = j end t[i] = block end";
    EXPECT_TRUE(lua_.runChunk(chunk));
    EXPECT_THAT(lua_.lastError(), HasSubstr("not enough memory"));
    ASSERT_FALSE(lua_.runChunk("collectgarbage()"));
    // After a collection, memory is below half the limit, which shows the refused run's tables
    // were freed; a small allocation then succeeds.
    EXPECT_LT(lua_.memoryInUse(), CLua::kMemoryLimit / 2);
    EXPECT_FALSE(lua_.runChunk("x = string.rep('z', 1000)"));
}

TEST_F(LuaHost, ModulesComeFromTheGameFolderOnly) {
    test::writeFile(dir_ / "mods/own.lua", "return 'own'");
    const std::filesystem::path outside =
        std::filesystem::temp_directory_path() / "velmira_outside_module.lua";
    { std::ofstream(outside) << "return 'outside'"; }
    // Widening the search paths from a script changes nothing.
    ASSERT_FALSE(lua_.runChunk("package.path = '" + outside.parent_path().string() +
                               "/?.lua;' .. package.path\n"
                               "package.cpath = '/usr/lib/x86_64-linux-gnu/lua/5.1/?.so'"));
    // require resolves dotted names under the game folder, so 'mods.own' finds mods/own.lua.
    EXPECT_FALSE(lua_.runChunk("assert(require('mods.own') == 'own')"));
    // The module next to the widened search path is still not found: changing package.path from
    // script has no effect.
    EXPECT_TRUE(lua_.runChunk("require('velmira_outside_module')"));
    EXPECT_THAT(lua_.lastError(), HasSubstr("not found"));
    // loadlib refuses an absolute system path. The assert turns the refusal into an error, so
    // runChunk returns true.
    EXPECT_TRUE(
        lua_.runChunk("assert(package.loadlib('/lib/x86_64-linux-gnu/libc.so.6', "
                      "'puts'))"));
    // A path that starts inside the game folder but climbs out through ".." is refused as well.
    EXPECT_TRUE(lua_.runChunk("assert(package.loadlib('" + dir_.path() +
                              "/../../lib/libc.so.6', 'puts'))"));
    std::filesystem::remove(outside);
}

TEST_F(LuaHost, PrecompiledChunksAreRefusedByEveryLoader) {
    test::writeFile(dir_ / "plain.lua", "return 3");
    // string.dump turns a function into a compiled chunk, kept in the global `bytes` and also
    // written to compiled.luac inside the game folder.
    ASSERT_FALSE(
        lua_.runChunk("bytes = string.dump(function() return 3 end)\n"
                      "local f = io.open('" +
                      dir_.path() + "/compiled.luac', 'wb') f:write(bytes) f:close()"));
    const std::string p = dir_.path();
    // Each check must run cleanly, meaning every loader refused the compiled bytes. The last check
    // loads plain source through loadfile, which shows the refusal depends on the content, not on
    // the loader.
    for (const std::string& check :
         {std::string("assert(not loadstring(bytes))"),
          std::string("local once = false\n"
                      "assert(not load(function() if once then return nil end once = true "
                      "return bytes end))"),
          "assert(not loadfile('" + p + "/compiled.luac'))",
          "assert(not pcall(dofile, '" + p + "/compiled.luac'))",
          "assert(loadfile('" + p + "/plain.lua')() == 3)"})
        EXPECT_FALSE(lua_.runChunk(check)) << check << ": " << lua_.lastError();
    const std::string bytes = "\x1bLua\x51";
    // A chunk handed straight to runChunk that starts with these bytes is refused with a message
    // that mentions "precompiled".
    EXPECT_TRUE(lua_.runChunk(bytes));
    EXPECT_THAT(lua_.lastError(), HasSubstr("precompiled"));
}

TEST_F(LuaHost, FiltersAnswerNumbersOrFailOpen) {
    ASSERT_FALSE(
        lua_.runChunk("function yes() return 1 end\nfunction text() return 'x' end\n"
                      "function boom() error('bad filter') end"));
    // Each case gives a filter chunk, whether filterLog should report the line as taken, and a
    // piece of text expected in the first log line (nullptr when nothing is checked).
    const struct {
        const char* chunk;
        bool taken;
        const char* logged;
    } cases[] = {
        {"return function(e) return 1 end", true, nullptr},
        {"return function(e) return 0 end", false, nullptr},
        {"return function(e) return 'x' end", false, "[Lua] LogFilter: cast failed"},
        {"return function(e) error('bad filter') end", false, "bad filter"},
    };
    for (const auto& c : cases) {
        // Clearing the log per case keeps one case's messages from satisfying the next.
        engine_.lines.clear();
        lua_State* state = lua_.state();
        // luaL_dostring leaves the function returned by the chunk on top of the stack, where
        // replaceFilter picks it up.
        ASSERT_EQ(luaL_dostring(state, c.chunk), 0);
        lua_.replaceFilter(state, CLua::kLogFilter);
        // Only a numeric 1 takes the line. A 0 declines it, while a text return or a raised error
        // is logged and also leaves the line not taken.
        EXPECT_EQ(lua_.filterLog("a line"), c.taken) << c.chunk;
        if (c.logged) {
            ASSERT_FALSE(engine_.lines.empty()) << c.chunk;
            EXPECT_THAT(engine_.lines.front(), HasSubstr(c.logged));
        }
    }
}

TEST(LuaTagTables, NumbersBecomeIntegerText) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{100.7, "100"}, {-0.5, "-1"}, {3.0, "3"}, {16777217.0, "16777216"}};
    // Values round toward minus infinity (100.7 gives "100" and -0.5 gives "-1"), and 16777217
    // comes back as "16777216", so it is not kept exactly.
    for (const auto& c : cases)
        EXPECT_EQ(luaNumberText(c.value), c.text) << c.value;
}

TEST(ShellExecute, ProgramsMustLieInsideTheGameFolder) {
    test::TempDir game;
    test::writeFile(game / "bin/run.sh", "#!/bin/sh\nexit 3\n");
    test::writeFile(game / "data.txt", "not a program");
    // Only the script is made executable; data.txt keeps its default permissions.
    std::filesystem::permissions(game.path() + "/bin/run.sh", std::filesystem::perms::owner_all);
    // The symlink lies inside the game folder but points outside it.
    std::filesystem::create_symlink("/bin/true", game.path() + "/link");
    EXPECT_TRUE(programInGameFolder("bin/run.sh", game.path()));
    // Refused are an absolute path, a path climbing out through "..", the outward symlink, a file
    // that is not executable, a directory and an empty name.
    for (const char* refused : {"/bin/true", "../bin/true", "link", "data.txt", "bin", ""})
        EXPECT_FALSE(programInGameFolder(refused, game.path())) << refused;
    // programInGameFolder returns an optional path that can be dereferenced; runProgram then
    // returns the script's exit status, 3.
    const auto program = programInGameFolder("bin/run.sh", game.path());
    EXPECT_EQ(runProgram(*program, {}, game.path(), true), 3);
    // Spaces split the options, double quotes group "b c" into one, and a semicolon stays a plain
    // character inside "d;rm".
    EXPECT_EQ(splitOptions(" a \"b c\"  d;rm "), (std::vector<std::string>{"a", "b c", "d;rm"}));
}

}  // namespace
}  // namespace velmira
