// takess and savess as a game author uses them: a small game run by the headless runner,
// checked through the PNG file it writes into its save folder and its log.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "render/surface.h"
#include "run_velmira.h"

namespace velmira {
namespace {

using ::testing::HasSubstr;

TEST(SavedScreenshots, SavessWritesTheKeptStagePictureIntoTheSaveFolder) {
    test::TempDir game;
    game.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\nWIDTH=64\nHEIGHT=48\n");
    // A green band at the top and a red one at the bottom are kept by takess (frame 5 keeps
    // the picture of frame 4); the green band goes before the picture is saved.
    game.write("main.iet",
               "[lyc id=\"top\" width=\"64\" height=\"8\" color=\"00FF00\"]"
               "[lyc id=\"low\" width=\"64\" height=\"8\" color=\"FF0000\"]"
               "[lyprop id=\"low\" top=\"40\"][flip][wait time=\"50\"][takess]"
               "[lydel id=\"top\"][flip][wait time=\"50\"]"
               "[savess file=\"thumbs/t\" width=\"16\" height=\"12\"]"
               "[savess file=\"../t\"][savess file=\"t\" width=\"0\"][stop]");
    const test::RunResult r = test::runGame(game, {"--frames", "12", "--log", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("[savess file=\"../t\"] 書き込み先ファイルが作成できません。"));
    EXPECT_THAT(r.err, HasSubstr("[savess file=\"t\" width=\"0\"] 不正なパラメータです。"));
    const std::string key = "\nSaveDataPath=";
    const std::size_t at = r.out.find(key) + key.size();
    const std::string saveFolder = r.out.substr(at, r.out.find('\n', at) - at);
    CSurface thumb;
    ASSERT_FALSE(test::readPng(saveFolder + "/thumbs/t.png", thumb)) << r.out;
    ASSERT_EQ(thumb.width(), 16);
    ASSERT_EQ(thumb.height(), 12);
    const auto rgb = [&thumb](int x, int y) {
        return static_cast<std::uint32_t>(thumb.pixel(x, y)) & 0xFFFFFFu;
    };
    EXPECT_EQ(rgb(3, 0), 0x00FF00u);
    EXPECT_EQ(rgb(3, 5), 0x000000u);
    EXPECT_EQ(rgb(3, 11), 0xFF0000u);
    EXPECT_FALSE(game.exists("../t.png"));
}

}  // namespace
}  // namespace velmira
