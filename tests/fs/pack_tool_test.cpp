/*
 * Runs the velmira-pack tool as a child process through the shell and checks its exit status and
 * captured output. runTool redirects stdout and stderr into out.txt and err.txt inside the test's
 * folder and reads them back, so each run overwrites the previous capture. The tests drive create,
 * list, extract and verify over formats 0, 5 and 9, a keyed index and damaged or malformed input.
 * They expect status 0 on success, 1 for a damaged archive or a missing entry, and 2 for bad
 * usage.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace velmira {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;
using ::testing::HasSubstr;

// status stays -1 unless the shell exited normally; out and err hold the whole captured streams.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Runs velmira-pack with `args` (already quoted for the shell).
ToolRun runTool(const TempDir& dir, const std::string& args) {
    // The tool path and both redirect targets are single-quoted here, but `args` is appended as
    // is, so callers quote their paths with q.
    const std::string command = std::string("'") + VELMIRA_TOOLS_DIR + "/velmira-pack' " + args +
                                " >'" + (dir / "out.txt") + "' 2>'" + (dir / "err.txt") + "'";
    ToolRun r;
    const int raw = std::system(command.c_str());
    // A run ended by a signal maps to -1, so it never matches an expected 0, 1 or 2.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(dir / "out.txt");
    r.err = readFile(dir / "err.txt");
    return r;
}

// Wraps a path in single quotes so folder names with spaces or non-ASCII characters reach the tool
// as one argument.
std::string q(const std::string& s) {
    return "'" + s + "'";
}

TEST(PackToolTest, CreateListExtractVerifyRoundTrip) {
    TempDir dir;
    writeFile(dir / "src/system.ini", "[WINDOWS]\n");
    // A 70000-byte entry with a non-ASCII name: list must print its size and convert the name back
    // from Shift_JIS.
    writeFile(dir / "src/bg/背景.png", std::string(70000, 'x'));
    writeFile(dir / "src/se/a.ogg", "ogg");
    for (const char* format : {"0", "5", "9"}) {
        SCOPED_TRACE(format);
        const std::string archive = dir / (std::string("g") + format + ".pfs");
        ASSERT_EQ(runTool(dir, std::string("create --format ") + format + " --charset sjis " +
                                   q(dir / "src") + " " + q(archive))
                      .status,
                  0);
        // Entry paths are Shift_JIS with backslashes: the UTF-8 name is not in the index.
        EXPECT_EQ(readFile(archive).find("背景"), std::string::npos);
        // With --charset sjis, list prints names as UTF-8 but keeps the backslash separators
        // stored in the index, one name per line.
        const ToolRun list = runTool(dir, "list --charset sjis " + q(archive));
        ASSERT_EQ(list.status, 0) << list.err;
        EXPECT_THAT(list.out, HasSubstr("70000"));
        EXPECT_THAT(list.out, HasSubstr("bg\\背景.png\n"));
        EXPECT_THAT(list.out, HasSubstr("se\\a.ogg\n"));

        const ToolRun verify = runTool(dir, "verify " + q(archive));
        EXPECT_EQ(verify.status, 0) << verify.err;

        const std::string all = dir / (std::string("all") + format);
        ASSERT_EQ(runTool(dir, "extract --charset sjis -o " + q(all) + " " + q(archive)).status, 0);
        EXPECT_EQ(readFile(all + "/bg/背景.png"), std::string(70000, 'x'));
        EXPECT_EQ(readFile(all + "/system.ini"), "[WINDOWS]\n");

        const std::string one = dir / (std::string("one") + format);
        // Naming one entry after the archive extracts only that entry; the forward slash in
        // se/a.ogg still matches the stored se\a.ogg.
        ASSERT_EQ(runTool(dir, "extract -o " + q(one) + " " + q(archive) + " se/a.ogg").status, 0);
        EXPECT_EQ(readFile(one + "/se/a.ogg"), "ogg");
        EXPECT_FALSE(std::filesystem::exists(one + "/system.ini"));
    }
}

TEST(PackToolTest, KeyOptionMustMatchForKeyedIndices) {
    TempDir dir;
    writeFile(dir / "src/a", "A");
    // Forty hex digits give the 20-byte index key; without --key, list reads the index with the
    // default key, and a two-digit key is a usage error (status 2).
    const std::string key = "00112233445566778899aabbccddeeff00112233";
    ASSERT_EQ(runTool(dir, "create --format 7 --key " + key + " " + q(dir / "src") + " " +
                               q(dir / "k.pfs"))
                  .status,
              0);
    EXPECT_EQ(runTool(dir, "verify --key " + key + " " + q(dir / "k.pfs")).status, 0);
    const ToolRun wrong = runTool(dir, "list " + q(dir / "k.pfs"));
    EXPECT_EQ(wrong.status, 1);
    EXPECT_THAT(wrong.err, HasSubstr("the index is damaged"));
    EXPECT_EQ(runTool(dir, "list --key 12 " + q(dir / "k.pfs")).status, 2);
}

TEST(PackToolTest, ReportsDamagedArchivesAndBadUsage) {
    TempDir dir;
    writeFile(dir / "src/a", std::string(100, 'a'));
    ASSERT_EQ(runTool(dir, "create --format 2 " + q(dir / "src") + " " + q(dir / "a.pfs")).status,
              0);
    std::string bytes = readFile(dir / "a.pfs");
    // Cutting the last 10 bytes leaves the single entry's data running past the end of the file,
    // which verify counts.
    writeFile(dir / "cut.pfs", bytes.substr(0, bytes.size() - 10));  // the entry runs past the end
    const ToolRun cut = runTool(dir, "verify " + q(dir / "cut.pfs"));
    EXPECT_EQ(cut.status, 1);
    EXPECT_THAT(cut.err, HasSubstr("1 entries point outside the file"));

    writeFile(dir / "junk.pfs", "not an archive");
    const ToolRun junk = runTool(dir, "list " + q(dir / "junk.pfs"));
    EXPECT_EQ(junk.status, 1);
    EXPECT_THAT(junk.err, HasSubstr("not a pack archive"));

    // Extracting a name that is not in the archive fails with status 1, not as a usage error.
    EXPECT_EQ(runTool(dir, "extract " + q(dir / "a.pfs") + " -o " + q(dir / "x") + " nope").status,
              1);
    EXPECT_EQ(runTool(dir, "create --format 12 a b").status, 2);
    EXPECT_EQ(runTool(dir, "frobnicate").status, 2);
    // --help exits 0 and must mention every subcommand and option.
    const ToolRun help = runTool(dir, "--help");
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"create", "list", "extract", "verify", "--format", "--key",
                             "--charset", "--output", "--no-progress"})
        EXPECT_THAT(help.out, HasSubstr(word));
}

}  // namespace
}  // namespace velmira
