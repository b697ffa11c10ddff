// Message text as the player sees it: small games run by the headless runner, checked through
// the pixels of screenshots, the variables and the log. Text is drawn in the installed
// Japanese stand-in face unless a game brings its own font; "■" fills most of its cell, so the
// middle of a character's cell shows the text colour.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fs/archive_builder.h"
#include "message_game.h"
#include "render/surface.h"
#include "run_velmira.h"

namespace velmira {
namespace {

using test::RunResult;
using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace message_game;

TEST(MessageText, PlainTextWrapsInsideTheBoxTheFontTagSets) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write("main.iet", kBackground +
                               "\n[chgmsg id=\"message0\"][font left=\"10\" top=\"10\" "
                               "width=\"100\" height=\"100\" size=\"32\" color=\"FF0000\"]\n" +
                               squares(4) + "@\n");
    const CShots r = shoot(game, {2});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    const CSurface& shot = r.shots[0];
    // Three characters fill the 100-pixel line; the fourth starts the next line.
    for (int column = 0; column < 3; ++column)
        EXPECT_PRED2(isColour, rgb(shot, charMiddle(column), lineMiddle(0)), kRed) << column;
    EXPECT_PRED2(isColour, rgb(shot, charMiddle(3), lineMiddle(0)), kBlue);
    EXPECT_PRED2(isColour, rgb(shot, charMiddle(0), lineMiddle(1)), kRed);
    EXPECT_PRED2(isColour, rgb(shot, charMiddle(1), lineMiddle(1)), kBlue);
    // Nothing is drawn outside the box's lines.
    EXPECT_PRED2(isColour, rgb(shot, 5, 5), kBlue);
    EXPECT_THAT(r.run.out, HasSubstr("\ns.current_message_layer=message0\n"));
}

TEST(MessageText, TextThatOverflowsTheBoxWaitsForAClickAndGoesOnOnANewPage) {
    const struct {
        const char* overflow;
        bool waits;
    } cases[] = {{"0", true}, {"1", false}};
    for (const auto& c : cases) {
        TempDir game;
        game.write("system.ini", kSystemIni);
        // The box holds one line of three characters; the fourth overflows.
        game.write("main.iet", kBackground +
                                   "\n[chgmsg id=\"m\"][font left=\"10\" top=\"10\" width=\"100\" "
                                   "height=\"40\" size=\"32\" color=\"FF0000\" overflow=\"" +
                                   c.overflow + "\"]\n" + squares(4) +
                                   "\n[var name=\"after\" data=\"1\"][stop]\n");
        // The click in frame 3 ends the wait the overflow queued.
        const CShots r = shoot(game, {2, 5}, {"--log", "-"}, "3 click 100 100\n");
        ASSERT_EQ(r.run.status, 0) << r.run.err;
        EXPECT_THAT(r.run.out, HasSubstr("\ns.overflowed=1\n")) << c.overflow;
        EXPECT_THAT(r.run.err, HasSubstr("メッセージレイヤーがあふれました。(■)")) << c.overflow;
        EXPECT_THAT(r.run.out, HasSubstr("\nafter=1\n")) << c.overflow;
        // Before the click the page shows the three characters that fit.
        EXPECT_PRED2(isColour, rgb(r.shots[0], charMiddle(2), lineMiddle(0)), kRed) << c.overflow;
        // After it, a waiting game shows the fourth alone on a new page; the other has lost it.
        EXPECT_PRED2(isColour, rgb(r.shots[1], charMiddle(0), lineMiddle(0)), kRed) << c.overflow;
        EXPECT_PRED2(isColour, rgb(r.shots[1], charMiddle(1), lineMiddle(0)),
                     c.waits ? kBlue : kRed)
            << c.overflow;
    }
}

TEST(MessageText, FontTagsStackAndAnUnmatchedEndIsReported) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    // The default record is the bottom of a new layer's stack.
    game.write("main.iet", kBackground +
                               "\n[fontdefault left=\"10\" top=\"10\" width=\"180\" "
                               "height=\"100\" size=\"32\" color=\"FF0000\"][chgmsg id=\"m\"]"
                               "[font color=\"00FF00\"]■[font color=\"FFFF00\" stack=\"0\"]■"
                               "[/font]■[/font]■@\n");
    const CShots r = shoot(game, {2}, {"--log", "-", "--log-level", "3"});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    const CSurface& shot = r.shots[0];
    // Green, then yellow in place of green, then the default red below both; the second
    // `/font` finds only the default and keeps it.
    EXPECT_PRED2(isColour, rgb(shot, charMiddle(0), lineMiddle(0)), 0x00FF00u);
    EXPECT_PRED2(isColour, rgb(shot, charMiddle(1), lineMiddle(0)), 0xFFFF00u);
    EXPECT_PRED2(isColour, rgb(shot, charMiddle(2), lineMiddle(0)), kRed);
    EXPECT_PRED2(isColour, rgb(shot, charMiddle(3), lineMiddle(0)), kRed);
    EXPECT_PRED2(isColour, rgb(shot, charMiddle(4), lineMiddle(0)), kBlue);
    EXPECT_THAT(r.run.err, HasSubstr("対になるfontタグが見つかりません。"));
}

TEST(MessageText, CharactersFadeInOneAfterAnotherThroughTheInList) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write("main.iet",
               kBackground +
                   "\n[chgmsg id=\"m\"][font left=\"10\" top=\"10\" width=\"180\" height=\"100\" "
                   "size=\"32\" color=\"FF0000\"]"
                   "[scetween mode=\"add\" type=\"in\" param=\"alpha\" diff=\"-255\" time=\"300\" "
                   "delay=\"100\"]\n" +
                   squares(3) + "@\n[var name=\"after\" data=\"1\"][stop]\n");
    // Frame 13 is tick 200, frame 40 tick 650.
    const CShots r = shoot(game, {13, 40});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    const std::uint32_t first = rgb(r.shots[0], charMiddle(0), lineMiddle(0)) >> 16;
    const std::uint32_t third = rgb(r.shots[0], charMiddle(2), lineMiddle(0)) >> 16;
    EXPECT_GT(first, 0x40u);
    EXPECT_LT(first, 0xFFu);
    EXPECT_LT(third, first);
    for (int column = 0; column < 3; ++column)
        EXPECT_PRED2(isColour, rgb(r.shots[1], charMiddle(column), lineMiddle(0)), kRed) << column;
    // The click wait is still on: nobody clicked.
    EXPECT_THAT(r.run.out, Not(HasSubstr("\nafter=1\n")));
}

TEST(MessageText, RubyNarrowerThanItsBaseIsSpreadOverIt) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    // Ruby of 16 pixels over two 32-pixel characters: one gap of (64 - 16) / 2 on each side.
    game.write("main.iet", kBackground +
                               "\n[chgmsg id=\"m\"][font left=\"10\" top=\"10\" width=\"180\" "
                               "height=\"100\" size=\"32\" rubysize=\"16\" color=\"FF0000\"]"
                               "[ruby text=\"■\"]■■[/ruby]@\n");
    const CShots r = shoot(game, {2});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    const CSurface& shot = r.shots[0];
    EXPECT_PRED2(isColour, rgb(shot, 10 + 24 + 8, 10 + 8), kRed);
    EXPECT_PRED2(isColour, rgb(shot, 10 + 8, 10 + 8), kBlue);
    EXPECT_PRED2(isColour, rgb(shot, 10 + 56, 10 + 8), kBlue);
    // The base characters stand below the 16-pixel ruby band.
    EXPECT_PRED2(isColour, rgb(shot, 10 + 16, 10 + 16 + 16), kRed);
    EXPECT_PRED2(isColour, rgb(shot, 10 + 48, 10 + 16 + 16), kRed);
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A game's own font file is read from its archive; a damaged one is reported and the text
// falls back to an installed face.
TEST(MessageText, FontFilesComeFromTheGameArchiveAndADamagedOneFallsBack) {
    const std::string ipaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    ASSERT_TRUE(std::filesystem::exists(ipaGothic)) << "the set-up script installs the IPA fonts";
    const struct {
        std::string bytes;
        const char* present;
        const char* absent;
    } cases[] = {
        {fileBytes(ipaGothic), "", "「own.ttf」"},
        {"not a font at all", "フォントファイル「own.ttf」はフォントとして読めません。", ""},
    };
    for (const auto& c : cases) {
        CArchiveBuilder builder(CArchiveBuildOptions{});
        builder.addBytes("system.ini", kSystemIni);
        builder.addBytes("own.ttf", c.bytes);
        builder.addBytes("main.iet", kBackground +
                                         "\n[chgmsg id=\"m\"][font face=\"own.ttf\" left=\"10\" "
                                         "top=\"10\" width=\"180\" height=\"100\" size=\"32\" "
                                         "color=\"FF0000\"]\n■@\n");
        TempDir game;
        game.write("root.pfs", builder.build().value_or(""));
        const CShots r = shoot(game, {2}, {"--log", "-", "--log-level", "3"});
        ASSERT_EQ(r.run.status, 0) << r.run.err;
        EXPECT_PRED2(isColour, rgb(r.shots[0], charMiddle(0), lineMiddle(0)), kRed);
        if (*c.present) {
            EXPECT_THAT(r.run.err, HasSubstr(c.present));
        }
        if (*c.absent) {
            EXPECT_THAT(r.run.err, Not(HasSubstr(c.absent)));
        }
    }
}

}  // namespace
}  // namespace velmira
