// The backlog as the player and the scripts see it: small headless games that finish a few
// pages with `rp`, then open the backlog with the backlog key (up arrow) or bind it into the
// layer tree and scroll it, checked through screenshots and --dump-vars.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "message_game.h"
#include "render/surface.h"
#include "run_velmira.h"

namespace velmira {
namespace {

using message_game::isColour;
using message_game::rgb;
using message_game::squares;
using test::RunResult;
using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kYellow = 0xFFFF00;

// A 200 x 120 game on a blue background; message layers have their box at (10, 10) and write
// 32-pixel squares, whose middles are at x = 10 + 32 c + 16 and, on the first line, y = 34.
const std::string kSystemIni = "[WINDOWS]\nCHARSET=UTF-8\nWIDTH=200\nHEIGHT=120\n";
const std::string kBackground =
    "[lyc id=\"bg\" width=\"200\" height=\"120\" color=\"0000FF\"][flip]";
const std::string kBox = "left=\"10\" top=\"10\" width=\"180\" height=\"100\" size=\"32\"";
constexpr int kFirstLine = 34;

constexpr int column(int c) {
    return 10 + 32 * c + 16;
}

struct CShots {
    RunResult run;
    std::map<int, CSurface> shots;
};

CShots shoot(const TempDir& game, const std::vector<int>& frames, const std::string& input) {
    TempDir folder;
    std::vector<std::string> options;
    int last = 1;
    for (const int frame : frames) {
        options.insert(options.end(), {"--screenshot", std::to_string(frame) + ":" + folder.path() +
                                                           "/" + std::to_string(frame) + ".png"});
        last = std::max(last, frame);
    }
    options.insert(options.begin(), {"--frames", std::to_string(last + 1), "--log", "-"});
    CShots result;
    result.run = test::runGame(game, options, input);
    for (const int frame : frames) {
        if (test::readPng(folder.path() + "/" + std::to_string(frame) + ".png",
                          result.shots[frame]))
            ADD_FAILURE() << "no screenshot of frame " << frame << ": " << result.run.err;
    }
    return result;
}

// The integer a --dump-vars line "name=value" gives, or `fallback`.
int dumped(const std::string& out, const std::string& name, int fallback = -9999) {
    const std::string key = "\n" + name + "=";
    const std::size_t at = out.find(key);
    if (at == std::string::npos) return fallback;
    return std::stoi(out.substr(at + key.size()));
}

// Three pages of one, two and three squares go to the backlog; the game then waits on a
// fourth page of four. The backlog shows pages in its own layer, in green (without the page
// fonts). A yellow panel in the hide list fades out while the backlog is open.
TEST(Backlog, TheBacklogKeyShowsFinishedPagesOlderAndNewerAndCloses) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write("main.iet",
               kBackground +
                   "[lyc id=\"panel\" width=\"20\" height=\"20\" color=\"FFFF00\"]"
                   "[lyprop id=\"panel\" left=\"175\" top=\"95\"][flip]\n"
                   "[chgmsg id=\"message0\"][font " +
                   kBox +
                   " color=\"FF0000\"]\n"
                   "[chgmsg id=\"backlog\"][font " +
                   kBox +
                   " color=\"00FF00\"][/chgmsg]\n"
                   "[backlog messagelayer=\"backlog\" includefont=\"0\" hide=\"panel\"]\n" +
                   squares(1) + "@[rp]" + squares(2) + "@[rp]" + squares(3) + "@[rp]\n" +
                   "[var name=\"n\" system=\"get_backlog_size\"]"
                   "[var name=\"t\" system=\"get_backlog_tags\" page=\"1\" allfont=\"1\"]"
                   "[var name=\"none\" system=\"get_backlog_tags\" page=\"3\"]\n" +
                   squares(4) + "@\n[var name=\"after\" data=\"1\"]\n");
    const CShots r = shoot(game, {8, 13, 18, 23, 85, 90, 150},
                           "3 click 100 100\n5 click 100 100\n7 click 100 100\n"
                           "10 key 38 down\n11 key 38 up\n"
                           "15 key 38 down\n16 key 38 up\n"
                           "20 key 40 down\n21 key 40 up\n"
                           "87 key 40 down\n88 key 40 up\n"
                           "151 click 100 100\n");
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    const std::string& out = r.run.out;
    EXPECT_THAT(out, HasSubstr("\nn=3\n"));
    // Without the page fonts a page holds its text tags alone.
    EXPECT_THAT(out, HasSubstr("\nt.0=print,data,■■\n"));
    EXPECT_THAT(out, HasSubstr("\nt.size=1\n"));
    EXPECT_THAT(out, Not(HasSubstr("\nnone.")));
    EXPECT_THAT(out, HasSubstr("\nafter=1\n"));

    auto at = [&](int frame, int c) { return rgb(r.shots.at(frame), column(c), kFirstLine); };
    // The game's page of four, and the panel.
    EXPECT_PRED2(isColour, at(8, 3), kRed);
    EXPECT_PRED2(isColour, rgb(r.shots.at(8), 185, 105), kYellow);
    // Opened: the newest page of three in the backlog's green; the game's page is hidden.
    EXPECT_PRED2(isColour, at(13, 0), kGreen);
    EXPECT_PRED2(isColour, at(13, 2), kGreen);
    EXPECT_PRED2(isColour, at(13, 3), kBlue);
    // Older: the page of two.
    EXPECT_PRED2(isColour, at(18, 1), kGreen);
    EXPECT_PRED2(isColour, at(18, 2), kBlue);
    // Newer: three again.
    EXPECT_PRED2(isColour, at(23, 2), kGreen);
    // The panel has faded out; newer past the newest page closes the backlog.
    EXPECT_PRED2(isColour, rgb(r.shots.at(85), 185, 105), kBlue);
    EXPECT_PRED2(isColour, at(90, 3), kRed);
    EXPECT_PRED2(isColour, at(90, 0), kRed);
    EXPECT_PRED2(isColour, rgb(r.shots.at(150), 185, 105), kYellow);
}

TEST(Backlog, TheBacklogKeyDoesNothingBeforeABacklogTagAllowsIt) {
    const struct {
        const char* tags;
        bool opens;
    } cases[] = {
        {"", false},
        {"[backlog allow=\"0\"]", false},
        {"[backlog allow=\"0\"][backlog]", true},
        // Allowed, but no message layer of the backlog's name exists.
        {"[backlog][backloglayer id=\"elsewhere\"]", false},
    };
    for (const auto& c : cases) {
        TempDir game;
        game.write("system.ini", kSystemIni);
        game.write("main.iet", kBackground + "[chgmsg id=\"message0\"][font " + kBox +
                                   " color=\"FF0000\"][chgmsg id=\"backlog\"][/chgmsg]" + c.tags +
                                   "\n" + squares(1) + "@[rp]" + squares(2) + "@\n");
        const CShots r = shoot(game, {8}, "3 click 100 100\n5 key 38 down\n6 key 38 up\n");
        ASSERT_EQ(r.run.status, 0) << r.run.err;
        // Open, the game's page is hidden.
        EXPECT_PRED2(isColour, rgb(r.shots.at(8), column(1), kFirstLine), c.opens ? kBlue : kRed)
            << c.tags;
    }
}

// Four pages of one to four squares, in the game's red (the page fonts are kept), bound as
// the layer "view" (above "bg": layers are drawn in name order) with 20 pixels between pages;
// the script reads the layout and scrolls to the top.
TEST(Backlog, ScrollModeStacksThePagesAndTheLayerTagsScrollIt) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write("main.iet",
               kBackground + "[chgmsg id=\"message0\"][font " + kBox + " color=\"FF0000\"]\n" +
                   squares(1) + "@[rp]" + squares(2) + "@[rp]" + squares(3) + "@[rp]" + squares(4) +
                   "@[rp]\n" +
                   "[backloglayer id=\"view\" bind=\"1\" set_margin_middle=\"20\"][flip]@\n"
                   "[backloglayer page=\"0\" get_page_offset=\"o0\"]"
                   "[backloglayer page=\"1\" get_page_offset=\"o1\"]"
                   "[backloglayer page=\"2\" get_page_offset=\"o2\"]"
                   "[backloglayer page=\"3\" get_page_offset=\"o3\" get_page_annotation=\"a3\"]"
                   "[backloglayer page=\"4\" get_page_offset=\"o4\"]"
                   "[backloglayer get_page_size=\"size\" get_displayed_page_min=\"dmin\" "
                   "get_displayed_page_max=\"dmax\" get_scroll_max=\"smax\"]"
                   "[lyprop id=\"view\" top=\"0\"]@\n"
                   "[backloglayer get_displayed_page_min=\"dmin2\"]"
                   "[backloglayer clear=\"1\" get_page_size=\"kept\"]"
                   "[backlog clear=\"1\"][var name=\"n\" system=\"get_backlog_size\"]@\n"
                   "[backloglayer clear=\"1\" bind=\"0\"][var name=\"after\" data=\"1\"]\n");
    const CShots r = shoot(game, {11, 16, 21},
                           "3 click 100 100\n5 click 100 100\n7 click 100 100\n9 click 100 100\n"
                           "13 click 100 100\n18 click 100 100\n22 click 100 100\n");
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    const std::string& out = r.run.out;
    ASSERT_THAT(out, HasSubstr("\nafter=1\n"));
    EXPECT_EQ(dumped(out, "size"), 4);
    // `backloglayer clear` leaves pages on screen alone; `backlog clear` takes them all.
    EXPECT_EQ(dumped(out, "kept"), 4);
    EXPECT_EQ(dumped(out, "n"), 0);
    EXPECT_EQ(dumped(out, "o4"), -9999);  // no page 4
    EXPECT_THAT(out, HasSubstr("\na3=\n"));
    const int o[4] = {dumped(out, "o0"), dumped(out, "o1"), dumped(out, "o2"), dumped(out, "o3")};
    const int step = o[1] - o[0];
    EXPECT_EQ(o[0], 0);
    EXPECT_GT(step, 20);
    EXPECT_EQ(o[2] - o[1], step);
    EXPECT_EQ(o[3] - o[2], step);
    // The content is four steps tall; its bottom is at the bottom of the 120-pixel view.
    const int scrollMax = dumped(out, "smax");
    EXPECT_EQ(scrollMax, 120 - 4 * step);
    EXPECT_EQ(dumped(out, "dmax"), 3);
    EXPECT_EQ(dumped(out, "dmin2"), 0);

    // Page k shows k + 1 squares on the first line of its layer.
    auto pageRow = [&](int page, int top) { return top + o[page] + kFirstLine - 10; };
    const CSurface& bottom = r.shots.at(11);
    EXPECT_PRED2(isColour, rgb(bottom, column(3), pageRow(3, scrollMax)), kRed);
    EXPECT_PRED2(isColour, rgb(bottom, column(4), pageRow(3, scrollMax)), kBlue);
    // Scrolled to the top by `lyprop`: the oldest page of one.
    const CSurface& scrolled = r.shots.at(16);
    EXPECT_PRED2(isColour, rgb(scrolled, column(0), pageRow(0, 0)), kRed);
    EXPECT_PRED2(isColour, rgb(scrolled, column(1), pageRow(0, 0)), kBlue);
    // Cleared while shown: nothing is left to draw.
    EXPECT_PRED2(isColour, rgb(r.shots.at(21), column(0), pageRow(0, 0)), kBlue);
}

// A page written while scroll mode shows the full backlog drops the oldest page: the shown
// range moves down with the pages it names and the view stays on the same pages.
TEST(Backlog, APageWrittenWhileScrollModeShowsAFullBacklogKeepsTheViewOnItsPages) {
    TempDir game;
    std::string pages;
    for (int i = 0; i < 101; ++i)
        pages += "■[rp]";
    game.write("system.ini", kSystemIni);
    game.write(
        "main.iet",
        kBackground + "[chgmsg id=\"message0\"][font " + kBox + " color=\"FF0000\"]\n" + pages +
            "\n[backloglayer id=\"view\" bind=\"1\"][flip]@\n"
            "[backloglayer get_displayed_page_min=\"min1\" get_displayed_page_max=\"max1\"]"
            "■■[rp][var name=\"n\" system=\"get_backlog_size\"]"
            "[backloglayer get_displayed_page_min=\"min2\" get_displayed_page_max=\"max2\"]@\n"
            "[backloglayer get_displayed_page_max=\"max3\"][var name=\"after\" data=\"1\"]\n");
    const CShots r = shoot(game, {6}, "4 click 100 100\n7 click 100 100\n");
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    const std::string& out = r.run.out;
    ASSERT_THAT(out, HasSubstr("\nafter=1\n"));
    EXPECT_EQ(dumped(out, "n"), 101);
    EXPECT_EQ(dumped(out, "max1"), 100);
    EXPECT_EQ(dumped(out, "min2"), dumped(out, "min1") - 1);
    EXPECT_EQ(dumped(out, "max2"), 99);
    // The new page went below the view: the next pass still shows the same pages.
    EXPECT_EQ(dumped(out, "max3"), 99);
}

TEST(Backlog, AnRpAttributeOverridesTheWritingSwitch) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write("main.iet", kBackground + "[chgmsg id=\"message0\"][font " + kBox +
                               " color=\"FF0000\"]\n" +
                               "[writebacklog mode=\"0\"]■[rp]■[rp backlog=\"1\"]"
                               "[var name=\"s.backlog.annotation\" data=\"chapter\"]"
                               "[writebacklog mode=\"1\"]■[rp backlog=\"0\"]■[rp][rp]"
                               "[var name=\"n\" system=\"get_backlog_size\"]"
                               "[backloglayer page=\"1\" get_page_annotation=\"note\"]\n");
    const RunResult r = test::runGame(game, {"--frames", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Written: the second page (by its attribute) and the fourth (by the switch); an empty
    // page is never written.
    EXPECT_THAT(r.out, HasSubstr("\nn=2\n"));
    EXPECT_THAT(r.out, HasSubstr("\nnote=chapter\n"));
}

}  // namespace
}  // namespace velmira
