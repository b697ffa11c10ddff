// The `var` commands that ask the running engine about its screen and its layers, run in a
// headless game and read back from the variable dump.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "run_velmira.h"

namespace velmira {
namespace {

using test::RunResult;
using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

// Writes system.ini with the given lines after the charset line, plus a 20x10 red image, then runs
// the scenario for five frames with the log on standard output. The appended f.after=1 and [stop]
// show that the scenario got past its queries, since f.after only appears in the dump if every
// earlier tag ran.
RunResult runQueries(const std::string& ini, const std::string& scenario) {
    TempDir game;
    game.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n" + ini);
    // The 20x10 size is what the layer queries report back as width=20 and height=10.
    test::writeSolidPng(game, "red.png", 20, 10, 0xFFFF0000u);
    game.write("main.iet", scenario + "[var name=\"f.after\" data=\"1\"][stop]\n");
    return test::runGame(game, {"--frames", "5", "--log", "-"});
}

TEST(EngineQueries, ScreenSizeAndWindowStateOfAHeadlessRun) {
    const RunResult r = runQueries("WIDTH=64\nHEIGHT=48\n",
                                   "[var name=\"f.w\" system=\"screen_width\"]"
                                   "[var name=\"f.h\" system=\"screen_height\"]"
                                   "[var name=\"f.fs\" system=\"fullscreen\"]"
                                   "[var name=\"f.mn\" system=\"minimize\"]");
    // A non-zero status stops the test at once, because the dump lines below would mean nothing
    // without a finished run.
    ASSERT_EQ(r.status, 0) << r.err;
    // Each expected line is wrapped in newlines so that, for example, f.w=64 cannot match inside
    // f.w=640.
    for (const char* line :
         {"\nf.w=64\n", "\nf.h=48\n", "\nf.fs=0\n", "\nf.mn=0\n", "\nf.after=1\n"})
        EXPECT_THAT(r.out, HasSubstr(line));
}

TEST(EngineQueries, OneLayerReadsBackInTheUnitsOfTheLayerTags) {
    // Read right after the tags, before any flip: the query sees what the tags set.
    const RunResult r = runQueries(
        "WIDTH=64\nHEIGHT=48\n",
        "[lyc id=\"a\" file=\"red.png\"]"
        "[lyprop id=\"a\" left=\"10.9\" top=\"-3.5\" alpha=\"255\" xscale=\"50\" yscale=\"29\" "
        "rotate=\"725.5\" layermode=\"multiply\" negative=\"1\" grayscale=\"0\" "
        "colormultiply=\"FF8000\" "
        "shader=\"sepia\" visible=\"0\"]"
        "[var name=\"f.a\" system=\"get_layer_info\" id=\"a\"]"
        "[var name=\"f.none\" system=\"get_layer_info\" id=\"nothing\"]");
    ASSERT_EQ(r.status, 0) << r.err;
    // Numbers come back as integers. Left 10.9 reads 10 and top -3.5 reads -3. Rotate 725.5 reads
    // 5, which is 725.5 less two full turns with the fraction dropped. Colormultiply FF8000 reads
    // as the decimal 16744448.
    for (const char* line :
         {"\nf.a.left=10\n", "\nf.a.top=-3\n", "\nf.a.width=20\n", "\nf.a.height=10\n",
          "\nf.a.alpha=255\n", "\nf.a.xscale=50\n", "\nf.a.yscale=29\n", "\nf.a.rotate=5\n",
          "\nf.a.layermode=2\n", "\nf.a.negative=1\n", "\nf.a.grayscale=0\n",
          "\nf.a.colormultiply=16744448\n", "\nf.a.shader=sepia\n", "\nf.a.visible=0\n",
          "\nf.after=1\n"})
        EXPECT_THAT(r.out, HasSubstr(line));
    // A query for an id with no layer writes no variable at all, not even an empty one.
    EXPECT_THAT(r.out, Not(HasSubstr("f.none")));
}

TEST(EngineQueries, EveryLayerIsListedByPositionOrByPath) {
    const RunResult r = runQueries("WIDTH=64\nHEIGHT=48\n",
                                   "[lyc id=\"b\" file=\"red.png\"]"
                                   "[lyc id=\"g.c\" file=\"red.png\"][lyprop id=\"g.c\" left=\"7\"]"
                                   "[var name=\"f.l\" system=\"get_layer_info\"]"
                                   "[var name=\"f.m\" system=\"get_layer_info\" style=\"map\"]");
    // The size is 3 although only two layers were made, because the group g counts as a layer too.
    ASSERT_EQ(r.status, 0) << r.err;
    // Listed by path, a parent before its children; `g` is the group made on the way to `g.c`.
    for (const char* line : {"\nf.l.size=3\n", "\nf.l.0.id=b\n", "\nf.l.1.id=g\n",
                             "\nf.l.2.id=g.c\n", "\nf.l.2.left=7\n", "\nf.m.size=3\n",
                             "\nf.m.g.c.id=g.c\n", "\nf.m.g.c.left=7\n", "\nf.m.b.width=20\n"})
        EXPECT_THAT(r.out, HasSubstr(line));
}

}  // namespace
}  // namespace velmira
