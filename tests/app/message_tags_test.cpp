// The message tags beyond plain text, through the real engine: links, line-breaking rules,
// showing and hiding the page, the hide mode, the click-wait glyph, message layers in the
// layer tree, the engine queries about message layers, and faulty input.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "message_game.h"

namespace velmira {
namespace {

using namespace message_game;
using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

// Two links side by side; `middle` goes after them. The first has `type` (absent when empty),
// the second type "2", which begins no link.
std::string linkGame(const std::string& type, const std::string& middle) {
    const std::string typeAttribute = type.empty() ? "" : " type=\"" + type + "\" color=\"00FF00\"";
    return kBackground + messageLayer("m") + "[link label=\"yes\"" + typeAttribute +
           "]■[/link][link label=\"no\" type=\"2\"]■[/link]" + middle +
           "[stop]\n*yes\n[var name=\"choice\" data=\"yes\"][stop]\n*no\n"
           "[var name=\"choice\" data=\"no\"][stop]\n";
}

TEST(MessageTags, ALinkClickedJumpsToItsLabelWhileLinksAreEnabled) {
    const struct {
        const char* what;
        std::string type;
        std::string middle;
        int column;
        const char* choice;  // null: no jump
    } cases[] = {
        {"a plain link", "", "", 0, "yes"},
        {"a highlighted link", "1", "", 0, "yes"},
        {"type 2 begins no link", "", "", 1, nullptr},
        {"disabled links ignore the click", "", "[linkdisable]", 0, nullptr},
        {"linkenable brings them back", "", "[linkdisable][linkenable]", 0, "yes"},
        {"linkreset brings them back", "", "[linkdisable][linkreset]", 0, "yes"},
    };
    for (const auto& c : cases) {
        TempDir game;
        writeGame(game, linkGame(c.type, c.middle));
        const CShots r = shoot(game, {2, 8}, {"--log", "-"},
                               "4 click " + std::to_string(charMiddle(c.column)) + " " +
                                   std::to_string(lineMiddle(0)) + "\n");
        ASSERT_EQ(r.run.status, 0) << c.what << "\n" << r.run.err;
        // Both characters print, the one after a type "2" link too.
        EXPECT_PRED2(isColour, rgb(r.shots[0], charMiddle(0), lineMiddle(0)), kRed) << c.what;
        EXPECT_PRED2(isColour, rgb(r.shots[0], charMiddle(1), lineMiddle(0)), kRed) << c.what;
        if (c.choice) {
            EXPECT_THAT(r.run.out, HasSubstr(std::string("\nchoice=") + c.choice + "\n")) << c.what;
        } else {
            EXPECT_THAT(r.run.out, Not(HasSubstr("\nchoice="))) << c.what;
        }
    }
}

TEST(MessageTags, LinkTagsWithoutTheirPairAreReportedAndNothingIsLost) {
    TempDir game;
    // A stray `/link`, then a link left open when the page ends: it ends there, and the
    // text after the page end is plain.
    writeGame(game, kBackground + messageLayer("m") +
                        "[/link]■[link label=\"yes\"]■[rp]■[var name=\"after\" data=\"1\"]"
                        "[stop]\n*yes\n[var name=\"choice\" data=\"yes\"][stop]\n");
    const CShots r = shoot(
        game, {2, 8}, {"--log", "-"},
        "4 click " + std::to_string(charMiddle(0)) + " " + std::to_string(lineMiddle(0)) + "\n");
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_THAT(r.run.err, HasSubstr("対になるlinkタグが見つかりません。"));
    EXPECT_THAT(r.run.err, HasSubstr("linkタグが閉じられないままページが終わりました。"));
    EXPECT_THAT(r.run.out, HasSubstr("\nafter=1\n"));
    EXPECT_THAT(r.run.out, Not(HasSubstr("\nchoice=")));
    EXPECT_PRED2(isColour, rgb(r.shots[0], charMiddle(0), lineMiddle(0)), kRed);
}

// Line-breaking rules in a box three characters wide: where the fourth character lands.
TEST(MessageTags, ProhibitIndentAndWordPartsChangeWhereLinesBreak) {
    const struct {
        const char* what;
        std::string text;
        int column, line;
        bool red;
    } cases[] = {
        {"without word parts the third square ends the line", "●●■■", 2, 0, true},
        {"a run of word parts moves down whole", "[wordparts parts=\"■\"]●●■■", 2, 0, false},
        {"word parts start the next line", "[wordparts parts=\"■\"]●●■■", 1, 1, true},
        {"without the rule the square may start a line", "●●●■", 0, 1, true},
        {"a head-prohibited square takes the character before it down", "[prohibit head=\"■\"]●●●■",
         2, 0, false},
        {"prohibit with only foot brings the default head set back",
         "[prohibit head=\"■\"][prohibit foot=\"(\"]●●●■", 2, 0, true},
        {"without indent pairs the next line starts at the left", "[indent]「■■■", 0, 1, true},
        {"an indent under an opening bracket", "[indent pair=\"「」\"]「■■■", 0, 1, false},
        {"the indented text stands right of the bracket", "[indent pair=\"「」\"]「■■■", 1, 1,
         true},
    };
    for (const auto& c : cases) {
        TempDir game;
        writeGame(game,
                  kBackground + messageLayer("m", 10, 100, 100, " hung=\"0\"") + c.text + "@\n");
        const CShots r = shoot(game, {2});
        ASSERT_EQ(r.run.status, 0) << c.what << "\n" << r.run.err;
        EXPECT_PRED2(isColour, rgb(r.shots[0], charMiddle(c.column), lineMiddle(c.line)),
                     c.red ? kRed : kBlue)
            << c.what;
    }
}

TEST(MessageTags, SceoutPlaysTheHideListAndSceinTheShowList) {
    TempDir game;
    writeGame(game, kBackground + messageLayer("m") +
                        "[scetween mode=\"add\" type=\"hide\" param=\"alpha\" diff=\"-255\" "
                        "time=\"100\"][scetween mode=\"add\" type=\"show\" param=\"alpha\" "
                        "diff=\"-255\" time=\"100\"]■[sceout][wait time=\"300\"][scein]"
                        "[wait time=\"300\"][var name=\"done\" data=\"1\"][stop]\n");
    // Frame 13 is tick 200 (hidden), frame 40 tick 650 (shown again).
    const CShots r = shoot(game, {13, 40});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_PRED2(isColour, rgb(r.shots[0], charMiddle(0), lineMiddle(0)), kBlue);
    EXPECT_PRED2(isColour, rgb(r.shots[1], charMiddle(0), lineMiddle(0)), kRed);
    EXPECT_THAT(r.run.out, HasSubstr("\ndone=1\n"));
}

// Two layers, "a" at the top and "b" below it; the space key hides (frame 5), Enter shows
// again (frame 20).
TEST(MessageTags, TheHideModeHidesTheLayersOfItsListOrAllOfThem) {
    const std::string fadeOut =
        "[scetween mode=\"add\" type=\"hide\" param=\"alpha\" diff=\"-255\" time=\"200\"]";
    const struct {
        const char* what;
        std::string hideTag, aTags;
        bool aHidden, bHidden;
        bool aFading;  // half way through its "hide" list at frame 8
    } cases[] = {
        {"no list hides every layer", "", "", true, true, false},
        {"the list names the layers", "[hide allow=\"1\" window=\"a\"]", "", true, false, false},
        {"a layer plays its hide list before it goes", "[hide allow=\"1\" window=\"a\"]", fadeOut,
         true, false, true},
    };
    for (const auto& c : cases) {
        TempDir game;
        writeGame(game, kBackground + c.hideTag + messageLayer("a", 10, 180, 40) + c.aTags + "■" +
                            messageLayer("b", 60, 180, 40) + "■@\n[stop]\n");
        const CShots r = shoot(game, {3, 8, 18, 25}, {},
                               "5 key 32 down\n6 key 32 up\n20 key 13 down\n21 key 13 up\n");
        ASSERT_EQ(r.run.status, 0) << c.what << "\n" << r.run.err;
        const int a = lineMiddle(0, 10), b = lineMiddle(0, 60);
        EXPECT_PRED2(isColour, rgb(r.shots[0], charMiddle(0), a), kRed) << c.what;
        const std::uint32_t fading = rgb(r.shots[1], charMiddle(0), a) >> 16;
        if (c.aFading) {
            EXPECT_GT(fading, 0x20u) << c.what;
            EXPECT_LT(fading, 0xE0u) << c.what;
        } else {
            EXPECT_PRED2(isColour, rgb(r.shots[1], charMiddle(0), a), c.aHidden ? kBlue : kRed)
                << c.what;
        }
        EXPECT_PRED2(isColour, rgb(r.shots[2], charMiddle(0), a), c.aHidden ? kBlue : kRed)
            << c.what;
        EXPECT_PRED2(isColour, rgb(r.shots[2], charMiddle(0), b), c.bHidden ? kBlue : kRed)
            << c.what;
        // Back, and whole again after a hide list.
        EXPECT_PRED2(isColour, rgb(r.shots[3], charMiddle(0), a), kRed) << c.what;
        EXPECT_PRED2(isColour, rgb(r.shots[3], charMiddle(0), b), kRed) << c.what;
    }
}

// An 8 x 8 green glyph layer, hidden until a click wait shows it.
TEST(MessageTags, TheClickWaitGlyphShowsDuringTheWaitAtTheTextsEndOrWhereItStands) {
    const struct {
        const char* what;
        std::string glyphTag;
        int x, y;  // the glyph's middle while shown
    } cases[] = {
        // Right of the second square (x 10 + 64), offset by (2, 4).
        {"homing follows the text", "[glyph layer=\"g\" left=\"2\" top=\"4\" homing=\"1\"]",
         10 + 64 + 2 + 4, 10 + 4 + 4},
        {"without homing it shows where it stands", "[glyph layer=\"g\"]", 150 + 4, 100 + 4},
        {"before a page end the page-end glyph is used",
         "[glyph layer=\"none\" rplayer=\"g\" rpleft=\"2\" rptop=\"4\" homing=\"1\"]",
         10 + 64 + 2 + 4, 10 + 4 + 4},
    };
    for (const auto& c : cases) {
        TempDir game;
        writeGame(game, kBackground +
                            "[lyc id=\"g\" width=\"8\" height=\"8\" color=\"00FF00\"]"
                            "[lyprop id=\"g\" left=\"150\" top=\"100\" visible=\"0\"][flip]" +
                            messageLayer("m") + c.glyphTag + "■■@[rp][stop]\n");
        const CShots r = shoot(game, {3, 8}, {"--log", "-"}, "5 click 100 100\n");
        ASSERT_EQ(r.run.status, 0) << c.what << "\n" << r.run.err;
        EXPECT_PRED2(isColour, rgb(r.shots[0], c.x, c.y), kGreen) << c.what;
        // Never in two places at once.
        if (c.x != 154) {
            EXPECT_PRED2(isColour, rgb(r.shots[0], 154, 104), kBlue) << c.what;
        }
        // The click ends the wait: the glyph is gone.
        EXPECT_PRED2(isColour, rgb(r.shots[1], c.x, c.y), kBlue) << c.what;
        EXPECT_PRED2(isColour, rgb(r.shots[1], 154, 104), kBlue) << c.what;
    }
}

TEST(MessageTags, ALayeredMessageLayerStandsInTheTreeWhereLayerTagsReachIt) {
    TempDir game;
    // In the tree, `lyprop` finds the layer by its name; above it again, only by "~" + name.
    writeGame(game, kBackground + messageLayer("m") + "[chgmsg id=\"m\" layered=\"1\"]■" +
                        "[lyprop id=\"m\" left=\"74\"]@\n"
                        "[chgmsg id=\"m\" layered=\"0\"][lyprop id=\"m\" left=\"1\"]"
                        "[lyprop id=\"~m\" left=\"10\"][lyprop id=\"~nosuch\" left=\"1\"]@\n");
    const CShots r = shoot(game, {3, 8}, {"--log", "-"}, "5 click 100 100\n");
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    // Moved by `lyprop` in the tree: two squares to the right.
    EXPECT_PRED2(isColour, rgb(r.shots[0], charMiddle(2), lineMiddle(0)), kRed);
    EXPECT_PRED2(isColour, rgb(r.shots[0], charMiddle(0), lineMiddle(0)), kBlue);
    // Above the tree again, moved back through its registered name.
    EXPECT_PRED2(isColour, rgb(r.shots[1], charMiddle(0), lineMiddle(0)), kRed);
    const std::string notFound = " 指定されたレイヤーが見つかりません。";
    EXPECT_THAT(r.run.err, HasSubstr("[lyprop id=\"m\" left=\"1\"]" + notFound));
    EXPECT_THAT(r.run.err, HasSubstr("[lyprop id=\"~nosuch\" left=\"1\"]" + notFound));
    EXPECT_THAT(r.run.err, Not(HasSubstr("[lyprop id=\"~m\" left=\"10\"]" + notFound)));
}

TEST(MessageTags, TheVarTagMeasuresMessageLayersAndListsTheirTags) {
    TempDir game;
    // The page ends after the font tag: the font is in force when the next page begins.
    writeGame(game, kBackground + messageLayer("m") +
                        "[rp]■[var name=\"one\" system=\"get_message_layer_line_width\"]"
                        "[link label=\"x\"]■[/link]"
                        "[var name=\"two\" system=\"get_message_layer_line_width\"]"
                        "[print data=\"A,B\"]"
                        "[var name=\"w\" system=\"get_message_layer_width\"]"
                        "[var name=\"h\" system=\"get_message_layer_height\"]"
                        "[var name=\"t\" system=\"get_message_tags\" id=\"m\"]"
                        "[var name=\"f\" system=\"get_message_tags\" id=\"m\" allfont=\"1\"]"
                        "[var name=\"n\" system=\"get_message_tags\" id=\"nosuch\"]"
                        "[stop]\n");
    const test::RunResult r = test::runGame(game, {"--frames", "3", "--log", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\nw=180\n"));
    EXPECT_THAT(r.out, HasSubstr("\nh=100\n"));
    EXPECT_THAT(r.out, HasSubstr("\none=32\n"));
    EXPECT_THAT(r.out, HasSubstr("\ntwo=64\n"));
    EXPECT_THAT(r.out, HasSubstr("\nt.size=5\n"));
    EXPECT_THAT(r.out, HasSubstr("\nt.0=print,data,■\n"));
    EXPECT_THAT(r.out, HasSubstr("\nt.1=link,file,main.iet,label,x\n"));
    EXPECT_THAT(r.out, HasSubstr("\nt.3=/link\n"));
    EXPECT_THAT(r.out, HasSubstr("\nt.4=print,data,A\\\\,B\n"));
    // The fonts in force when the page began come first: the default and the box's.
    EXPECT_THAT(r.out, HasSubstr("\nf.size=7\n"));
    EXPECT_THAT(r.out, HasSubstr("\nf.0=font,"));
    EXPECT_THAT(r.out, HasSubstr("\nf.1=font,"));
    EXPECT_THAT(r.out, HasSubstr("color,0xFF0000,"));
    EXPECT_THAT(r.out, HasSubstr("\nf.6=print,data,A\\\\,B\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("\nn.size")));
    EXPECT_THAT(r.err, HasSubstr("指定されたメッセージレイヤーが見つかりません。(nosuch)"));
}

TEST(MessageTags, UnitsThatCanNeverFitAreDroppedAndSkippingRunsOn) {
    const struct {
        const char* what;
        std::string text;
        const char* logged;
    } cases[] = {
        {"a square taller than the box", "■@■@", "単体で一行に収まらないため無視されます。(■)"},
        {"a ruby block wider than the box", "[ruby text=\"■\"]■■■■■■■■[/ruby]@",
         "単体で一行に収まらないため無視されます。(■■■■■■■■)"},
    };
    for (const auto& c : cases) {
        TempDir game;
        // A box 20 pixels high holds no 40-pixel line.
        writeGame(game, kBackground + "[exec command=\"skip\" mode=\"1\"]" +
                            messageLayer("m", 10, 180, 20) + c.text +
                            "[var name=\"end\" data=\"1\"]\n");
        // The game ends by itself long before the frames run out.
        const test::RunResult r = test::runGame(game, {"--frames", "600", "--log", "-"});
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
        EXPECT_THAT(r.out, HasSubstr("\nend=1\n")) << c.what;
        EXPECT_THAT(r.err, HasSubstr(c.logged)) << c.what;
    }
}

TEST(MessageTags, ARubyLeftOpenIsShownWhenTheTextStops) {
    TempDir game;
    writeGame(game, kBackground + messageLayer("m", 10, 180, 100, " rubysize=\"16\"") +
                        "[ruby text=\"■\"]■■@[/ruby]@\n");
    const CShots r = shoot(game, {3}, {"--log", "-"});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_THAT(r.run.err, HasSubstr("rubyタグが閉じられないまま文章が止まりました。"));
    EXPECT_PRED2(isColour, rgb(r.shots[0], 10 + 16, 10 + 16 + 16), kRed);
    EXPECT_PRED2(isColour, rgb(r.shots[0], 10 + 48, 10 + 16 + 16), kRed);
}

}  // namespace
}  // namespace velmira
