/*
 * Runs a table of small games through the headless runner and checks each one by text found in its
 * variable dump and its log. Every case gets fresh game and home folders and a default system.ini
 * that sets UTF-8, then its own files. Each game is started with --headless --dump-vars - followed
 * by the case's options. Standard output and standard error are joined, so a present or absent
 * string may match either the dump or the log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "run_velmira.h"

namespace velmira {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Small games run through the headless runner, checked by their variable dump and log.
struct ScenarioCase {
    // Names the case in every failure message.
    const char* what;
    // Maps each file name to its contents. These files are written after the default system.ini,
    // so a case that lists system.ini replaces the default.
    std::map<std::string, std::string> files;  // main.iet and any others
    // Appended after --headless --dump-vars - and before the game folder, which always stays the
    // last argument.
    std::vector<std::string> options;
    std::vector<std::string> present;  // lines (or log text) that must appear
    // Text that must not appear anywhere in the joined output. Dump lines are matched together
    // with their leading newline, so "\nnever=" catches any value of that variable.
    std::vector<std::string> absent;
};

TEST(RunnerScenarios, ControlFlowMacrosAndModes) {
    // The two automode cases differ only in --frames. At 50 frames the click wait has not ended
    // yet and done is absent; at 75 frames it has ended.
    const ScenarioCase cases[] = {
        {"the end of a called file returns to the caller; the end of the boot file ends the game",
         {{"main.iet", "[call file=\"sub.iet\"]\n[var name=\"back\" data=\"1\"]\n"},
          {"sub.iet", "[var name=\"insub\" data=\"1\"]\n"}},
         {},
         {"\nback=1\n", "\ninsub=1\n"},
         {}},
        {"a missing call label is logged and changes nothing",
         {{"main.iet",
           "[call file=\"main.iet\" label=\"nowhere\"]\n[var name=\"after\" data=\"1\"]\n"}},
         {"--log", "-"},
         {"\nafter=1\n", "指定された場所は見つかりません。"},
         {}},
        {"macro attributes are locals of the call; the newest macro file wins",
         {{"main.iet",
           "[macroadd file=\"more.iet\"]\n[greet a=\"7\"]\n[var name=\"outside\" data=\"$a\"]\n"},
          {"macro.iet", "*greet\n[var name=\"first\" data=\"$a\"]\n[return]\n"},
          {"more.iet", "*greet\n[var name=\"second\" data=\"$a\"]\n[return]\n"}},
         {},
         {"\nsecond=7\n", "\noutside=0\n"},
         {"\nfirst="}},
        {"$$ evaluates the text held in a variable",
         {{"main.iet",
           "[var name=\"w\" data=\"3\"]\n[var name=\"v\" data=\"w\"]\n"
           "[var name=\"r\" data=\"$$v\"]\n[var name=\"sum\" data=\"$1+2\"]\n"}},
         {},
         {"\nr=3\n", "\nsum=3\n"},
         {}},
        {"automode ends a click wait s.automodewait ms after the text is complete (too early)",
         {{"main.iet",
           "[exec command=\"automode\"]\nテキスト@\n[var name=\"done\" data=\"1\"]\n[stop]\n"}},
         {"--frames", "50"},
         {"\ns.status.automode=1\n"},
         {"\ndone=1\n"}},
        {"automode ends a click wait s.automodewait ms after the text is complete",
         {{"main.iet",
           "[exec command=\"automode\"]\nテキスト@\n[var name=\"done\" data=\"1\"]\n[stop]\n"}},
         {"--frames", "75"},
         {"\ndone=1\n"},
         {}},
        {"a timed wait ends while skipping: the clock still moves by each frame's time",
         {{"main.iet",
           "[exec command=\"skip\"]\n[wait time=\"100\"]\n[var name=\"done\" data=\"1\"]\n"
           "[stop]\n"}},
         {"--frames", "20"},
         {"\ndone=1\n"},
         {}},
        {"a false if that is never closed skips the rest of its file",
         {{"main.iet", "[call file=\"sub.iet\"]\n[var name=\"back\" data=\"$back+1\"]\n"},
          {"sub.iet",
           "[var name=\"runs\" data=\"$runs+1\"]\n[if estimate=\"0\"]\n"
           "[var name=\"never\" data=\"1\"]\n"}},
         {"--frames", "10", "--log", "-"},
         {"\nback=1\n", "\nruns=1\n", "if に対応する /if が見つかりません。"},
         {"\nnever="}},
        {"a false loop that is never closed skips the rest of its file",
         {{"main.iet",
           "[var name=\"runs\" data=\"$runs+1\"]\n[loop estimate=\"0\"]\n"
           "[var name=\"never\" data=\"1\"]\n"}},
         {"--frames", "10"},
         {"\nruns=1\n"},
         {"\nnever="}},
        {"a false condition with no target at all (built by tag) skips the rest of its file",
         {{"main.iet",
           "[var name=\"runs\" data=\"$runs+1\"]\n[tag data=\"if,estimate,0\"]\n"
           "[var name=\"never\" data=\"1\"]\n"}},
         {"--frames", "10"},
         {"\nruns=1\n"},
         {"\nnever="}},
        {"character references and percent escapes that decode to NUL are dropped",
         {{"main.iet",
           "[var name=\"cr\" system=\"character_reference_to_utf8\" source=\"a&#;b\"]\n"
           "[var name=\"ud\" system=\"url_decode\" source=\"c%zzd\"]\n"}},
         {},
         {"\ncr=ab\n", "\nud=cd\n"},
         {}},
        {"DEBUG_MODE=1 writes the log to standard error without --log",
         {{"system.ini", "[WINDOWS]\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=1\n"},
          {"main.iet", "[nosuchtag]\n"}},
         {},
         {"[nosuchtag] 未知のタグ、または未定義のマクロです。"},
         {}},
        {"[debug mode=1] turns the console log on",
         {{"main.iet",
           "[nosuchtag a=\"1\"]\n[debug mode=\"1\" level=\"1\"]\n[nosuchtag a=\"2\"]\n"}},
         {},
         {"[nosuchtag a=\"2\"] 未知のタグ"},
         {"[nosuchtag a=\"1\"]"}},
        {"exec skip twice returns command skip to its previous value",
         {{"main.iet",
           "[exec command=\"skip\"]\n[var name=\"once\" data=\"$s.status.commandskip\"]\n"
           "[exec command=\"skip\"]\n"}},
         {},
         {"\nonce=1\n", "\ns.status.commandskip=0\n"},
         {}},
    };
    for (const auto& c : cases) {
        // Each case gets new folders, so nothing a case writes into its game or home folder
        // reaches the next case.
        test::TempDir game, home;
        game.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
        for (const auto& [name, text] : c.files)
            game.write(name, text);
        std::vector<std::string> args = {"--headless", "--dump-vars", "-"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(game.path());
        // Unlike runGame, this passes no XDG_DATA_HOME entry and no --input script. The runtime
        // folder, the home and the working folder all point at the case's own home.
        const test::RunResult r = test::runVelmira(
            args, {"XDG_RUNTIME_DIR=" + home.path(), "HOME=" + home.path()}, home.path());
        // EXPECT is used rather than ASSERT, so a bad exit status still lets the string checks
        // below run and report every mismatch of the case.
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
        // With --log - or DEBUG_MODE the log goes to standard error, while the dump goes to
        // standard output; joining them lets one list cover both.
        const std::string all = r.out + r.err;
        for (const auto& p : c.present)
            EXPECT_THAT(all, HasSubstr(p)) << c.what;
        for (const auto& a : c.absent)
            EXPECT_THAT(all, Not(HasSubstr(a))) << c.what;
    }
}

}  // namespace
}  // namespace velmira
