// The layer tags through the engine: creating, replacing, deleting, moving and editing layers,
// their history, saving a layer's image, and the commits of flip and trans.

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

#include "display/velmira_layer.h"
#include "engine_fixture.h"
#include "render/image_fixtures.h"
#include "render/png_image.h"

namespace velmira::test {
namespace {

using engine_state::kWaiting;
using ::testing::ElementsAre;

// The exact log text for a tag that names no existing layer, counted with logged() below.
constexpr char kNotFound[] = "指定されたレイヤーが見つかりません。";
// The exact log text for an image file that is missing, damaged or unsupported.
constexpr char kNoFile[] = "指定されたファイルは見つからないか、非対応形式です。";

// The image has no alpha channel, so layers loaded from it are opaque, for example 0xFF102030.
std::string rgbPng(int width, int height, std::vector<std::uint8_t> rgb) {
    return encodePng(
        PngFixture(width, height, PNG_COLOR_TYPE_RGB, 8, flatSamples(width, height, rgb)));
}

// Boots a script that only stops, and runs a frame, so each test can drive tags by hand on an idle
// engine.
class LayerTagsTest : public EngineTest {
protected:
    LayerTagsTest() {
        boot("[stop]");
        frame();
    }

    // Passes false to execTag, as a script's own tags do, so each tag is filed in the layer
    // history. The replay test passes true, and the history stays unchanged.
    void run(const std::string& name,
             std::initializer_list<std::pair<const char*, std::string>> attributes) {
        CScriptBlock tag(name, 1);
        for (const auto& [key, value] : attributes)
            tag.setAttribute(key, value);
        engine().execTag(tag, false);
    }
    CVelmiraLayer& root() { return *engine().stage().root(); }
    std::shared_ptr<ILayer> layer(const std::string& path) { return root().child(path); }
    std::uint32_t pixel(const std::string& path, int x, int y) {
        return static_cast<std::uint32_t>(layer(path)->surface()->pixel(x, y));
    }
    // Empty when the path has no list, so a test can expect nothing was recorded.
    std::vector<std::string> historyOf(const std::string& path) {
        std::vector<std::string> names;
        if (const auto* records = engine().layerHistory().find(path))
            for (const CScriptBlock& record : *records)
                names.push_back(record.name);
        return names;
    }
    // The names the screen shows. They change only when flip or trans commits the back state.
    std::vector<std::string> frontNames() {
        std::vector<std::string> names;
        for (const auto& [name, child] : root().frontChildMap())
            names.push_back(name);
        return names;
    }
};

TEST_F(LayerTagsTest, PlainColourLayersShowOnlyAfterFlip) {
    // A six-digit colour gives an opaque surface, and eight digits give an alpha surface. The
    // anchor is half the size: 10 x 10 gives (5, 5), and 4 x 3 gives (2, 1.5).
    run("lyc", {{"id", "a"}, {"width", "10"}, {"height", "10"}, {"color", "FF0000"}});
    run("lyc", {{"id", "b"}, {"width", "4"}, {"height", "3"}, {"color", "80FF0000"}});
    ASSERT_TRUE(layer("a"));
    EXPECT_EQ(layer("a")->surface()->format(), kSurfaceFormatOpaque);
    EXPECT_EQ(pixel("a", 9, 9), 0xFFFF0000u);
    EXPECT_EQ(layer("a")->anchorX(), 5.0f);
    EXPECT_EQ(layer("a")->anchorY(), 5.0f);
    EXPECT_EQ(layer("b")->surface()->format(), kSurfaceFormatAlpha);
    EXPECT_EQ(pixel("b", 3, 2), 0x80FF0000u);
    EXPECT_EQ(layer("b")->anchorX(), 2.0f);
    EXPECT_EQ(layer("b")->anchorY(), 1.5f);
    EXPECT_THAT(historyOf("a"), ElementsAre("lyc"));

    // The screen keeps the front state until the commit.
    EXPECT_TRUE(frontNames().empty());
    run("flip", {});
    EXPECT_THAT(frontNames(), ElementsAre("a", "b"));
    // animedel removes a plain colour layer just as lydel does.
    run("lydel", {{"id", "a"}});
    run("animedel", {{"id", "b"}});
    run("lydel", {{"id", "nothing"}});
    EXPECT_FALSE(layer("a"));
    // The deletions are not on screen yet. The front state still lists both until the next flip.
    EXPECT_THAT(frontNames(), ElementsAre("a", "b"));
    run("flip", {});
    EXPECT_TRUE(frontNames().empty());
    // Deleting a layer also removes its history list.
    EXPECT_TRUE(engine().layerHistory().empty());
    EXPECT_EQ(logged("[lydel id=\"nothing\"] "), 0);  // deleting nothing is silent
}

// Each bad size makes no layer and logs the size message once, eight times in all. The cases are
// negative, zero, non-numeric, a width of 16385, a height of 70000, 65536 on both sides and both
// negative.
TEST_F(LayerTagsTest, ImpossibleSizesAndMissingImagesMakeNoLayer) {
    struct Case {
        const char* width;
        const char* height;
    };
    for (const Case& c :
         {Case{"-1", "10"}, Case{"0", "10"}, Case{"10", "0"}, Case{"abc", "5"}, Case{"16385", "1"},
          Case{"1", "70000"}, Case{"65536", "65536"}, Case{"-65536", "-65536"}}) {
        run("lyc", {{"id", "a"}, {"width", c.width}, {"height", c.height}, {"color", "FF0000"}});
        EXPECT_FALSE(layer("a")) << c.width << " x " << c.height;
    }
    EXPECT_EQ(logged("] レイヤーのサイズが不正です。"), 8);
    // A width of 16384 is accepted, so the cut falls between 16384 and 16385.
    run("lyc", {{"id", "wide"}, {"width", "16384"}, {"height", "1"}, {"color", "FF0000"}});
    EXPECT_TRUE(layer("wide"));

    // An image that is missing or damaged, without a complete plain colour.
    write("bad.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR garbage", 25));
    // "bad" finds bad.png. Giving a size without a colour does not save the damaged file. Each of
    // the three tags logs kNoFile and files no history for a.
    run("lyc", {{"id", "a"}, {"file", "bad"}});
    run("lyc", {{"id", "a"}, {"file", "bad.png"}, {"width", "3"}, {"height", "3"}});
    run("lyc", {{"id", "a"}, {"file", "missing"}});
    EXPECT_FALSE(layer("a"));
    EXPECT_EQ(logged(kNoFile), 3);
    EXPECT_EQ(engine().layerHistory().find("a"), nullptr);
}

// Only an 8-bit gray image is taken as a mask, and its samples read back as they were written: the
// fourth sample is 4 at (1,1). An RGB mask and a missing mask are both refused, and each refused
// tag leaves the existing layer a in place.
TEST_F(LayerTagsTest, MasksMustBeEightBitImages) {
    write("pic.png", rgbPng(2, 2, {0, 255, 0}));
    write("rgbmask.png", rgbPng(2, 2, {9, 9, 9}));
    write("mask.png", encodePng(PngFixture(2, 2, PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3, 4})));
    run("lyc", {{"id", "a"}, {"file", "pic"}, {"mask", "mask"}});
    ASSERT_TRUE(layer("a"));
    EXPECT_EQ(layer("a")->mask()->pixel(1, 1), 4);
    const auto before = layer("a");
    run("lyc", {{"id", "a"}, {"file", "pic"}, {"mask", "rgbmask"}});
    run("lyc", {{"id", "a"}, {"file", "pic"}, {"mask", "none"}});
    EXPECT_EQ(logged(kNoFile), 2);
    EXPECT_EQ(layer("a"), before);
    // The refused masks and images gave their uses back.
    EXPECT_EQ(engine().stage().surfaceManager()->useCount(before->surface()), 1);
    EXPECT_EQ(engine().stage().surfaceManager()->boundMap().count("rgbmask"), 0u);
}

// Uses are counted per bind. Deleting a layer and flipping gives its image and mask back, until
// nothing stays bound or loaded.
TEST_F(LayerTagsTest, DeletedLayersGiveTheirImagesBack) {
    write("pic.png", rgbPng(2, 2, {0, 255, 0}));
    write("mask.png", encodePng(PngFixture(2, 2, PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3, 4})));
    CSurfaceManager& surfaces = *engine().stage().surfaceManager();
    run("lyc", {{"id", "a"}, {"file", "pic"}, {"mask", "mask"}});
    run("lyc", {{"id", "b"}, {"file", "pic"}});
    run("lyprop", {{"id", "b"}, {"left", "3"}});  // two pages now share the image
    run("flip", {});
    EXPECT_EQ(surfaces.useCount(layer("a")->surface()), 2);
    run("lydel", {{"id", "b"}});
    run("flip", {});
    EXPECT_EQ(surfaces.useCount(layer("a")->surface()), 1);
    run("lydel", {{"id", "a"}});
    run("flip", {});
    // With the default cache limit of 0 the released images are dropped.
    EXPECT_TRUE(surfaces.boundMap().empty());
    // With nothing bound, no loaded bytes remain counted.
    EXPECT_EQ(surfaces.loadedBytes(), 0);
}

// A new lyc on a path removes every layer below it and every history list below it. Sibling lists
// such as a are left alone.
TEST_F(LayerTagsTest, LycReplacesTheSubtreeAndItsHistory) {
    run("lyc", {{"id", "a"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}});
    run("lyc", {{"id", "g.x"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}});
    run("lyc", {{"id", "g.y"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}});
    run("lyprop", {{"id", "g.x"}, {"left", "1"}, {"top", "2"}});
    run("lyprop", {{"id", "g.x"}, {"left", "5"}, {"alpha", "128"}});
    ASSERT_THAT(historyOf("g.x"), ElementsAre("lyc", "lyprop"));
    EXPECT_EQ(
        engine().layerHistory().find("g.x")->back().attributes,
        (CScriptBlock::Attributes{{"alpha", "128"}, {"id", "g.x"}, {"left", "5"}, {"top", "2"}}));

    // g had existed only as the implicit parent of g.x and g.y. Creating it removes both children
    // and their merged history.
    run("lyc", {{"id", "g"}, {"width", "2"}, {"height", "2"}, {"color", "00FF00"}});
    EXPECT_FALSE(layer("g.x"));
    EXPECT_FALSE(layer("g.y"));
    std::vector<std::string> paths;
    for (const auto& [path, records] : engine().layerHistory().entries())
        paths.push_back(path);
    EXPECT_THAT(paths, ElementsAre("a", "g"));
    EXPECT_THAT(historyOf("g"), ElementsAre("lyc"));
}

TEST_F(LayerTagsTest, LypropSetsTheBackPageTheRootAndTheSetterProperties) {
    run("lyc", {{"id", "a"}, {"width", "8"}, {"height", "8"}, {"color", "FF0000"}});
    run("flip", {});
    run("lyprop", {{"id", "a"},
                   {"left", "12"},
                   {"alpha", "51"},
                   {"draggable", "no"},
                   {"clickablethreshold", "12"},
                   {"dragarea", "0,0,99,49"}});
    auto node = std::dynamic_pointer_cast<CVelmiraLayer>(layer("a"));
    // The vocabulary waits for the commit; the setters act on both pages at once.
    EXPECT_EQ(node->left(), 0.0f);
    EXPECT_EQ(node->backPage()->left(), 12.0f);
    EXPECT_FLOAT_EQ(node->groupAlpha(), 0.2f);
    EXPECT_TRUE(node->draggable());
    EXPECT_EQ(node->clickableThreshold(), 12);
    EXPECT_EQ(node->dragArea().width(), 100.0f);
    EXPECT_EQ(node->dragArea().height(), 50.0f);
    run("flip", {});
    EXPECT_EQ(node->left(), 12.0f);

    struct Area {
        const char* text;
        float top, width, height;
    };
    // Only a four-value list is used. In the second case the escaped comma keeps "20\,5" as one
    // value, read as top 20, so the width is 109-10+1 = 100 and the height is 69-20+1 = 50. The
    // five-value list is ignored and leaves that area as it was.
    for (const Area& c : {Area{"1,2,3", 0, 100, 50},              // three values: ignored
                          Area{"10,20\\,5,109,69", 20, 100, 50},  // "20,5" is one value
                          Area{"0,0,9,9,9", 20, 100, 50}}) {
        run("lyprop", {{"id", "a"}, {"dragarea", c.text}});
        EXPECT_EQ(node->dragArea().top(), c.top) << c.text;
        EXPECT_EQ(node->dragArea().width(), c.width) << c.text;
        EXPECT_EQ(node->dragArea().height(), c.height) << c.text;
    }
    // A Shift_JIS character whose second byte is a backslash escapes nothing.
    setProcessCharset(kCharsetShiftJis);
    // The four values run from left 1 (the value with the two-byte character) to right 100 and
    // bottom 50, giving width 100-1+1 = 100 and height 50-0+1 = 51.
    run("lyprop", {{"id", "a"}, {"dragarea", "1\x83\x5C,0,100,50"}});
    setProcessCharset(kCharsetUtf8);
    EXPECT_EQ(node->dragArea().width(), 100.0f);
    EXPECT_EQ(node->dragArea().height(), 51.0f);

    run("lyc", {{"id", "t"}, {"width", "1"}, {"height", "1"}, {"color", "FF0000"}});
    // Of the three names, only t1 names an existing layer. t2 names a missing layer and t3 has no
    // attribute, so both are dropped without error.
    run("lyprop", {{"id", "a"}, {"shadertexture", "t1,t2,t3"}, {"t1", "t"}, {"t2", "missing"}});
    ASSERT_EQ(node->shaderTextures().size(), 1u);
    EXPECT_EQ(node->shaderTextures()[0].first, "t1");
    EXPECT_EQ(node->shaderTextures()[0].second, layer("t")->surface());

    // "!" addresses the root and is recorded. "~message0" and "nothing" each log kNotFound once
    // and file no history.
    run("lyprop", {{"id", "!"}, {"left", "7"}});
    run("lyprop", {{"id", "~message0"}, {"left", "1"}});
    run("lyprop", {{"id", "nothing"}, {"left", "1"}});
    run("flip", {});
    EXPECT_EQ(root().left(), 7.0f);
    EXPECT_EQ(logged(kNotFound), 2);
    EXPECT_THAT(historyOf("!"), ElementsAre("lyprop"));
    EXPECT_TRUE(historyOf("~message0").empty());
    // One merged lyprop record for a.
    EXPECT_THAT(historyOf("a"), ElementsAre("lyc", "lyprop"));
    // The merged record holds the last dragarea text exactly as it was written, escape bytes
    // included.
    EXPECT_EQ(engine().layerHistory().find("a")->back().attribute("dragarea"),
              "1\x83\x5C,0,100,50");
}

// Renaming onto an existing path replaces it. b's green layer and b's own lyc record are gone, and
// a's subtree and history arrive as b with rewritten ids.
TEST_F(LayerTagsTest, LyrenameMovesTheLayersAndTheirHistory) {
    run("lyc", {{"id", "a.x"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}});
    run("lyprop", {{"id", "a.x"}, {"left", "3"}});
    run("lyprop", {{"id", "a"}, {"top", "4"}});
    run("lyc", {{"id", "b"}, {"width", "2"}, {"height", "2"}, {"color", "00FF00"}});
    const auto moved = layer("a.x");
    run("lyrename", {{"id", "a"}, {"to", "b"}});
    // a was already moved away by the first rename, so this logs the single kNotFound.
    run("lyrename", {{"id", "a"}, {"to", "c"}});
    EXPECT_EQ(logged(kNotFound), 1);
    EXPECT_FALSE(layer("a"));
    EXPECT_EQ(layer("b.x"), moved);
    std::vector<std::string> filed;
    for (const auto& [path, records] : engine().layerHistory().entries())
        for (const CScriptBlock& record : records)
            filed.push_back(path + " " + record.name + " id=" + record.attribute("id"));
    EXPECT_THAT(filed, ElementsAre("b lyprop id=b", "b.x lyc id=b.x", "b.x lyprop id=b.x"));
}

// The add arithmetic is the filter's: 0x80F81020 plus 00101010 gives 0x80FF2030. The successful
// edit is recorded after the lyc.
TEST_F(LayerTagsTest, LyeditChangesPixelsOfThisLayerOnly) {
    run("lyc", {{"id", "p"}, {"width", "1"}, {"height", "1"}, {"color", "80F81020"}});
    run("lyedit", {{"id", "p"}, {"mode", "add"}, {"color", "00101010"}});
    EXPECT_EQ(pixel("p", 0, 0), 0x80FF2030u);
    EXPECT_THAT(historyOf("p"), ElementsAre("lyc", "lyedit"));

    write("pic.png", rgbPng(2, 2, {0x10, 0x20, 0x30}));
    run("lyc", {{"id", "s1"}, {"file", "pic"}});
    run("lyc", {{"id", "s2"}, {"file", "pic"}});
    // Both layers bound the same file, so they share one surface until s1's edit gives s1 a
    // negated copy of its own.
    ASSERT_EQ(layer("s1")->surface(), layer("s2")->surface());
    run("lyedit", {{"id", "s1"}, {"mode", "negative"}});
    EXPECT_EQ(pixel("s1", 1, 1), 0xFFEFDFCFu);
    EXPECT_EQ(pixel("s2", 1, 1), 0xFF102030u);

    // An 8-bit image has no 32-bit pixels to edit: refused, untouched, not recorded.
    write("gray.png", encodePng(PngFixture(2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 8})));
    run("lyc", {{"id", "g"}, {"file", "gray"}});
    run("lyedit", {{"id", "g"}, {"mode", "add"}, {"color", "FFFFFFFF"}});
    EXPECT_EQ(logged("] このレイヤーはピクセル操作できません。"), 1);
    // The second gray sample, 8, is unchanged, and the refused edit is not recorded.
    EXPECT_EQ(pixel("g", 1, 0), 8u);
    EXPECT_THAT(historyOf("g"), ElementsAre("lyc"));
    run("lyedit", {{"id", "none"}, {"mode", "gray"}});
    EXPECT_EQ(logged(kNotFound), 1);
}

// When a masked layer edits a shared image, it still points at the same mask object, and the
// shared image keeps only b as its user. Deleting a then releases the mask too, while b keeps pic
// bound.
TEST_F(LayerTagsTest, LyeditOfASharedMaskedImageKeepsTheMaskAndGivesItBack) {
    write("pic.png", rgbPng(2, 2, {0x10, 0x20, 0x30}));
    write("mask.png", encodePng(PngFixture(2, 2, PNG_COLOR_TYPE_GRAY, 8, {0, 255, 0, 255})));
    CSurfaceManager& surfaces = *engine().stage().surfaceManager();
    run("lyc", {{"id", "a"}, {"file", "pic"}, {"mask", "mask"}});
    run("lyc", {{"id", "b"}, {"file", "pic"}});
    run("flip", {});
    const std::shared_ptr<ISurface> mask = layer("a")->mask();
    ASSERT_TRUE(mask);
    run("lyedit", {{"id", "a"}, {"mode", "negative"}});
    // a edits a copy of its own, still masked; b keeps the shared image.
    ASSERT_NE(layer("a")->surface(), layer("b")->surface());
    EXPECT_EQ(layer("a")->mask(), mask);
    // a's use of pic went back when a took its copy.
    EXPECT_EQ(surfaces.useCount(layer("b")->surface()), 1);
    EXPECT_EQ(surfaces.useCount(mask), 1);
    run("lydel", {{"id", "a"}});
    run("flip", {});
    EXPECT_EQ(surfaces.boundMap().count("mask"), 0u);
    EXPECT_EQ(surfaces.boundMap().count("pic"), 1u);
}

// With intermediate_render, the group's surface after a draw is its render target's image. That
// image can be given to another layer as a shader texture, but lyedit on the group logs the
// no-surface message and files nothing.
TEST_F(LayerTagsTest, AGroupDrawnThroughItsImageOffersThatImage) {
    boot(
        "[lyc id=\"g.c\" width=\"2\" height=\"2\" color=\"FF0000\"]"
        "[lyprop id=\"g\" intermediate_render=\"1\"]"
        "[lyc id=\"a\" width=\"2\" height=\"2\" color=\"00FF00\"][flip][stop]");
    frame();
    ASSERT_TRUE(engine().draw());
    const auto group = std::dynamic_pointer_cast<CVelmiraLayer>(layer("g"));
    ASSERT_TRUE(group && group->groupTarget());
    const std::shared_ptr<ISurface> image = group->groupTarget()->surface();
    ASSERT_TRUE(image);
    EXPECT_EQ(group->surface(), image);
    run("lyprop", {{"id", "a"}, {"shadertexture", "tex"}, {"tex", "g"}});
    ASSERT_EQ(layer("a")->shaderTextures().size(), 1u);
    EXPECT_EQ(layer("a")->shaderTextures()[0].second, image);
    // The image is drawn from the children at every change below: it is no picture of the
    // group's own to edit.
    run("lyedit", {{"id", "g"}, {"mode", "negative"}});
    EXPECT_EQ(logged("] このレイヤーにはサーフェイスがありません。"), 1);
    EXPECT_THAT(historyOf("g"), ElementsAre("lyprop"));
}

// execTag with true deletes p without touching the history. Replaying the saved records rebuilds p
// with its offset and edited pixel, and the replay itself adds or merges nothing.
TEST_F(LayerTagsTest, ReplayingTheHistoryRebuildsTheLayerWithoutRecording) {
    run("lyc", {{"id", "p"}, {"width", "1"}, {"height", "1"}, {"color", "80F81020"}});
    run("lyedit", {{"id", "p"}, {"mode", "add"}, {"color", "00101010"}});
    run("lyprop", {{"id", "p"}, {"left", "3"}});
    const CLayerHistory::Map saved = engine().layerHistory().entries();
    CScriptBlock del("lydel");
    del.setAttribute("id", "p");
    engine().execTag(del, true);
    EXPECT_FALSE(layer("p"));
    EXPECT_EQ(engine().layerHistory().entries(), saved);

    engine().layerHistory().replay(engine());
    run("flip", {});
    ASSERT_TRUE(layer("p"));
    EXPECT_EQ(layer("p")->left(), 3.0f);
    EXPECT_EQ(pixel("p", 0, 0), 0x80FF2030u);
    EXPECT_EQ(engine().layerHistory().entries(), saved);
}

TEST_F(LayerTagsTest, LysaveWritesPngFilesOnlyInsideTheSaveFolder) {
    const std::string saveFolder = dir_ + "/save";
    // The save folder is passed both as a dynamic variable and as the system folder; lysave paths
    // below are checked against it.
    CDynamicVariables::instance().set("SaveDataPath", saveFolder);
    setSystemGameFolders(dir_, saveFolder);
    run("lyc", {{"id", "a"}, {"width", "2"}, {"height", "2"}, {"color", "80FF0000"}});
    run("lysave", {{"id", "a"}, {"file", "shot"}});
    // A backslash is read as a separator, and the missing sub and deep folders are created.
    run("lysave", {{"id", "a"}, {"file", "sub\\deep/shot"}});
    // A name with its own extension keeps it. Only "shot" gains ".png", yet all three files hold
    // PNG data.
    run("lysave", {{"id", "a"}, {"file", "kept.bin"}});
    for (const char* name : {"shot.png", "sub/deep/shot.png", "kept.bin"}) {
        std::ifstream in(saveFolder + "/" + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        CSurface decoded;
        // decode gives false on success here. The alpha format and the 0x80FF0000 pixel survive
        // the round trip.
        ASSERT_FALSE(CPng().decode(decoded, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size()));
        EXPECT_EQ(decoded.format(), kSurfaceFormatAlpha);
        EXPECT_EQ(static_cast<std::uint32_t>(decoded.pixel(1, 1)), 0x80FF0000u);
    }

    // An absolute path, parent steps, a drive-style name and empty text are tried. Four of the
    // five log the cannot-create message, and neither escaping file is written.
    for (const char* name : {"/tmp/abs", "..\\up", "C:x", "a/../../up2", ""}) {
        run("lysave", {{"id", "a"}, {"file", name}});
    }
    EXPECT_EQ(logged("] 書き込み先ファイルが作成できません。"), 4);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/up.png"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/up2.png"));
    // The working directory is the same after the saves as before.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir_));

    // g exists only as the parent of g.c and has no surface of its own. Saving it logs the
    // no-surface message and writes no file.
    run("lyc", {{"id", "g.c"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}});
    run("lysave", {{"id", "g"}, {"file", "group"}});
    run("lysave", {{"id", "none"}, {"file", "none"}});
    EXPECT_EQ(logged("] このレイヤーにはサーフェイスがありません。"), 1);
    EXPECT_EQ(logged(kNotFound), 1);
    EXPECT_FALSE(std::filesystem::exists(saveFolder + "/group.png"));
}

TEST_F(LayerTagsTest, ShadersAndDraggingNeedTheirFileAndLayer) {
    write("tint.glsl", "void main() {}");
    // The second lyshader reuses the id with a missing file and logs the file-not-found message
    // once.
    run("lyshader", {{"id", "tint"}, {"file", "tint.glsl"}});
    run("lyshader", {{"id", "tint"}, {"file", "none.glsl"}});
    EXPECT_EQ(logged("] 指定されたファイルが見つかりません。"), 1);
    run("lydrag", {{"id", "none"}});
    EXPECT_EQ(logged(kNotFound), 1);
}

// trans type 0 commits a to the screen and waits, so "after" is still unset in that frame. The
// next frame resumes. Types 9 and none do nothing, so "end" is set in that same second frame.
TEST_F(LayerTagsTest, TransCommitsAndResumesAtTheNextFrame) {
    boot(
        "[lyc id=\"a\" width=\"2\" height=\"2\" color=\"FF0000\"][trans type=\"0\"]"
        "[var name=\"after\" data=\"1\"][trans type=\"9\"][trans][var name=\"end\" data=\"1\"]"
        "[stop]");
    frame();
    EXPECT_THAT(frontNames(), ElementsAre("a"));
    EXPECT_EQ(engine().state(), kWaiting);
    EXPECT_EQ(var("after"), "");
    frame();
    // Other types do nothing.
    EXPECT_EQ(var("after"), "1");
    EXPECT_EQ(var("end"), "1");
}

// While debug skip is set, lyc makes a layer with no surface and binds nothing, but still records
// the tag. flip and trans neither commit nor change the engine state.
TEST_F(LayerTagsTest, DebugSkipMakesEmptyLayersAndLeavesCommitsOut) {
    write("pic.png", rgbPng(2, 2, {0, 255, 0}));
    engine().setDebugSkipTarget(1000);
    run("lyc", {{"id", "a"}, {"file", "pic"}});
    ASSERT_TRUE(layer("a"));
    EXPECT_FALSE(layer("a")->surface());
    EXPECT_TRUE(engine().stage().surfaceManager()->boundMap().empty());
    EXPECT_THAT(historyOf("a"), ElementsAre("lyc"));
    const auto state = engine().state();
    run("flip", {});
    run("trans", {{"type", "0"}});
    EXPECT_TRUE(frontNames().empty());
    EXPECT_EQ(engine().state(), state);
    // A failed edit is kept while skipping, so the replay retries it.
    run("lyedit", {{"id", "a"}, {"mode", "gray"}});
    EXPECT_THAT(historyOf("a"), ElementsAre("lyc", "lyedit"));
    // After skip is cleared, a flip commits the layer made during the skip.
    engine().setDebugSkipTarget(0);
    run("flip", {});
    EXPECT_THAT(frontNames(), ElementsAre("a"));
}

// A 4 x 3 image at (10, 20) covers x 10-13 and y 20-22. The cases check two corners and the pixels
// just outside to the left, the right and below.
TEST_F(LayerTagsTest, ALoadedImageIsDrawnAtItsPositionAfterFlip) {
    write("pic.png", rgbPng(4, 3, {0, 255, 0}));
    boot("[lyc id=\"a\" file=\"pic\"][lyprop id=\"a\" left=\"10\" top=\"20\"][flip][stop]");
    frame();
    ASSERT_TRUE(engine().draw());
    CSurface shot;
    engine().stage().capture(shot);
    // The capture must reach x = 14 for the outside case at (14, 22) to be read.
    ASSERT_GT(shot.width(), 14);
    for (const auto& [x, y, green] : std::vector<std::tuple<int, int, bool>>{
             {10, 20, true}, {13, 22, true}, {9, 20, false}, {14, 22, false}, {10, 23, false}}) {
        EXPECT_EQ(static_cast<std::uint32_t>(shot.pixel(x, y)) & 0xFFFFFFu, green ? 0x00FF00u : 0u)
            << x << "," << y;
    }
}

}  // namespace
}  // namespace velmira::test
