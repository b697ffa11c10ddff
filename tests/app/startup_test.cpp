/*
 * Runs the velmira binary as a child process through test::runVelmira and checks its exit status,
 * stderr diagnostics and the variable dump on stdout. Most runs use `--headless --frames 0
 * --dump-vars -`, so start-up runs and the sorted variable lines are printed. The fixture gives
 * each test a game folder and a separate home folder. The child's XDG runtime, XDG data and HOME
 * paths all point into that home folder, so instance locks and per-user data stay private to the
 * test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/charset.h"
#include "fs/archive_builder.h"
#include "platform/instance_lock.h"
#include "platform/text_codec.h"
#include "run_velmira.h"

namespace velmira {
namespace {

using test::RunResult;
using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

// Splits text at '\n' with getline, so a text ending in a newline yields no empty last entry:
// "a\nb\n" gives {"a", "b"}.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// A game folder and private runtime and data folders for one run.
class StartupTest : public ::testing::Test {
protected:
    TempDir game, home;
    // All three variables point into `home`, so lock files and data written by the child stay
    // inside the test's own folder.
    std::vector<std::string> env() const {
        return {"XDG_RUNTIME_DIR=" + home.path(), "XDG_DATA_HOME=" + home.path() + "/data",
                "HOME=" + home.path()};
    }
    RunResult run(std::vector<std::string> args) {
        // Launcher options come first and the caller's arguments follow, so the game path and game
        // arguments are parsed after them.
        std::vector<std::string> all = {"--headless", "--frames", "0", "--dump-vars", "-"};
        all.insert(all.end(), args.begin(), args.end());
        // `home.path()` is passed as runVelmira's third argument.
        return test::runVelmira(all, env(), home.path());
    }
    RunResult runGame(std::vector<std::string> gameArgs = {}) {
        std::vector<std::string> args = {game.path()};
        args.insert(args.end(), gameArgs.begin(), gameArgs.end());
        return run(args);
    }
};

// Argument parsing is traced in the expectations below. "-fsr" is followed by another option
// ("/s"), so it gets an empty value. "/s" takes "a b" as its value. "x\y" is the first positional
// argument, index 0, and its backslash is doubled in the dump. HEIGHT is absent from the ini, so
// it falls back to 600.
TEST_F(StartupTest, DumpsTheApplicationVariablesSorted) {
    game.write("system.ini", "[WINDOWS]\nWIDTH=1024\nCHARSET=UTF-8\nSAVEPATH=Save\\Data\n");
    game.write("main.iet", "hello@\n");
    const RunResult r = runGame({"-fsr", "/s", "a b", "x\\y"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto l = lines(r.out);
    EXPECT_TRUE(std::is_sorted(l.begin(), l.end()));
    EXPECT_THAT(l, ::testing::IsSupersetOf(std::vector<std::string>{
                       "ApplicationArguments[0]=x\\\\y",
                       "ApplicationArguments[fsr]=",
                       "ApplicationArguments[s]=a b",
                       "GameDataPath=" + game.path(),
                       "SaveDataPath=" + game.path() + "/Save/Data",
                       "ini.Width=1024",
                       "ini.Height=600",
                       "ini.Charset=UTF-8",
                       "ini.Boot=main.iet",
                       "ini.SideCut=0",
                       "ini.SavePathCSIDL=-1",
                       "ini.FontCacheSize=0",
                   }));
    // Exactly 21 ini.* lines are expected: every system.ini setting is dumped, including defaults
    // for keys the file leaves out.
    EXPECT_EQ(std::count_if(l.begin(), l.end(),
                            [](const std::string& s) { return s.rfind("ini.", 0) == 0; }),
              21);
    // Only the leading "/" is checked, since the executable's absolute path depends on the build.
    EXPECT_THAT(r.out, HasSubstr("ApplicationPath=/"));
    // SAVEPATH's backslash becomes a path separator and the folder is created, but nothing is put
    // inside it.
    EXPECT_TRUE(game.exists("Save/Data"));
    EXPECT_FALSE(game.exists("Save/Data/dummy"));
}

// The cases cover the following. With no ini at all, Width 800, Charset SHIFT_JIS and Boot
// main.iet are the defaults. A non-numeric WIDTH reads as 0. RESIZABLE=2 is dumped as 1. A
// lower-case [windows] section is not read, so WIDTH keeps 800. A UTF-8 BOM and CRLF line ends are
// accepted.
TEST_F(StartupTest, SettingsFromSystemIni) {
    struct Case {
        const char* ini;  // nullptr: no system.ini at all
        std::vector<std::string> expected;
    } cases[] = {
        {nullptr, {"ini.Width=800", "ini.Charset=SHIFT_JIS", "ini.Boot=main.iet"}},
        {"[WINDOWS]\nWIDTH=abc\n", {"ini.Width=0"}},
        {"[WINDOWS]\nCHARSET=utf-8\nRESIZABLE=2\n", {"ini.Charset=utf-8", "ini.Resizable=1"}},
        {"[windows]\nWIDTH=1\n", {"ini.Width=800"}},
        {"\xEF\xBB\xBF[WINDOWS]\r\nHEIGHT=720\r\nSIDE_PICTURE=side\\pic.png\r\n",
         {"ini.Height=720", "ini.SidePicture=side\\\\pic.png"}},
    };
    // Each case gets a fresh game folder, and the ini text is printed with any failure to identify
    // the case.
    for (const auto& c : cases) {
        TempDir g;
        if (c.ini) g.write("system.ini", c.ini);
        g.write("main.iet", "x\n");
        const RunResult r = run({g.path()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_THAT(lines(r.out), ::testing::IsSupersetOf(c.expected)) << (c.ini ? c.ini : "");
    }
}

// With NO_SAVE the save path is still computed and published, but no folder is created.
TEST_F(StartupTest, NoSaveSetsThePathButCreatesNothing) {
    game.write("system.ini", "[WINDOWS]\nSAVEPATH=Save\\Data\nNO_SAVE=1\n");
    game.write("main.iet", "x\n");
    const RunResult r = runGame();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("SaveDataPath=" + game.path() + "/Save/Data\n"));
    EXPECT_FALSE(game.exists("Save"));
}

// The archives are empty files, yet the pack path reports <OK> because the file exists. Patches
// .000 and .002 exist without .001, and the status line lists the numbers "0 2 " with a trailing
// space. The boot scenario start.iet cannot be read, so the run fails.
TEST_F(StartupTest, MissingBootScenarioShowsTheDiagnosticAndFails) {
    game.write("system.ini", "[WINDOWS]\nBOOT=start.iet\n");
    game.write("game.pfs", "");
    game.write("game.pfs.000", "");
    game.write("game.pfs.002", "");
    const RunResult r = run({game.path() + "/game.pfs"});
    EXPECT_NE(r.status, 0);
    EXPECT_THAT(r.err, HasSubstr("起動エラー"));
    EXPECT_THAT(
        r.err,
        HasSubstr("起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: " + game.path() +
                  "/game.pfs <OK>\nパッチファイル状況: 0 2 \n"
                  "ホームディレクトリ: " +
                  game.path()));
    EXPECT_THAT(r.err, HasSubstr("起動スクリプトパス: start.iet\n"));
    EXPECT_THAT(r.out, HasSubstr("ini.Boot=start.iet"));  // the variables are still dumped
}

// The parent takes the lock through the same home folder the child uses, so the child sees the
// name as running. It then exits with status 0 and writes nothing, not even the variable dump.
// After the lock is released, a run proceeds and dumps the name exactly as written.
TEST_F(StartupTest, SecondInstanceExitsSilently) {
    // The name comes from game data and must not be able to point anywhere.
    game.write("system.ini", "[WINDOWS]\nPREVENT_MULTIPLE_PROCESS=../../x/y\n");
    game.write("main.iet", "x\n");
    auto lock = createFileInstanceLock(home.path());
    ASSERT_EQ(lock->acquire("../../x/y"), IInstanceLock::Result::Acquired);
    const RunResult second = runGame();
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "");
    lock.reset();
    EXPECT_THAT(runGame().out, HasSubstr("ini.PreventMultipleProcess=../../x/y"));
}

// "/c" shows the configured title on stderr; "/p" with a window number and "/s" both run with
// status 0 and no stderr output.
TEST_F(StartupTest, ScreenSaverProtocol) {
    game.write("system.ini",
               "[WINDOWS]\nCHARSET=UTF-8\nSCREEN_SAVER=1\n"
               "SCREEN_SAVER_TITLE=設定はありません\n");
    game.write("main.iet", "x\n");
    const RunResult settings = runGame({"/c"});
    EXPECT_EQ(settings.status, 0);
    EXPECT_THAT(settings.err, HasSubstr("設定はありません"));
    const RunResult preview = runGame({"/p", "1234"});
    EXPECT_EQ(preview.status, 0);
    EXPECT_EQ(preview.err, "");
    const RunResult saver = runGame({"/s"});
    EXPECT_EQ(saver.status, 0);
    EXPECT_EQ(saver.err, "");
}

// Launcher errors use status 2: a path that is neither a folder nor a .pfs file, and an unknown
// option, whose name is echoed. --help and --version print to stdout.
TEST_F(StartupTest, LauncherMessages) {
    const RunResult missing = run({game.path() + "/nowhere"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_THAT(missing.err, HasSubstr("no game folder or .pfs file"));
    const RunResult help = test::runVelmira({"--help"}, env(), home.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("--headless"));
    const RunResult version = test::runVelmira({"--version"}, env(), home.path());
    EXPECT_THAT(version.out, ::testing::StartsWith("velmira "));
    const RunResult bad = test::runVelmira({"--bogus"}, env(), home.path());
    EXPECT_EQ(bad.status, 2);
    EXPECT_THAT(bad.err, HasSubstr("--bogus"));
}

// Runs 120 headless frames without --dump-vars; only a clean exit is checked.
TEST_F(StartupTest, RunsEmptyHeadlessFrames) {
    game.write("main.iet", "x\n");
    const RunResult r =
        test::runVelmira({"--headless", "--frames", "120", game.path()}, env(), home.path());
    EXPECT_EQ(r.status, 0) << r.err;
}

// An archive of the given version holding `entries` (path, bytes), as game authors build it.
std::string packArchive(int version, std::vector<std::pair<std::string, std::string>> entries,
                        const CArchiveKey& key = kDefaultPackIndexKey) {
    // The version and index key go into the build options, so tests can make archives the default
    // key cannot read.
    CArchiveBuildOptions options;
    options.version = version;
    options.indexKey = key;
    CArchiveBuilder builder(options);
    for (auto& [path, bytes] : entries)
        builder.addBytes(path, bytes);
    // build() returns an optional; a failed build writes an empty archive, which the test sees as
    // a load failure.
    return builder.build().value_or("");
}

// The root archive uses version 9 and its patch .001 uses version 2. The patch's system.ini wins
// (WIDTH 320 over 640), and the game data path is the folder holding game.pfs.
TEST_F(StartupTest, APfsGameIsTheRootArchiveWithItsPatches) {
    // system.ini and the boot scenario come from the archive; patch .001 replaces system.ini.
    game.write("game.pfs", packArchive(9, {{"system.ini", "[WINDOWS]\nWIDTH=640\nBOOT=s\\b.iet\n"},
                                           {"s\\b.iet", "x\n"}}));
    game.write("game.pfs.001",
               packArchive(2, {{"system.ini", "[WINDOWS]\nWIDTH=320\nBOOT=s\\b.iet\n"}}));
    const RunResult r = run({game.path() + "/game.pfs"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("ini.Width=320\n"));
    EXPECT_THAT(r.out, HasSubstr("GameDataPath=" + game.path() + "\n"));
}

// The archive is written with a key that differs from the default in one byte.
TEST_F(StartupTest, RootPfsInTheGameFolderAndAKeyFromTheEnvironment) {
    CArchiveKey key = kDefaultPackIndexKey;
    key[19] ^= 0x5a;
    game.write(
        "root.pfs",
        packArchive(7, {{"system.ini", "[WINDOWS]\nHEIGHT=480\n"}, {"main.iet", "x\n"}}, key));
    std::vector<std::string> args = {"--headless",  "--frames", "0",
                                     "--dump-vars", "-",        game.path()};
    std::vector<std::string> environment = env();
    const RunResult wrongKey = test::runVelmira(args, environment, home.path());
    // "<OK>" only says root.pfs exists; its index cannot be read with the default key.
    EXPECT_NE(wrongKey.status, 0);  // the archive does not load: no boot scenario
    EXPECT_THAT(wrongKey.err, HasSubstr("/root.pfs <OK>"));
    // With the key given through kPackKeyEnvironment, in the form formatArchiveKey writes, the
    // same archive loads and its HEIGHT is read.
    environment.push_back(std::string(kPackKeyEnvironment) + "=" + formatArchiveKey(key));
    const RunResult r = test::runVelmira(args, environment, home.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("ini.Height=480\n"));
}

// "BOOT=start" gains the .iet extension, while an empty or blank BOOT falls back to main.iet. One
// frame is enough for the scenario to run and set `booted`. The surrounding "\n" makes the match a
// whole line.
TEST_F(StartupTest, TheBootScenarioIsFoundAsTheEngineLoadsIt) {
    struct Case {
        const char* boot;  // the BOOT line of system.ini
        const char* file;  // the scenario present
    } cases[] = {
        {"BOOT=start", "start.iet"},
        {"BOOT=start.iet", "start.iet"},
        {"BOOT=", "main.iet"},
        {"BOOT=  ", "main.iet"},
    };
    for (const auto& c : cases) {
        TempDir g;
        g.write("system.ini", std::string("[WINDOWS]\n") + c.boot + "\n");
        g.write(c.file, "[var name=\"booted\" data=\"1\"]\n");
        const RunResult r = test::runVelmira(
            {"--headless", "--frames", "1", "--dump-vars", "-", g.path()}, env(), home.path());
        EXPECT_EQ(r.status, 0) << c.boot << "\n" << r.err;
        EXPECT_THAT(r.out, HasSubstr("\nbooted=1\n")) << c.boot;
    }
}

// The copy named "play" sits in the game folder, and the game is found beside it. After "--", "x"
// is not taken as a game folder even though x/main.iet exists. "--frames" becomes the named
// argument "-frames", losing one leading dash.
TEST_F(StartupTest, DoubleDashEndsTheLauncherOptionsAndGameDetection) {
    // A game shipped beside its own copy of the executable.
    const std::string binary = game.path() + "/play";
    std::filesystem::copy_file(VELMIRA_BINARY, binary);
    game.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
    game.write("main.iet", "x\n");
    game.write("x/main.iet", "x\n");  // a folder named like the argument is still no GAME
    const RunResult r = test::runVelmiraAt(
        binary, {"--headless", "--frames", "0", "--dump-vars", "-", "--", "x", "--frames"}, env(),
        game.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(lines(r.out), ::testing::IsSupersetOf(std::vector<std::string>{
                                  "ApplicationArguments[0]=x", "ApplicationArguments[-frames]=",
                                  "GameDataPath=" + game.path()}));
}

// An existing save folder keeps the player's file unchanged.
TEST_F(StartupTest, CreatingTheSaveFolderLeavesItsFilesAlone) {
    game.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\nSAVEPATH=save\\deep\n");
    game.write("main.iet", "x\n");
    game.write("save/deep/dummy", "the player's own file");
    const RunResult r = runGame();
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream kept(game.path() + "/save/deep/dummy", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the player's own file");
    // A new save folder is created, with nothing in it but the system data the engine saves
    // when the scenario ends.
    TempDir other;
    other.write("system.ini", "[WINDOWS]\nSAVEPATH=save\\deep\n");
    other.write("main.iet", "x\n");
    ASSERT_EQ(run({other.path()}).status, 0);
    EXPECT_TRUE(std::filesystem::is_directory(other.path() + "/save/deep"));
    // Names are sorted because directory_iterator gives no order; the engine's saveg.dat and
    // system.dat must be the only entries.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(other.path() + "/save/deep"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"saveg.dat", "system.dat"}));
}

TEST_F(StartupTest, AShiftJisSystemIniKeepsEveryKey) {
    // 語 ends in the byte 0xEA, which in UTF-8 would announce two more bytes.
    const std::string title = *utf8ToCharset("英語", kCharsetShiftJis);
    // Line ends mix LF and CRLF. WIDTH and HEIGHT each follow a line ending in the Shift_JIS
    // title, so a reader that takes that last byte as a lead byte would lose those keys.
    game.write("system.ini", "[WINDOWS]\nSCREEN_SAVER_TITLE=" + title + "\nWIDTH=640\r\n" +
                                 "SIDE_PICTURE=" + title + "\r\nHEIGHT=480\n");
    game.write("main.iet", "x\n");
    const RunResult r = runGame();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(lines(r.out), ::testing::IsSupersetOf(std::vector<std::string>{
                                  "ini.ScreenSaverTitle=" + title, "ini.Width=640",
                                  "ini.SidePicture=" + title, "ini.Height=480"}));
}

// With no system.ini pack and no root.pfs, the diagnostic reports root.pfs as <NG> and an empty
// patch list. Both the home and save directories are the game folder, and the boot path is
// main.iet; the exit status is 1.
TEST_F(StartupTest, TheBootFailureNamesThePackLookedFor) {
    game.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
    const RunResult r = runGame();
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(
        r.err,
        HasSubstr("起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: " + game.path() +
                  "/root.pfs <NG>\nパッチファイル状況: \n"
                  "ホームディレクトリ: " +
                  game.path() + "\nセーブディレクトリ: " + game.path() +
                  "\n起動スクリプトパス: main.iet\n"));
}

// Without system.ini the charset defaults to Shift_JIS, so UTF-8 arguments are converted. "-名前"
// takes the next argument as its value, and the rest are numbered from 0.
TEST_F(StartupTest, TheGameArgumentsAreInTheGamesCharset) {
    game.write("main.iet", "x\n");
    const RunResult sjis = runGame({"-名前", "値 です", "日本語", "josé"});
    ASSERT_EQ(sjis.status, 0) << sjis.err;
    const auto inSjis = [](const std::string& utf8) {
        return *utf8ToCharset(utf8, kCharsetShiftJis);
    };
    // A character without a Shift_JIS form becomes '?'.
    EXPECT_THAT(
        lines(sjis.out),
        ::testing::IsSupersetOf(std::vector<std::string>{
            "ApplicationArguments[" + inSjis("名前") + "]=" + inSjis("値 です"),
            "ApplicationArguments[0]=" + inSjis("日本語"), "ApplicationArguments[1]=jos?"}));
    // Once CHARSET=UTF-8 is set, arguments are dumped unchanged.
    game.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
    const RunResult utf8 = runGame({"日本語"});
    EXPECT_THAT(lines(utf8.out), ::testing::Contains("ApplicationArguments[0]=日本語"));
}

}  // namespace
}  // namespace velmira
