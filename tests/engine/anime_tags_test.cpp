// The animation tags through the engine: building flip-book layers frame by frame, their
// history and its replay, deleting and editing them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "display/animation_layer.h"
#include "display/velmira_layer.h"
#include "engine_fixture.h"
#include "render/image_fixtures.h"
#include "render/png_image.h"

namespace velmira::test {
namespace {

using ::testing::ElementsAre;

// Log message tails the tests count with logged(). kNoFile goes with missing image or mask files
// and an init without a file. kBadMode goes with an unknown or missing mode. kNoAnimation goes
// with a target id that is not an animation layer.
constexpr char kNoFile[] = "] 指定されたファイルは見つからないか、非対応形式です。";
constexpr char kBadMode[] = "] modeパラメータが不正です。";
constexpr char kNoAnimation[] = "] 指定されたアニメーションが見つかりません。";

// Encodes a width×height 8-bit RGB PNG whose samples flatSamples builds from the rgb triple.
std::string rgbPng(int width, int height, std::vector<std::uint8_t> rgb) {
    return encodePng(
        PngFixture(width, height, PNG_COLOR_TYPE_RGB, 8, flatSamples(width, height, rgb)));
}

// Boots an engine on a script that only stops and runs one frame. It then writes three 2×2 colour
// images and a 2×2 grayscale image for the tests to use as frames and masks.
class AnimeTagsTest : public EngineTest {
protected:
    AnimeTagsTest() {
        boot("[stop]");
        frame();
        write("r.png", rgbPng(2, 2, {255, 0, 0}));
        write("g.png", rgbPng(2, 2, {0, 255, 0}));
        write("b.png", rgbPng(2, 2, {0, 0, 255}));
        // The single-channel image serves as a mask and as a frame whose pixels lyedit cannot
        // edit.
        write("gray.png", encodePng(PngFixture(2, 2, PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3, 4})));
    }

    // Builds a tag from the name and attribute pairs, then runs it with execTag, passing replay on
    // unchanged.
    void run(const std::string& name,
             std::initializer_list<std::pair<const char*, std::string>> attributes,
             bool replay = false) {
        CScriptBlock tag(name, 1);
        for (const auto& [key, value] : attributes)
            tag.setAttribute(key, value);
        engine().execTag(tag, replay);
    }
    CVelmiraLayer& root() { return *engine().stage().root(); }
    CSurfaceManager& surfaces() { return *engine().stage().surfaceManager(); }
    // Looks up a dotted path under the stage root. Returns null when the path is missing or the
    // child is not a CVelmiraLayer.
    std::shared_ptr<CVelmiraLayer> node(const std::string& path) {
        return std::dynamic_pointer_cast<CVelmiraLayer>(root().child(path));
    }
    // The animation the node at `path` shows, or null.
    CAnimationLayer* animation(const std::string& path) {
        const auto n = node(path);
        return n ? frontAnimation(*n) : nullptr;
    }
    // The frame keys of that animation, with "end" for the end marker.
    std::vector<std::string> frames(const std::string& path) {
        std::vector<std::string> keys;
        // Frames are keyed by time in milliseconds, and an entry holding a null layer is the end
        // marker.
        if (CAnimationLayer* a = animation(path))
            for (const auto& [time, frame] : a->frames())
                keys.push_back(frame ? std::to_string(time) : "end");
        return keys;
    }
    // Lists the recorded tag names for a path, each followed by its mode when the record has one
    // (for example "anime init"). Returns an empty list when the path has no history.
    std::vector<std::string> historyOf(const std::string& path) {
        std::vector<std::string> names;
        if (const auto* records = engine().layerHistory().find(path))
            for (const CScriptBlock& record : *records)
                names.push_back(record.name + (record.hasAttribute("mode")
                                                   ? " " + record.attribute("mode")
                                                   : std::string()));
        return names;
    }
    // Reads pixel (0,0) of the frame at time key. at() throws if no frame has that key.
    std::uint32_t framePixel(const std::string& path, std::uint32_t key) {
        return static_cast<std::uint32_t>(
            animation(path)->frames().at(key)->surface()->pixel(0, 0));
    }
};

TEST_F(AnimeTagsTest, FramesAreBuiltOneTagAtATimeAndRecorded) {
    // init creates node "a" with frame 0 from r.png and a loop count of 2. Its left applies to the
    // frame, not to the node.
    run("anime", {{"id", "a"}, {"mode", "init"}, {"file", "r"}, {"loop", "2"}, {"left", "3"}});
    ASSERT_TRUE(animation("a"));
    EXPECT_EQ(animation("a")->loopCount(), 2);
    const std::shared_ptr<ILayer> first = animation("a")->frames().at(0);
    // The frame turns about its centre and takes the tag's properties; the animation layer
    // itself keeps its own.
    EXPECT_EQ(first->anchorX(), 1.0f);
    EXPECT_EQ(first->anchorY(), 1.0f);
    EXPECT_EQ(first->left(), 3.0f);
    EXPECT_EQ(node("a")->left(), 0.0f);
    EXPECT_TRUE(root().frontChildMap().empty());  // shown after the next commit

    // The frame at 100 and the end marker at 300 are added in two separate tags.
    run("anime", {{"id", "a"}, {"mode", "add"}, {"file", "g"}, {"time", "100"}});
    run("anime", {{"id", "a"}, {"mode", "end"}, {"time", "300"}});
    // Time 0 already holds the first frame, yet this tag is still recorded in the history checked
    // below.
    run("anime", {{"id", "a"}, {"mode", "add"}, {"file", "g"}, {"time", "0"}});  // nothing
    EXPECT_THAT(frames("a"), ElementsAre("0", "100", "end"));
    run("flip", {});
    // A property edit splits the node's pages; frames added now must survive the commit.
    run("lyprop", {{"id", "a"}, {"left", "5"}});
    run("anime", {{"id", "a"}, {"mode", "add"}, {"file", "b"}, {"time", "200"}});
    EXPECT_THAT(frames("a"), ElementsAre("0", "100", "200", "end"));
    run("flip", {});
    EXPECT_THAT(frames("a"), ElementsAre("0", "100", "200", "end"));
    EXPECT_EQ(node("a")->left(), 5.0f);
    // Frame 200 holds b.png's pixel; the other tests compare lyedit's output against this value.
    EXPECT_EQ(framePixel("a", 200), 0xFF0000FFu);
    // The history keeps every tag in run order, including the add at time 0 that changed nothing
    // and the lyprop between adds.
    EXPECT_THAT(historyOf("a"), ElementsAre("anime init", "anime add", "anime end", "anime add",
                                            "lyprop", "anime add"));

    // A new init starts the layer and its history afresh.
    run("anime", {{"id", "a"}, {"mode", "init"}, {"file", "b"}});
    EXPECT_THAT(frames("a"), ElementsAre("0"));
    // Without a loop attribute the count is -1.
    EXPECT_EQ(animation("a")->loopCount(), -1);
    EXPECT_THAT(historyOf("a"), ElementsAre("anime init"));
}

TEST_F(AnimeTagsTest, AbsurdTimesAndCountsAreTakenAsTheyRead) {
    // Numbers read as a 32-bit atoi reads them; times are unsigned milliseconds, so -1 is the
    // last moment of the clock's range. Nothing is refused and the game goes on.
    run("anime", {{"id", "a"}, {"mode", "init"}, {"file", "r"}, {"loop", "99999999999"}});
    run("anime", {{"id", "a"}, {"mode", "add"}, {"file", "g"}, {"time", "-1"}});
    run("anime", {{"id", "a"}, {"mode", "add"}, {"file", "b"}, {"time", "99999999999"}});
    run("anime", {{"id", "a"}, {"mode", "end"}, {"time", "soon"}});  // 0: nothing
    run("anime", {{"id", "a"}, {"mode", "end"}, {"time", "1"}});     // a cycle of 1 ms
    // 99999999999 overflows a 32-bit read and ends at 2147483647.
    EXPECT_EQ(animation("a")->loopCount(), 2147483647);
    // Keys sort as unsigned values: 0, the 1 ms end marker, 2147483647 from the oversized time,
    // and 4294967295 from -1.
    EXPECT_THAT(frames("a"), ElementsAre("0", "end", "2147483647", "4294967295"));
    run("flip", {});
    for (int i = 0; i < 5; ++i) {
        frame();
        ASSERT_TRUE(engine().draw());
    }
    // With the end marker at 1 ms, the shown frame after five drawn frames is frame 0.
    EXPECT_EQ(animation("a")->currentKey(), 0u);
    // No message sharing this prefix was logged, so none of the error paths ran.
    EXPECT_EQ(logged("] 指定された"), 0);
}

TEST_F(AnimeTagsTest, ReplayingTheHistoryRebuildsTheAnimationBeforeItsProperties) {
    run("anime", {{"id", "a"}, {"mode", "init"}, {"file", "r"}});
    run("lyprop", {{"id", "a"}, {"top", "7"}});
    run("anime", {{"id", "a"}, {"mode", "add"}, {"file", "g"}, {"time", "100"}});
    run("anime", {{"id", "a"}, {"mode", "end"}, {"time", "150"}});
    run("lyedit", {{"id", "a"}, {"mode", "negative"}});
    // Snapshot taken so the test can check that the replay reproduces the same history.
    const CLayerHistory::Map saved = engine().layerHistory().entries();
    run("lydel", {{"id", "a"}}, true);
    run("flip", {});
    ASSERT_FALSE(node("a"));

    // The replay reruns the recorded tags: the frames come first, then the top, then the negative
    // edit applied once to the finished frames.
    engine().layerHistory().replay(engine());
    run("flip", {});
    EXPECT_THAT(frames("a"), ElementsAre("0", "100", "end"));
    EXPECT_EQ(node("a")->top(), 7.0f);
    EXPECT_EQ(framePixel("a", 0), 0xFF00FFFFu);  // the edit ran once, after the frames
    EXPECT_EQ(framePixel("a", 100), 0xFFFF00FFu);
    // Replaying leaves the history equal to the snapshot, with no duplicated records.
    EXPECT_EQ(engine().layerHistory().entries(), saved);
}

TEST_F(AnimeTagsTest, ErrorsAreLoggedAndChangeNothing) {
    // A plain layer, used to show that anime add refuses a non-animation target.
    run("lyc", {{"id", "plain"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}});
    run("anime", {{"id", "a"}, {"mode", "init"}, {"file", "r"}});
    // Snapshot used to show that no failing tag adds a record.
    const CLayerHistory::Map before = engine().layerHistory().entries();
    struct Case {
        std::initializer_list<std::pair<const char*, std::string>> tag;
        const char* message;
    };
    // Each case must log exactly its own message once. The cases are: a bad or missing mode; a
    // target that does not exist, is plain, or sits under an animation; a missing frame or mask
    // file; and an init with a missing file or no file at all.
    const Case cases[] = {
        {{{"id", "a"}, {"mode", "bad"}, {"file", "g"}}, kBadMode},
        {{{"id", "a"}, {"file", "g"}}, kBadMode},
        {{{"id", "none"}, {"mode", "add"}, {"file", "g"}, {"time", "100"}}, kNoAnimation},
        {{{"id", "none"}, {"mode", "end"}, {"time", "100"}}, kNoAnimation},
        {{{"id", "plain"}, {"mode", "add"}, {"file", "g"}, {"time", "100"}}, kNoAnimation},
        {{{"id", "a.b"}, {"mode", "end"}, {"time", "100"}}, kNoAnimation},
        {{{"id", "a"}, {"mode", "add"}, {"file", "missing"}, {"time", "100"}}, kNoFile},
        {{{"id", "a"}, {"mode", "add"}, {"file", "g"}, {"mask", "missing"}, {"time", "9"}},
         kNoFile},
        {{{"id", "a"}, {"mode", "init"}, {"file", "missing"}}, kNoFile},
        {{{"id", "a"}, {"mode", "init"}}, kNoFile},
    };
    for (const Case& c : cases) {
        CScriptBlock tag("anime", 1);
        for (const auto& [key, value] : c.tag)
            tag.setAttribute(key, value);
        // The count is taken before each tag so that every case is checked on its own.
        const int before = logged(c.message);
        engine().execTag(tag, false);
        EXPECT_EQ(logged(c.message), before + 1)
            << tag.attribute("id") << " " << tag.attribute("mode");
    }
    // The totals match the case table (2, 4 and 4), so nothing before the loop logged these
    // messages.
    EXPECT_EQ(logged(kBadMode), 2);
    EXPECT_EQ(logged(kNoAnimation), 4);
    EXPECT_EQ(logged(kNoFile), 4);
    EXPECT_THAT(frames("a"), ElementsAre("0"));
    // Failed tags leave the frames and the history untouched.
    EXPECT_EQ(engine().layerHistory().entries(), before);
    // Frames that were not kept gave their images back.
    EXPECT_EQ(surfaces().boundMap().count("g"), 0u);
}

TEST_F(AnimeTagsTest, AnimationsGiveTheirFrameImagesBack) {
    // The gray mask given at init stays with frame 0.
    run("anime", {{"id", "a"}, {"mode", "init"}, {"file", "r"}, {"mask", "gray"}});
    run("anime", {{"id", "a"}, {"mode", "add"}, {"file", "g"}, {"time", "100"}});
    run("anime", {{"id", "a"}, {"mode", "add"}, {"file", "r"}, {"time", "200"}});
    run("anime", {{"id", "a"}, {"mode", "add"}, {"file", "b"}, {"time", "100"}});  // replaces g
    run("anime", {{"id", "a"}, {"mode", "end"}, {"time", "200"}});                 // replaces r
    run("anime", {{"id", "a"}, {"mode", "add"}, {"file", "g"}, {"time", "0"}});    // ignored
    run("flip", {});
    EXPECT_TRUE(animation("a")->frames().at(0)->mask());
    // g.png was used by two frames, and both were replaced, so its image is no longer bound.
    EXPECT_EQ(surfaces().boundMap().count("g"), 0u);
    // Once the end marker replaces the frame at 200, only frame 0 still uses r.png.
    EXPECT_EQ(surfaces().useCount(surfaces().boundMap().at("r")), 1);
    run("lyprop", {{"id", "a"}, {"left", "1"}});  // two pages now share the frames
    run("animedel", {{"id", "a"}});
    // animedel removes a's history, which was the only entry.
    EXPECT_TRUE(engine().layerHistory().empty());
    run("flip", {});
    // After the flip neither page holds frames any more, so every image is released and no bytes
    // stay loaded.
    EXPECT_TRUE(surfaces().boundMap().empty());
    EXPECT_EQ(surfaces().loadedBytes(), 0);
}

TEST_F(AnimeTagsTest, DebugSkipKeepsOnlyThePlaceAndTheRecords) {
    // A nonzero skip target makes anime tags create the node without building frames or loading
    // images. Nothing is logged, but each tag is recorded.
    engine().setDebugSkipTarget(1000);
    run("anime", {{"id", "a"}, {"mode", "init"}, {"file", "r"}});
    run("anime", {{"id", "a"}, {"mode", "add"}, {"file", "g"}, {"time", "100"}});
    ASSERT_TRUE(node("a"));
    EXPECT_FALSE(animation("a"));
    EXPECT_FALSE(node("a")->surface());
    EXPECT_TRUE(surfaces().boundMap().empty());
    EXPECT_EQ(logged(kNoAnimation), 0);
    EXPECT_THAT(historyOf("a"), ElementsAre("anime init", "anime add"));

    // Once the skip is over, the replay builds the animation.
    engine().setDebugSkipTarget(0);
    // With the skip target back at 0, replaying the records builds the real animation.
    engine().layerHistory().replay(engine());
    EXPECT_THAT(frames("a"), ElementsAre("0", "100"));
}

TEST_F(AnimeTagsTest, LyeditChangesEveryFrameUpToTheEndMarker) {
    // The same image as a's first frame is shown here, to check that editing a's frame does not
    // reach this layer.
    run("lyc", {{"id", "other"}, {"file", "r"}});  // shows the first frame's image too
    run("anime", {{"id", "a"}, {"mode", "init"}, {"file", "r"}});
    run("anime", {{"id", "a"}, {"mode", "add"}, {"file", "g"}, {"time", "100"}});
    run("anime", {{"id", "a"}, {"mode", "end"}, {"time", "200"}});
    run("anime", {{"id", "a"}, {"mode", "add"}, {"file", "b"}, {"time", "300"}});  // never shown
    run("lyedit", {{"id", "a"}, {"mode", "negative"}});
    // Frames 0 and 100 come before the end marker and are negated.
    EXPECT_EQ(framePixel("a", 0), 0xFF00FFFFu);
    EXPECT_EQ(framePixel("a", 100), 0xFFFF00FFu);
    // Frame 300 lies past the end marker and keeps b.png's unedited pixel.
    EXPECT_EQ(framePixel("a", 300), 0xFF0000FFu);
    // The other layer keeps r.png's original pixel.
    EXPECT_EQ(static_cast<std::uint32_t>(node("other")->surface()->pixel(0, 0)), 0xFFFF0000u);
    EXPECT_THAT(historyOf("a"), ElementsAre("anime init", "anime add", "anime end", "anime add",
                                            "lyedit negative"));

    // A frame whose pixels cannot be edited ends the walk; frames before it stay changed and
    // the edit is not recorded.
    run("anime", {{"id", "m"}, {"mode", "init"}, {"file", "r"}});
    // The grayscale frame at 50 is one lyedit cannot edit.
    run("anime", {{"id", "m"}, {"mode", "add"}, {"file", "gray"}, {"time", "50"}});
    run("lyedit", {{"id", "m"}, {"mode", "negative"}});
    EXPECT_EQ(logged("] このアニメーションレイヤーにはピクセル操作できないフレームがあります。"),
              1);
    // Frame 0 was edited before the walk reached frame 50, and it stays edited.
    EXPECT_EQ(framePixel("m", 0), 0xFF00FFFFu);
    // The failed edit is not added to m's history.
    EXPECT_THAT(historyOf("m"), ElementsAre("anime init", "anime add"));
}

}  // namespace
}  // namespace velmira::test
