// The velmira-script command-line tool, run as authors run it.
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/charset.h"
#include "platform/text_codec.h"
#include "script/scenario_loader.h"
#include "support/temp_dir.h"

namespace velmira {
namespace {

// The result of one tool run. status stays -1 when popen fails or the tool does not exit normally.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the tool in `folder` with `arguments` (already quoted for the shell).
ToolRun runTool(const std::string& folder, const std::string& arguments) {
    // Standard error goes to a file in its own temporary folder, so the pipe carries only standard
    // output.
    test::TempDir errors;
    const std::string command = "cd '" + folder + "' && '" VELMIRA_TOOLS_DIR "/velmira-script' " +
                                arguments + " 2>'" + (errors / "err") + "'";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    const int raw = ::pclose(pipe);
    // pclose returns a wait status; WIFEXITED and WEXITSTATUS turn it into the exit code.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = test::readFile(errors / "err");
    return run;
}

// Exit codes, as the cases show: 0 for clean files, 1 for scenario errors or a missing file, and 2
// for a missing file argument or an unknown command. Names without an extension resolve to .iet,
// and each message is printed as "file(line): message".
TEST(ScriptTool, CheckPrintsErrorsAndSetsTheExitStatus) {
    test::TempDir dir;
    test::writeFile(dir / "good.iet", "[l]ok\n");
    test::writeFile(dir / "bad.iet", "[l]\n[else]\n[if]\n");
    // Shift_JIS source: the message comes out in UTF-8.
    test::writeFile(dir / "sjis.iet", *utf8ToCharset("[l]表\n[/loop]\n", kCharsetShiftJis));

    EXPECT_EQ(runTool(dir.path(), "check good.iet").status, 0);
    const ToolRun bad = runTool(dir.path(), "check good bad");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out,
              "bad.iet(2): else に対応する if が見つかりません。\n"
              "bad.iet(3): if に対応する /if が見つかりません。\n");
    const ToolRun sjis = runTool(dir.path(), "check --charset sjis sjis.iet");
    EXPECT_EQ(sjis.status, 1);
    EXPECT_EQ(sjis.out, "sjis.iet(2): /loop に対応する loop が見つかりません。\n");
    EXPECT_EQ(runTool(dir.path(), "check missing.iet").status, 1);
    EXPECT_EQ(runTool(dir.path(), "check").status, 2);
    EXPECT_EQ(runTool(dir.path(), "frobnicate x").status, 2);
}

// With no option, the charset comes from CHARSET in the [WINDOWS] section of system.ini. Only the
// exact value UTF-8 selects UTF-8 (lower-case utf-8 does not); anything else, or no file, gives
// Shift_JIS. --charset overrides system.ini. Read as Shift_JIS, this source leaves [if] unclosed,
// so the check fails.
TEST(ScriptTool, ScenariosAreReadInTheCharsetTheEngineUses) {
    // UTF-8 text whose bytes, read as Shift_JIS, swallow the [ of [/if].
    const std::string scenario = "「日本語の文章です。」\n[if exp=\"1\"]あ[/if]\n";
    const std::string unclosed = "if に対応する /if が見つかりません。";
    struct Case {
        const char* systemIni;  // nullptr: none
        const char* option;
        int status;
        const char* charset;  // as the tool names it on standard error
    } cases[] = {
        {nullptr, "", 1, "Shift_JIS"},
        {"[WINDOWS]\n", "", 1, "Shift_JIS"},
        {"[WINDOWS]\nCHARSET=utf-8\n", "", 1, "Shift_JIS"},
        {"[WINDOWS]\nCHARSET=UTF-8\n", "", 0, "UTF-8"},
        {nullptr, "--charset utf8 ", 0, "UTF-8"},
        {"[WINDOWS]\nCHARSET=UTF-8\n", "--charset sjis ", 1, "Shift_JIS"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        test::writeFile(dir / "u.iet", scenario);
        if (c.systemIni) test::writeFile(dir / "system.ini", c.systemIni);
        const ToolRun run = runTool(dir.path(), std::string("check ") + c.option + "u.iet");
        // The label for failure messages is the system.ini text, or "(none)", followed by the
        // option.
        const std::string label = std::string(c.systemIni ? c.systemIni : "(none)") + c.option;
        EXPECT_EQ(run.status, c.status) << label;
        if (c.status != 0) {
            EXPECT_THAT(run.out, ::testing::HasSubstr(unclosed)) << label;
        }
        EXPECT_THAT(run.err, ::testing::HasSubstr(c.charset)) << label;
    }
}

// dump prints the hidden index attribute as <index> and escapes the newline joined by a backslash
// as \n. Labels are listed with the block index they point at.
TEST(ScriptTool, DumpShowsBlocksHiddenJumpsAndLabels) {
    test::TempDir dir;
    test::writeFile(dir / "a.iet", "*top\n[if exp=\"x\"]A\\\nB[/if]\n");
    const ToolRun run = runTool(dir.path(), "dump a.iet");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "blocks: 2\n"
              "     0  line     2  [if <index>=\"2\" exp=\"x\"]\n"
              "     1  line     3  [print data=\"A\\nB\"]\n"
              "labels: 1\n"
              "     0  *top\n");
}

// compile creates the missing out folder. Parsing its output sets compiled and gives the same
// blocks and labels as the source. On a scenario error it exits 1 and writes no file.
TEST(ScriptTool, CompiledOutputLoadsLikeTheSource) {
    test::TempDir dir;
    const std::string source = "*a\n[loop]x[/loop]\n[lua]y()[/lua]\n*b\n";
    test::writeFile(dir / "s.iet", source);
    EXPECT_EQ(runTool(dir.path(), "compile s -o out/s.vsb").status, 0);
    const auto compiled = parseScenario(test::readFile(dir / "out/s.vsb"), kCharsetUtf8, nullptr);
    const auto parsed = parseScenario(source, kCharsetUtf8, nullptr);
    EXPECT_TRUE(compiled.compiled);
    EXPECT_TRUE(compiled.errors.empty());
    EXPECT_EQ(compiled.scenario.blocks, parsed.scenario.blocks);
    EXPECT_EQ(compiled.scenario.labels, parsed.scenario.labels);

    test::writeFile(dir / "e.iet", "[/if]");
    EXPECT_EQ(runTool(dir.path(), "compile e.iet -o e.vsb").status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "e.vsb"));
}

// eval takes name=value variables, and + also joins strings. The smallest int divided by -1 prints
// the smallest int instead of failing, while division by zero exits with 1.
TEST(ScriptTool, EvalPrintsTheValue) {
    test::TempDir dir;
    EXPECT_EQ(runTool(dir.path(), "eval '1+x*2' x=20").out, "41\n");
    EXPECT_EQ(runTool(dir.path(), "eval \"'a'+s\" s=bc").out, "abc\n");
    EXPECT_EQ(runTool(dir.path(), "eval '(0-2147483647-1)/(0-1)'").out, "-2147483648\n");
    EXPECT_EQ(runTool(dir.path(), "eval '1/0'").status, 1);
}

}  // namespace
}  // namespace velmira
