// Lua through the real engine: [lua] blocks, calllua, the engine object's methods, the event
// handlers, the filters and the save hooks, in scenarios run by `velmira --headless` and
// checked through --dump-vars and the log.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_velmira.h"
#include "saved_games.h"

namespace velmira {
namespace {

using test::RunResult;
using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

// Written as system.ini by runScenario before every run here, so each scenario is read as UTF-8
// text on a 200 x 120 stage.
const std::string kSystemIni = "[WINDOWS]\nCHARSET=UTF-8\nWIDTH=200\nHEIGHT=120\n";

// The value of `name` in a --dump-vars output, or "<absent>".
std::string valueOf(const std::string& dump, const std::string& name) {
    // Searching for "\nname=" rather than "name=" keeps a name from matching the tail of a longer
    // one, such as "after" inside "late_after=".
    const std::string key = "\n" + name + "=";
    // Prefixing the dump with a newline lets a variable on the very first line match the same key
    // as every other line.
    const std::size_t at = ("\n" + dump).find(key);
    if (at == std::string::npos) return "<absent>";
    // `at` indexes the prefixed string, which runs one character ahead of `dump`, hence the -1.
    // For dump "a=1\nsum=2\n" and name "sum", the key is found at 4 in "\na=1\nsum=2\n" and has
    // size 5, so from = 8, where "2" starts in `dump`.
    const std::size_t from = at + key.size() - 1;
    // When the value ends the dump with no newline after it, find gives npos and substr takes the
    // rest of the text.
    return dump.substr(from, dump.find('\n', from) - from);
}

// Counts every occurrence, overlapping ones included, because each search restarts one character
// past the last match: "aa" is counted 3 times in "aaaa".
std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Runs `scenario` as main.iet for `frames` frames with the log on standard error.
RunResult runScenario(TempDir& game, const std::string& scenario, int frames = 10,
                      const std::string& input = "") {
    // Both files are rewritten on each call, so a folder that already holds a game is overwritten
    // rather than added to.
    game.write("system.ini", kSystemIni);
    game.write("main.iet", scenario);
    // With "--log -" the log goes to standard error, which the tests search through r.err. `input`
    // is handed to runGame unchanged; the tests below use it for timed events such as "10 click 5
    // 5".
    return test::runGame(game, {"--frames", std::to_string(frames), "--log", "-"}, input);
}

// Lua helpers every scenario below starts with: `set` writes a scenario variable.
const std::string kPrelude =
    "[lua]\n"
    "function set(e, name, value) e:tag({\"var\", name = name, data = tostring(value)}) end\n"
    "[/lua]\n";

// greet.deep is reached through the table `greet`. Its tag table carries the tag's attributes plus
// the called name under 'function', and e:var evaluates an expression.
TEST(Lua, BlocksCallluaAndTheEngineObjectReachTheScenario) {
    TempDir game;
    const RunResult r = runScenario(game, kPrelude +
                                              "[lua]\n"
                                              "greet = {}\n"
                                              "function greet.deep(e, t) set(e, 'who', t.name .. "
                                              "'/' .. t['function']) end\n"
                                              "function sum(e) set(e, 'sum', e:var('1+1')) end\n"
                                              "function move(e) e:tag({'lyprop', id = '1', left = "
                                              "100.7}) end\n"
                                              "[/lua]\n"
                                              "[calllua function=\"greet.deep\" name=\"ann\"]\n"
                                              "[calllua function=\"sum\"]\n"
                                              "[calllua function=\"move\"]\n"
                                              "[calllua function=\"greet\"]\n"
                                              "[var name=\"after\" data=\"1\"]\n");
    // The name attribute and the function attribute of the calllua tag, joined by '/'.
    EXPECT_EQ(valueOf(r.out, "who"), "ann/greet.deep");
    EXPECT_EQ(valueOf(r.out, "sum"), "2");
    // Numbers in tag tables become integer text, rounded down.
    EXPECT_THAT(r.err, HasSubstr("[lyprop id=\"1\" left=\"100\"]"));
    // A name that leads to a table is not a function.
    EXPECT_THAT(r.err,
                HasSubstr("[calllua function=\"greet\"] 指定されたfunctionが見つかりません"));
    // A calllua that could not find its function still lets the next line of the scenario run.
    EXPECT_EQ(valueOf(r.out, "after"), "1");
}

// The answer of a tag filter decides the tag: 0 lets it run and 1 skips it. Tags without a filter
// are not passed to one at all.
TEST(Lua, TagFilterTakesTagsAndFailsOpen) {
    TempDir game;
    const RunResult r = runScenario(
        game, kPrelude +
                  "[lua]\n"
                  "seen = 0\n"
                  "function count(e) seen = seen + 1 set(e, 'seen', seen) return 0 end\n"
                  "function skip(e, t) return t.name == 'blocked' and 1 or 0 end\n"
                  "function wrong(e, t) return 'yes' end\n"
                  "function setup(e) e:setTagFilter({wait = count, var = skip, rt = wrong}) end\n"
                  "[/lua]\n"
                  "[calllua function=\"setup\"]\n"
                  "[wait time=\"1\"][wait time=\"1\"]\n"
                  "[var name=\"blocked\" data=\"1\"][var name=\"open\" data=\"1\"]\n"
                  "[rt]\n[var name=\"end\" data=\"1\"]\n");
    // count ran once for each of the two wait tags and for no other tag; returning 0 let both
    // waits run.
    EXPECT_EQ(valueOf(r.out, "seen"), "2");
    // skip answered 1 for the var named "blocked", so that tag never ran, while "open" passed with
    // 0.
    EXPECT_EQ(valueOf(r.out, "blocked"), "<absent>");
    EXPECT_EQ(valueOf(r.out, "open"), "1");
    // A filter that does not answer a number is an error; the tag runs.
    EXPECT_THAT(r.err, HasSubstr("[Lua] TagFilter rt: "));
    // The scenario went on past the [rt] whose filter answered text.
    EXPECT_EQ(valueOf(r.out, "end"), "1");
}

// Two clicks at frames 10 and 20 end the first two of three click waits. The third wait is entered
// but never ended.
TEST(Lua, ClickWaitHandlersShareTheirSlotAndSurviveReplacingThemselves) {
    TempDir game;
    const RunResult r = runScenario(
        game,
        kPrelude +
            "[lua]\n"
            "n = {a = 0, b = 0, out = 0, second = 0}\n"
            "function a(e) n.a = n.a + 1 set(e, 'a', n.a) end\n"
            "function b(e) n.b = n.b + 1 set(e, 'b', n.b)\n"
            "  e:setEventHandler({onClickWaitIn = 'second'}) error('b fails') end\n"
            "function second(e) n.second = n.second + 1 set(e, 'second', n.second) end\n"
            "function out(e) n.out = n.out + 1 set(e, 'out', n.out)\n"
            "  e:setEventHandler({onClickWaitOut = ''}) end\n"
            "function setup(e)\n"
            "  e:setEventHandler({onClickWait = 'a'})\n"
            "  e:setEventHandler({onClickWaitIn = 'b', onClickWaitOut = 'out'})\n"
            "end\n"
            "[/lua]\n"
            "[calllua function=\"setup\"]\n"
            "一@\n二@\n三@\n",
        60, "10 click 5 5\n20 click 5 5\n");
    // onClickWait and onClickWaitIn are one slot: `a` was replaced before any wait.
    EXPECT_EQ(valueOf(r.out, "a"), "<absent>");
    // b ran once, on entering the first wait, and replaced itself during that call.
    EXPECT_EQ(valueOf(r.out, "b"), "1");
    // `b` replaced itself and then failed: the failure is logged with its traceback, and the
    // replacement stays.
    EXPECT_THAT(r.err, HasSubstr("[Lua] onClickWaitIn b: "));
    // The log line of a failing handler carries the Lua traceback.
    EXPECT_THAT(r.err, HasSubstr("stack traceback"));
    // second took the slot from the second wait on, running on entering the second and the third
    // wait: 2 calls.
    EXPECT_EQ(valueOf(r.out, "second"), "2");
    // `out` cleared its own slot during its call: it ran once.
    EXPECT_EQ(valueOf(r.out, "out"), "1");
}

// boom counts frames and indexes nil on its third call; deep recurses without end.
TEST(Lua, FailingHandlersAreLoggedAndCleared) {
    TempDir game;
    const RunResult r =
        runScenario(game, kPrelude +
                              "[lua]\n"
                              "frames = 0\n"
                              "function boom(e) frames = frames + 1 set(e, 'frames', frames)\n"
                              "  if frames == 3 then local t = nil; return t.x end end\n"
                              "function deep(e) return deep(e) + 1 end\n"
                              "function setup(e) e:setEventHandler({onEnterFrame = 'boom'}) end\n"
                              "[/lua]\n"
                              "[calllua function=\"setup\"]\n"
                              "[calllua function=\"deep\"]\n"
                              "[var name=\"after\" data=\"1\"]\n"
                              "[wait time=\"200\"]\n");
    // In a 10-frame run the count stops at 3, so the handler that failed was not called again.
    EXPECT_EQ(valueOf(r.out, "frames"), "3");
    // The failure is logged exactly once, with the event and the handler name.
    EXPECT_EQ(countOf(r.err, "[Lua] onEnterFrame boom: "), 1u);
    // Endless recursion is a Lua error like any other; the scenario goes on.
    EXPECT_THAT(r.err, HasSubstr("stack overflow"));
    // The scenario goes on after both the recursion and the handler failure.
    EXPECT_EQ(valueOf(r.out, "after"), "1");
}

// The event filter sees the record of the close button first: 0 lets it run, 1 takes it
// with nothing moved (the window closes as without a record), 2 takes it as run.
TEST(Lua, EventFilterDecidesWhetherRecordsRun) {
    // Each answer of the filter, with what the scenario then shows.
    const struct {
        int answer;
        const char* confirmed;
        const char* frames;  // whether the game ran on after the close button
    } cases[] = {{0, "1", "ran on"}, {1, "<absent>", "closed"}, {2, "<absent>", "ran on"}};
    // Each case runs in a fresh game folder.
    for (const auto& c : cases) {
        TempDir game;
        // The spin loop adds 1 to `late` after each 16 ms wait, so `late` measures how long the
        // scenario kept running. The close event comes at frame 10 of 60.
        const RunResult r =
            runScenario(game,
                        kPrelude +
                            "[lua]\n"
                            "function filter(e, record) set(e, 'seen', record.label) return " +
                            std::to_string(c.answer) +
                            " end\n"
                            "function setup(e) e:setEventFilter(filter) end\n"
                            "[/lua]\n"
                            "[calllua function=\"setup\"]\n"
                            "[setonwindowbutton button=\"0\" label=\"confirm\"]\n"
                            "*spin\n[wait time=\"16\"][var name=\"late\" data=\"$late+1\"]"
                            "[jump label=\"spin\"]\n"
                            "*confirm\n[var name=\"confirmed\" data=\"1\"][jump label=\"spin\"]\n",
                        60, "10 close\n");
        // Whatever its answer, the filter saw the record of the close button, labelled "confirm".
        EXPECT_EQ(valueOf(r.out, "seen"), "confirm") << c.answer;
        EXPECT_EQ(valueOf(r.out, "confirmed"), c.confirmed) << c.answer;
        // An absent `late` means the loop never completed a pass.
        const int late =
            valueOf(r.out, "late") == "<absent>" ? 0 : std::stoi(valueOf(r.out, "late"));
        // 20 passes lie between what a run closed at frame 10 can reach and what a run of all 60
        // frames reaches.
        EXPECT_EQ(late > 20 ? "ran on" : "closed", std::string(c.frames)) << c.answer;
    }
}

// A log filter sees each line before it is written: 1 takes the line off the log and 0 lets it
// through.
TEST(Lua, LogFilterTakesLines) {
    TempDir game;
    const RunResult r = runScenario(
        game, kPrelude +
                  "[lua]\n"
                  "function filter(e, line)\n"
                  "  if line:find('hidden', 1, true) then set(e, 'took', line) return 1 end\n"
                  "  return 0 end\n"
                  "function setup(e) e:setLogFilter(filter)\n"
                  "  e:debug('hidden words') e:debug('plain words') end\n"
                  "[/lua]\n"
                  "[calllua function=\"setup\"]\n");
    // Newlines on both sides make this match only the whole logged line.
    EXPECT_THAT(r.err, Not(HasSubstr("\nLua: hidden words\n")));
    EXPECT_THAT(r.err, HasSubstr("Lua: plain words"));
    // The filter receives the line with the "Lua: " prefix that e:debug gives it.
    EXPECT_EQ(valueOf(r.out, "took"), "Lua: hidden words");
}

// In the first round, setup sets the handlers and the save calls onSave. Then the round is marked,
// onSave and onLoad are cleared, and s1.dat is loaded.
TEST(Lua, HandlerNamesAndHooksTravelWithSavedGames) {
    TempDir game;
    const RunResult r = runScenario(
        game, kPrelude +
                  "[lua]\n"
                  "function saving(e, t) set(e, 'savedto', t.file) end\n"
                  "function loaded(e, t) set(e, 'loadedfrom', t.file) end\n"
                  "function setup(e) e:setEventHandler({onSave = 'saving', onLoad = 'loaded',\n"
                  "  onInputEvent = 'input', onEnterFrame = 'nothing'}) end\n"
                  "function clear(e) e:setEventHandler({onSave = '', onLoad = ''}) end\n"
                  "[/lua]\n"
                  "[if estimate=\"$g.round==0\"][calllua function=\"setup\"][/if]\n"
                  "[save file=\"s1.dat\"]\n"
                  "[if estimate=\"$g.round==0\"][var name=\"g.round\" data=\"1\"]"
                  "[calllua function=\"clear\"][load file=\"s1.dat\"][/if]\n"
                  "[var name=\"end\" data=\"1\"]\n");
    // onSave receives the saved file's name in t.file.
    EXPECT_EQ(valueOf(r.out, "savedto"), "s1.dat");
    // The load brought back the handler names that were set when the game was saved.
    EXPECT_EQ(valueOf(r.out, "loadedfrom"), "s1.dat");
    // Reaching `end` means the pass after the load skipped the round-0 branches, so g.round kept
    // its value across the load.
    EXPECT_EQ(valueOf(r.out, "end"), "1");
}

// string.dump produces a binary chunk. Both loadstring and e:include of the file written from it
// are refused.
TEST(Lua, PrecompiledChunksAreRefusedOutsideArchives) {
    TempDir game;
    const RunResult r = runScenario(
        game, kPrelude +
                  "[lua]\n"
                  "local bytes = string.dump(function() return 1 end)\n"
                  "local f, message = loadstring(bytes)\n"
                  "refused = message\n"
                  "local file = io.open('chunk.luac', 'wb') file:write(bytes) file:close()\n"
                  "function check(e) set(e, 'refused', refused) e:include('chunk.luac') end\n"
                  "[/lua]\n"
                  "[calllua function=\"check\"]\n");
    // loadstring returns the refusal as its error message instead of a function.
    EXPECT_THAT(valueOf(r.out, "refused"), HasSubstr("precompiled Lua chunks are not accepted"));
    // The refusal from e:include shows up as a log line.
    EXPECT_THAT(r.err, HasSubstr("Lua: precompiled Lua chunks are not accepted"));
}

// The script exits with 7, so its status is distinguishable from the 0 returned for refused
// programs.
TEST(Lua, ShellExecuteRunsOnlyProgramsOfTheGameFolder) {
    TempDir game;
    game.write("tools/seven.sh", "#!/bin/sh\nexit 7\n");
    // owner_all gives the owner execute permission, without which the script could not be run.
    std::filesystem::permissions(game.path() + "/tools/seven.sh",
                                 std::filesystem::perms::owner_all);
    const RunResult r = runScenario(
        game,
        kPrelude +
            "[lua]\n"
            "function run(e)\n"
            "  set(e, 'inside', e:callShellExecute({file = 'tools/seven.sh', block = true}))\n"
            "  set(e, 'outside', e:callShellExecute({file = '/bin/true', block = true}))\n"
            "  set(e, 'up', e:callShellExecute({file = '../../../bin/true; touch x', block = "
            "true}))\n"
            "end\n"
            "[/lua]\n"
            "[calllua function=\"run\"]\n");
    // With block = true, the call waits for the program and answers its exit status.
    EXPECT_EQ(valueOf(r.out, "inside"), "7");
    // A program outside the game folder is not run and answers 0.
    EXPECT_EQ(valueOf(r.out, "outside"), "0");
    // A path climbing out of the game folder is refused the same way.
    EXPECT_EQ(valueOf(r.out, "up"), "0");
    EXPECT_THAT(r.err, HasSubstr("callShellExecute runs only programs inside the game folder"));
    // No file x was made, so the "; touch x" part of the name never ran as a command.
    EXPECT_FALSE(game.exists("x"));
}

// Three calls name a file or index that does not exist; the fourth moves to the start of
// other.iet.
TEST(Lua, SetScriptStackRefusesPositionsThatDoNotExist) {
    TempDir game;
    game.write("other.iet", "[var name=\"other\" data=\"1\"]\n");
    const RunResult r =
        runScenario(game, kPrelude +
                              "[lua]\n"
                              "function go(e)\n"
                              "  e:setScriptStack({file = 'missing.iet'})\n"
                              "  e:setScriptStack({index = 100000})\n"
                              "  e:setScriptStack({index = -1})\n"
                              "  e:setScriptStack({file = 'other.iet', index = 0})\n"
                              "end\n"
                              "[/lua]\n"
                              "[calllua function=\"go\"]\n"
                              "[var name=\"stayed\" data=\"1\"]\n");
    // Each of the three invalid positions is logged and ignored.
    EXPECT_EQ(countOf(r.err, "setScriptStackの引数が不正です"), 3u);
    // The valid call moved the scenario into other.iet, which ran from index 0.
    EXPECT_EQ(valueOf(r.out, "other"), "1");
    // main.iet was left for good, so its following line never ran.
    EXPECT_EQ(valueOf(r.out, "stayed"), "<absent>");
}

// Bad arguments and missing files are logged while the Lua function goes on to its last line.
TEST(Lua, WrongArgumentsAreDebugLinesNotErrors) {
    TempDir game;
    // Found by require('lib.helper'), which maps the dots to folders within the game folder.
    game.write("lib/helper.lua", "helper = 5\n");
    const RunResult r =
        runScenario(game, kPrelude +
                              "[lua]\n"
                              "function go(e)\n"
                              "  e:include()\n"
                              "  e:var({})\n"
                              "  e:tag(3)\n"
                              "  e:include('missing.lua')\n"
                              "  local ok = pcall(require, 'lib.helper')\n"
                              "  local system = pcall(require, 'lpeg')\n"
                              "  set(e, 'required', tostring(ok) .. '/' .. tostring(helper))\n"
                              "  set(e, 'system', tostring(system))\n"
                              "  set(e, 'socket', socket and socket._VERSION or 'none')\n"
                              "end\n"
                              "[/lua]\n"
                              "[calllua function=\"go\"]\n");
    // Each wrong call gives its own log line, prefixed "Lua: ".
    EXPECT_THAT(r.err, HasSubstr("Lua: includeの引数が不正です"));
    EXPECT_THAT(r.err, HasSubstr("Lua: varの引数が不正です"));
    EXPECT_THAT(r.err, HasSubstr("Lua: tagの引数が不正です"));
    EXPECT_THAT(r.err, HasSubstr("Lua: includeで対象のファイルが見つかりません"));
    // require succeeded and ran the module, whose global `helper` holds 5.
    EXPECT_EQ(valueOf(r.out, "required"), "true/5");
    // Modules come from the game folder (and LuaSocket from the system) only.
    EXPECT_EQ(valueOf(r.out, "system"), "false");
    // The socket global exists and its _VERSION names LuaSocket.
    EXPECT_THAT(valueOf(r.out, "socket"), HasSubstr("LuaSocket"));
}

}  // namespace
}  // namespace velmira
