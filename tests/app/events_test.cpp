// Event handler records through the real engine: `seton…`/`delon…` for the engine events and
// `lyevent` for the pointer events of layers, driven by the headless runner's input script and
// checked through --dump-vars and the save files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_velmira.h"
#include "save/save_container.h"
#include "saved_games.h"
#include "support/sound_fixtures.h"

namespace velmira {
namespace {

using test::RunResult;
using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kSystemIni = "[WINDOWS]\nCHARSET=UTF-8\nWIDTH=200\nHEIGHT=120\n";

// The value of `name` in a --dump-vars output, or "<absent>".
std::string valueOf(const std::string& dump, const std::string& name) {
    const std::string key = "\n" + name + "=";
    const std::size_t at = ("\n" + dump).find(key);
    if (at == std::string::npos) return "<absent>";
    const std::size_t from = at + key.size() - 1;
    return dump.substr(from, dump.find('\n', from) - from);
}

int intOf(const std::string& dump, const std::string& name) {
    const std::string value = valueOf(dump, name);
    return value == "<absent>" ? -1 : std::stoi(value);
}

// Counts frames in `n` until the game ends: one increment per 16 ms wait.
const std::string kSpin =
    "*spin\n[var name=\"n\" data=\"$n+1\"][wait time=\"16\"][jump label=\"spin\"]\n";

// The close button runs the scenario's record instead of closing; without a record (or after
// `delonwindowbutton`) it closes the game. `n` counts the frames the game ran.
TEST(Events, WindowButtonRecordsTakeTheCloseButton) {
    const struct {
        const char* what;
        const char* records;
        const char* confirm;  // the end of the label `confirm`
        int confirmed;
        bool closed;
    } cases[] = {
        {"button 0 jumps to its label; delon restores closing",
         "[setonwindowbutton button=\"0\" label=\"confirm\"]", "[delonwindowbutton button=\"0\"]",
         1, true},
        {"the record stays until it is taken off",
         "[setonwindowbutton button=\"0\" label=\"confirm\"]", "", 2, false},
        {"the default record answers every button", "[setonwindowbutton label=\"confirm\"]", "", 2,
         false},
        {"a record of another button leaves closing alone",
         "[setonwindowbutton button=\"1\" label=\"confirm\"]", "", -1, true},
        {"delon of the default record restores closing", "[setonwindowbutton label=\"confirm\"]",
         "[delonwindowbutton]", 1, true},
    };
    for (const auto& c : cases) {
        TempDir game;
        game.write("system.ini", kSystemIni);
        game.write("main.iet", std::string(c.records) + "\n" + kSpin +
                                   "*confirm\n[var name=\"confirmed\" data=\"$confirmed+1\"]" +
                                   c.confirm + "[jump label=\"spin\"]\n");
        const RunResult r = test::runGame(game, {"--frames", "60"}, "5 close\n20 close\n");
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
        EXPECT_EQ(intOf(r.out, "confirmed"), c.confirmed) << c.what;
        if (c.confirmed > 0) {
            EXPECT_EQ(valueOf(r.out, "s.status.windowbutton"), "0") << c.what;
        }
        if (c.closed) {
            EXPECT_LT(intOf(r.out, "n"), 25) << c.what;
        } else {
            EXPECT_GT(intOf(r.out, "n"), 50) << c.what;
        }
    }
}

// While avoid is on, the avoid window-button mode decides first. Avoid goes on with B in
// frame 3 and off with C in frame 20; the close button comes in between. The spin counter
// stands still while avoid is on.
TEST(Events, AvoidModeDecidesTheWindowButtonFirst) {
    const struct {
        const char* mode;
        int confirmed;
        bool closed;
        const char* avoid;
    } cases[] = {
        {"0", -1, false, "0"},  // taken and ignored
        {"1", -1, true, "1"},   // passed on: the window closes
        {"2", 1, false, "0"},   // avoid ends, then the record runs
        {"7", -1, false, "0"},  // any other mode takes it as 0 does
    };
    for (const auto& c : cases) {
        TempDir game;
        game.write("system.ini", kSystemIni);
        test::writeSolidPng(game, "cover.png", 4, 4, 0xFF00FF00u);
        game.write("main.iet",
                   std::string("[keyconfig role=\"15\" keys=\"66\"]"
                               "[keyconfig role=\"16\" keys=\"67\"]"
                               "[avoid file=\"cover\" windowbutton=\"") +
                       c.mode + "\"][setonwindowbutton button=\"0\" label=\"confirm\"]\n" + kSpin +
                       "*confirm\n[var name=\"confirmed\" data=\"1\"]"
                       "[jump label=\"spin\"]\n");
        const RunResult r =
            test::runGame(game, {"--frames", "60"},
                          "3 key 66 down\n4 key 66 up\n10 close\n20 key 67 down\n21 key 67 up\n");
        ASSERT_EQ(r.status, 0) << c.mode << "\n" << r.err;
        EXPECT_EQ(intOf(r.out, "confirmed"), c.confirmed) << c.mode;
        EXPECT_EQ(valueOf(r.out, "s.status.avoid"), c.avoid) << c.mode;
        if (c.closed) {
            EXPECT_LT(intOf(r.out, "n"), 10) << c.mode;
        } else {
            EXPECT_GT(intOf(r.out, "n"), 30) << c.mode;
        }
    }
}

// Space held for a second during a wait, then pressed once more. The record counts through a
// call, which returns to the wait.
TEST(Events, PushRecordsFireOncePerPressOrAlsoDuringAutoRepeat) {
    const struct {
        const char* what;
        const char* records;
        int low, high;
    } cases[] = {
        {"decide: once per press", "[setonpush key=\"32\" label=\"count\" call=\"1\"]", 2, 2},
        {"keyrepeat: again in the repeat phase",
         "[setonpush key=\"32\" keyrepeat=\"1\" label=\"count\" call=\"1\"]", 10, 40},
        {"keyrepeat=0 is the decide map",
         "[setonpush key=\"32\" keyrepeat=\"0\" label=\"count\" call=\"1\"]", 2, 2},
        {"delonpush takes the key's record off",
         "[setonpush key=\"32\" keyrepeat=\"1\" label=\"count\" call=\"1\"][delonpush key=\"32\"]",
         -1, -1},
        {"another key's record does not fire", "[setonpush key=\"13\" label=\"count\" call=\"1\"]",
         -1, -1},
    };
    for (const auto& c : cases) {
        TempDir game;
        game.write("system.ini", kSystemIni);
        game.write("main.iet", std::string(c.records) +
                                   "\n[wait time=\"100000\"]\n"
                                   "*count\n[var name=\"n\" data=\"$n+1\"][return]\n");
        const RunResult r = test::runGame(game, {"--frames", "90"},
                                          "5 key 32 down\n70 key 32 up\n80 key 32 down\n"
                                          "81 key 32 up\n");
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
        const int n = intOf(r.out, "n");
        EXPECT_GE(n, c.low) << c.what;
        EXPECT_LE(n, c.high) << c.what;
    }
}

// The decide map runs before the repeat map, each in key-code order, and the first record that
// moves the position ends the frame: of two keys pressed together only one record runs.
TEST(Events, OnlyTheFirstPushRecordThatMovesRuns) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write("main.iet",
               "[setonpush key=\"66\" keyrepeat=\"1\" label=\"b\"]"
               "[setonpush key=\"67\" label=\"c\"][setonpush key=\"68\" label=\"d\"]\n"
               "[wait time=\"100000\"]\n"
               "*b\n[var name=\"ran\" data=\"b\"][stop]\n"
               "*c\n[var name=\"ran\" data=\"c\"][stop]\n"
               "*d\n[var name=\"ran\" data=\"d\"][stop]\n");
    const RunResult r =
        test::runGame(game, {"--frames", "10"}, "5 key 68 down\n5 key 67 down\n5 key 66 down\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(valueOf(r.out, "ran"), "c");
}

// Two overlapping click layers: only the upper one runs its record, unless it lets the click
// through, and then both run, the upper first. Each record queues `mark` (a macro), which
// runs when the wait ends: a record with only `handler` does not move the position.
TEST(Events, OverlappingClickLayersAndPenetration) {
    const struct {
        const char* what;
        const char* upper;  // attributes of the upper layer's lyevent
        const char* click;
        const char* seq;
    } cases[] = {
        {"only the upper layer runs", "", "10 click 25 25\n", "xU"},
        {"penetration: both, upper first", " penetration=\"1\"", "10 click 25 25\n", "xUL"},
        {"penetration=0 is none", " penetration=\"0\"", "10 click 25 25\n", "xU"},
        {"outside the upper layer the lower one runs", "", "10 click 75 75\n", "xL"},
        {"outside both nothing runs", "", "10 click 150 110\n", "x"},
    };
    for (const auto& c : cases) {
        TempDir game;
        game.write("system.ini", kSystemIni);
        game.write("macro.iet", "*mark\n[var name=\"seq\" data=\"$seq+who\"][return]\n");
        game.write("main.iet",
                   std::string("[var name=\"seq\" data=\"x\"]"
                               "[lyc id=\"1\" width=\"100\" height=\"100\" color=\"0000FF\"]"
                               "[lyc id=\"2\" width=\"50\" height=\"50\" color=\"FF0000\"][flip]\n"
                               "[lyevent id=\"1\" type=\"click\" mode=\"init\" handler=\"mark\" "
                               "who=\"L\"]\n"
                               "[lyevent id=\"2\" type=\"click\" mode=\"init\" handler=\"mark\" "
                               "who=\"U\"") +
                       c.upper +
                       "]\n[wait time=\"300\"]\n[var name=\"after\" data=\"$seq\"]\n[stop]\n");
        const RunResult early = test::runGame(game, {"--frames", "15"}, c.click);
        const RunResult late = test::runGame(game, {"--frames", "40"}, c.click);
        ASSERT_EQ(late.status, 0) << c.what << "\n" << late.err;
        // Queued during the wait, the tags run only when it ends, before the next block.
        EXPECT_EQ(valueOf(early.out, "seq"), "x") << c.what;
        EXPECT_EQ(valueOf(late.out, "seq"), c.seq) << c.what;
        EXPECT_EQ(valueOf(late.out, "after"), c.seq) << c.what;
    }
}

// lyevent's switches: disable keeps the handler but stops it, enable brings it back, reset
// drops it; a missing layer or an unknown type ends the tag quietly.
TEST(Events, LayerEventsEnableDisableAndReset) {
    const struct {
        const char* what;
        const char* tags;
        int clicks;
    } cases[] = {
        {"init", "", 2},
        {"disabled", "[lyevent id=\"b\" type=\"click\" mode=\"disable\"]", -1},
        {"disabled and enabled again",
         "[lyevent id=\"b\" type=\"click\" mode=\"disable\"]"
         "[lyevent id=\"b\" type=\"click\" mode=\"enable\"]",
         2},
        {"reset", "[lyevent id=\"b\" type=\"click\" mode=\"reset\"]", -1},
        {"delonclick resets", "[delonclick id=\"b\"]", -1},
        {"an unknown mode changes nothing", "[lyevent id=\"b\" type=\"click\" mode=\"off\"]", 2},
        {"an unknown type changes nothing", "[lyevent id=\"b\" type=\"tap\" mode=\"reset\"]", 2},
        {"a missing layer changes nothing",
         "[lyevent id=\"nowhere\" type=\"click\" mode=\"reset\"]", 2},
    };
    for (const auto& c : cases) {
        TempDir game;
        game.write("system.ini", kSystemIni);
        game.write("main.iet",
                   std::string("[lyc id=\"b\" width=\"50\" height=\"50\" color=\"FF0000\"][flip]"
                               "[lyevent id=\"b\" type=\"click\" mode=\"init\" label=\"hit\" "
                               "call=\"1\"]") +
                       c.tags +
                       "\n[wait time=\"100000\"]\n*hit\n[var name=\"clicks\" "
                       "data=\"$clicks+1\"][return]\n");
        const RunResult r =
            test::runGame(game, {"--frames", "30"}, "10 click 25 25\n20 click 25 25\n");
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
        EXPECT_EQ(intOf(r.out, "clicks"), c.clicks) << c.what;
        EXPECT_THAT(r.out, Not(HasSubstr("未知のタグ"))) << c.what;
    }
}

// setonclick stands for lyevent mode="init" and takes penetration too.
TEST(Events, SetonClickConfiguresTheLayer) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write("main.iet",
               "[lyc id=\"1\" width=\"100\" height=\"100\" color=\"0000FF\"]"
               "[lyc id=\"2\" width=\"50\" height=\"50\" color=\"FF0000\"][flip]\n"
               "[setonclick id=\"1\" label=\"lower\" call=\"1\"]"
               "[setonclick id=\"2\" label=\"upper\" call=\"1\" penetration=\"1\"]\n"
               "[wait time=\"100000\"]\n"
               "*lower\n[var name=\"lower\" data=\"1\"][return]\n"
               "*upper\n[var name=\"upper\" data=\"1\"][return]\n");
    const RunResult r = test::runGame(game, {"--frames", "20"}, "10 click 25 25\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(valueOf(r.out, "lower"), "1");
    EXPECT_EQ(valueOf(r.out, "upper"), "1");
}

// A click on a button while the backlog is open is kept, and its record runs when the
// backlog closes (Escape in frame 20). In hide mode the click itself ends the mode, and the
// record it brought runs as the mode ends.
TEST(Events, ClicksDuringAModeRunWhenItEnds) {
    const struct {
        const char* what;
        const char* open;
        const char* during;
    } cases[] = {
        {"backlog", "5 key 38 down\n6 key 38 up\n", "<absent>"},
        {"hide", "5 key 32 down\n6 key 32 up\n", "1"},
    };
    for (const auto& c : cases) {
        TempDir game;
        game.write("system.ini", kSystemIni);
        game.write("main.iet",
                   "[chgmsg id=\"message0\"][font left=\"60\" top=\"10\" width=\"130\" "
                   "height=\"100\" size=\"16\"]\n"
                   "[chgmsg id=\"backlog\"][font left=\"60\" top=\"10\" width=\"130\" "
                   "height=\"100\" size=\"16\"][/chgmsg]\n"
                   "[backlog messagelayer=\"backlog\"]\n"
                   "[lyc id=\"b\" width=\"50\" height=\"50\" color=\"FF0000\"][flip]"
                   "[lyevent id=\"b\" type=\"click\" mode=\"init\" label=\"clicked\"]\n"
                   "あ[rp]い@\n[stop]\n*clicked\n[var name=\"clicked\" data=\"1\"][stop]\n");
        const std::string input =
            std::string(c.open) + "10 click 25 25\n20 key 27 down\n21 key 27 up\n";
        const RunResult during = test::runGame(game, {"--frames", "18"}, input);
        const RunResult after = test::runGame(game, {"--frames", "30"}, input);
        ASSERT_EQ(after.status, 0) << c.what << "\n" << after.err;
        EXPECT_EQ(valueOf(during.out, "clicked"), c.during) << c.what;
        EXPECT_EQ(valueOf(after.out, "clicked"), "1") << c.what;
    }
}

// The mode events run when their modes switch; records with only `handler` queue their tag.
TEST(Events, ModeEventsRunWhenTheModesSwitch) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    std::string records;
    for (const char* event : {"automodein", "automodeout", "commandskipin", "commandskipout",
                              "controlskipin", "controlskipout", "hidein", "hideout"})
        records +=
            std::string("[seton") + event + " handler=\"var\" name=\"" + event + "\" data=\"1\"]";
    game.write("main.iet",
               records +
                   "\n[exec command=\"automode\" mode=\"1\"][exec command=\"automode\" "
                   "mode=\"0\"][exec command=\"skip\" mode=\"1\"][exec command=\"skip\" "
                   "mode=\"0\"]\nあ@\n[wait time=\"300\"][var name=\"done\" "
                   "data=\"1\"]\n[stop]\n");
    // Hide with Space; control skip while Ctrl is held, which also ends the click wait. Tags
    // queued during a wait run when it ends.
    const RunResult r = test::runGame(game, {"--frames", "50"},
                                      "5 key 32 down\n6 key 32 up\n10 key 32 down\n11 key 32 up\n"
                                      "20 key 17 down\n25 key 17 up\n");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* event : {"automodein", "automodeout", "commandskipin", "commandskipout",
                              "controlskipin", "controlskipout", "hidein", "hideout"})
        EXPECT_NE(valueOf(r.out, event), "<absent>") << event;
    EXPECT_EQ(valueOf(r.out, "done"), "1");
}

// A once-only sound effect that plays out runs its channel's record; a looping one never
// ends, and delonsoundfinish takes the record off.
TEST(Events, SoundFinishRunsWhenAOnceOnlySoundEnds) {
    const struct {
        const char* what;
        const char* play;
        const char* more;
        const char* done;
    } cases[] = {
        {"once", "", "", "1"},
        {"looping", " loop=\"1\"", "", "<absent>"},
        {"taken off", "", "[delonsoundfinish id=\"1\"]", "<absent>"},
        {"another channel", "", "[delonsoundfinish id=\"2\"]", "1"},
    };
    for (const auto& c : cases) {
        TempDir game;
        game.write("system.ini", kSystemIni);
        test::WaveFormat format;
        format.sampleRate = 44100;
        game.write("beep.wav", test::waveFile(format, test::pcm16Ramp(44100 / 5, 1)));
        game.write("main.iet", std::string("[seplay id=\"1\" file=\"beep.wav\" buffer=\"100\"") +
                                   c.play + "][setonsoundfinish id=\"1\" label=\"done\"]" + c.more +
                                   "\n[wait time=\"100000\"]\n*done\n[var name=\"done\" "
                                   "data=\"1\"][stop]\n");
        const RunResult r = test::runGame(game, {"--frames", "60"});
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
        EXPECT_EQ(valueOf(r.out, "done"), c.done) << c.what;
    }
}

// The records are saved with the game: the game saves, takes every record off, loads, and
// every event still runs its record. The layer's event comes back with the layer history.
TEST(Events, RecordsSurviveSaveAndLoad) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    game.write("main.iet",
               "[setonpush key=\"32\" label=\"pushed\" call=\"1\"]"
               "[setonpush key=\"66\" keyrepeat=\"1\" label=\"held\" call=\"1\"]"
               "[setonwindowbutton button=\"0\" label=\"confirm\" call=\"1\"]"
               "[setonautomodein label=\"auto\" call=\"1\"]\n"
               "[lyc id=\"b\" width=\"50\" height=\"50\" color=\"FF0000\"][flip]"
               "[lyevent id=\"b\" type=\"click\" mode=\"init\" label=\"clicked\" call=\"1\"]\n"
               "[save file=\"slot.dat\"]\n"
               "[if estimate=\"$g.loaded!=1\"][var name=\"g.loaded\" data=\"1\"]"
               "[delonpush key=\"32\"][delonpush key=\"66\"][delonwindowbutton button=\"0\"]"
               "[delonautomodein][lyevent id=\"b\" type=\"click\" mode=\"reset\"]"
               "[load file=\"slot.dat\"][/if]\n"
               "[wait time=\"100000\"]\n"
               "*pushed\n[var name=\"pushed\" data=\"1\"][return]\n"
               "*held\n[var name=\"held\" data=\"1\"][return]\n"
               "*confirm\n[var name=\"confirmed\" data=\"1\"][return]\n"
               "*auto\n[var name=\"auto\" data=\"1\"][return]\n"
               "*clicked\n[var name=\"clicked\" data=\"1\"][return]\n");
    const RunResult r = test::runGame(game, {"--frames", "60"},
                                      "10 click 25 25\n20 key 32 down\n21 key 32 up\n"
                                      "25 key 66 down\n26 key 66 up\n30 close\n"
                                      "40 key 65 down\n41 key 65 up\n");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"clicked", "pushed", "held", "confirmed", "auto"})
        EXPECT_EQ(valueOf(r.out, name), "1") << name;
}

// Saving what was loaded gives the same body, byte for byte, with every kind of record.
TEST(Events, SaveLoadSaveKeepsTheRecordsByteForByte) {
    TempDir game;
    game.write("system.ini", kSystemIni);
    std::string records;
    for (const char* event :
         {"automodein", "automodeout", "commandskipin", "commandskipout", "controlskipin",
          "controlskipout", "hidein", "hideout", "backlogin", "backlogout", "dirchg"})
        records += std::string("[seton") + event + " label=\"" + event + "\"]";
    game.write("main.iet",
               records +
                   "[setonpush key=\"32\" label=\"x\"][setonpush key=\"13\" keyrepeat=\"1\" "
                   "handler=\"var\"][setonwindowbutton button=\"0\" label=\"x\"]"
                   "[setonwindowbutton button=\"2\" file=\"main.iet\"][setonwindowbutton "
                   "handler=\"var\"][setonvideofinish id=\"v\" label=\"x\"]\n"
                   "[lyc id=\"b\" width=\"50\" height=\"50\" color=\"FF0000\"][flip]"
                   "[lyevent id=\"b\" type=\"click\" mode=\"init\" label=\"x\"]"
                   "[lyevent id=\"b\" type=\"rollover\" mode=\"init\" handler=\"var\"]"
                   "[lyevent id=\"b\" type=\"click\" mode=\"disable\"]\n" +
                   test::kSaveLoadSaveLines + "*x\n[stop]\n");
    const RunResult run = test::runGame(game, {"--frames", "5"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string first = test::saveBodyOf(game.path() + "/first.dat");
    ASSERT_FALSE(first.empty());
    // The records are in the body.
    EXPECT_THAT(first, HasSubstr("setondirchg"));
    EXPECT_THAT(first, HasSubstr("setonwindowbutton"));
    EXPECT_EQ(test::saveBodyOf(game.path() + "/second.dat"), first);
}

}  // namespace
}  // namespace velmira
