// Game and save folders whose names Shift_JIS cannot hold, or holds only one way: the
// engine must keep using the folders the system gave it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/charset.h"
#include "fs/archive_builder.h"
#include "platform/text_codec.h"
#include "run_velmira.h"

namespace velmira {
namespace {

using test::RunResult;
using test::TempDir;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

std::string archiveOf(std::vector<std::pair<std::string, std::string>> entries) {
    CArchiveBuilder builder(CArchiveBuildOptions{});
    for (auto& [path, bytes] : entries)
        builder.addBytes(path, bytes);
    return builder.build().value_or("");
}

// Names of everything directly inside `folder`.
std::vector<std::string> listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class GameFolderNamesTest : public ::testing::Test {
protected:
    TempDir parent, home;
    RunResult run(const std::string& game) {
        return test::runVelmira({"--headless", "--frames", "1", "--dump-vars", "-", game},
                                {"XDG_RUNTIME_DIR=" + home.path(),
                                 "XDG_DATA_HOME=" + home.path() + "/data", "HOME=" + home.path()},
                                home.path());
    }
};

// "josé" has no Shift_JIS form; the wave dash converts to Shift_JIS but comes back as the
// full-width tilde.
const char* const kFolderNames[] = {"josé", "〜wave"};

TEST_F(GameFolderNamesTest, AShiftJisGameBootsFromItsRootArchiveAndPatches) {
    for (const char* name : kFolderNames) {
        const std::string folder = parent.path() + "/" + name;
        parent.write(std::string(name) + "/root.pfs",
                     archiveOf({{"system.ini", "[WINDOWS]\nWIDTH=640\n"},
                                {"main.iet", "[var name=\"from\" data=\"root\"]\n"}}));
        parent.write(std::string(name) + "/root.pfs.001",
                     archiveOf({{"main.iet", "[var name=\"from\" data=\"patch\"]\n"}}));
        const RunResult r = run(folder);
        ASSERT_EQ(r.status, 0) << name << "\n" << r.err;
        EXPECT_THAT(r.out, HasSubstr("\nfrom=patch\n")) << name;
        EXPECT_THAT(r.out, HasSubstr("\nini.Width=640\n")) << name;
        // The published path is the game's view of the folder, for display only.
        const std::string shown = textCodec().convertLossy(folder, Encoding::Utf8, Encoding::Cp932);
        EXPECT_THAT(r.out, HasSubstr("\nGameDataPath=" + shown + "\n")) << name;
    }
}

TEST_F(GameFolderNamesTest, FilesAreWrittenAndFoundInTheRealSaveFolder) {
    for (const char* name : kFolderNames) {
        TempDir top;
        const std::string folder = top.path() + "/" + name;
        top.write(std::string(name) + "/system.ini", "[WINDOWS]\nSAVEPATH=save\\data\n");
        top.write(std::string(name) + "/a.txt", "copied");
        top.write(std::string(name) + "/main.iet",
                  "[file command=\"copy\" src=\"a.txt\" dst=\"b.txt\"]\n"
                  "[var name=\"there\" system=\"file_exists\" file=\"b.txt\" save=\"1\"]\n"
                  "[var name=\"when\" system=\"file_update_time\" file=\"b.txt\" noexist=\"no\"]\n"
                  "[lyc id=\"a\" width=\"2\" height=\"2\" color=\"80FF0000\"]\n"
                  "[lysave id=\"a\" file=\"shot\"]\n");
        const RunResult r = run(folder);
        ASSERT_EQ(r.status, 0) << name << "\n" << r.err;
        EXPECT_EQ(listing(top.path()), std::vector<std::string>{name});
        // Beside the files the scenario wrote, the system data the engine saves at the end.
        EXPECT_EQ(listing(folder + "/save/data"),
                  (std::vector<std::string>{"b.txt", "saveg.dat", "shot.png", "system.dat"}))
            << name;
        std::ifstream copied(folder + "/save/data/b.txt", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "copied");
        EXPECT_THAT(r.out, HasSubstr("\nthere=1\n")) << name;
        EXPECT_THAT(r.out, ::testing::Not(HasSubstr("\nwhen=no\n"))) << name;
    }
}

}  // namespace
}  // namespace velmira
