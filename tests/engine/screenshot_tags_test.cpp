// The screenshot tags through the engine: takess keeps the frame, savess writes it scaled as a
// PNG inside the save folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine_fixture.h"
#include "render/image_fixtures.h"
#include "render/png_image.h"

namespace velmira::test {
namespace {

std::string rgbPng(int width, int height, std::vector<std::uint8_t> rgb) {
    return encodePng(
        PngFixture(width, height, PNG_COLOR_TYPE_RGB, 8, flatSamples(width, height, rgb)));
}

class ScreenshotTagsTest : public EngineTest {
protected:
    // Each test starts from an engine booted on a script that only stops, with one frame run, so
    // the tags below are executed directly against an idle engine.
    ScreenshotTagsTest() {
        boot("[stop]");
        frame();
    }

    // Builds a one-tag CScriptBlock, sets the attributes in the order given and hands it to
    // execTag with false as the second argument.
    void run(const std::string& name,
             std::initializer_list<std::pair<const char*, std::string>> attributes) {
        CScriptBlock tag(name, 1);
        for (const auto& [key, value] : attributes)
            tag.setAttribute(key, value);
        engine().execTag(tag, false);
    }
    CSurfaceManager& surfaces() { return *engine().stage().surfaceManager(); }
    // Paints the 800 x 600 stage: red, with a green band over the top 100 rows.
    void paintStage() {
        run("lyc", {{"id", "bg"}, {"width", "800"}, {"height", "600"}, {"color", "FF0000"}});
        run("lyc", {{"id", "top"}, {"width", "800"}, {"height", "100"}, {"color", "00FF00"}});
        run("flip", {});
        frame();
        ASSERT_TRUE(engine().draw());
    }
    // Reads the whole file under the save folder dir_ and decodes it as a PNG. decode returning
    // zero counts as success, so the result is true only for a non-empty file that decodes; a file
    // that is absent reads as empty and gives false.
    bool readSaved(const std::string& name, CSurface& out) {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        return !bytes.empty() &&
               !CPng().decode(out, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                              bytes.size());
    }
};

// The savess that runs before any takess only logs the message counted below and writes nothing;
// the check at the end of the test looks for early.png.
TEST_F(ScreenshotTagsTest, SavessWritesTheKeptPictureScaled) {
    run("savess", {{"file", "early"}});
    EXPECT_EQ(logged("] takessタグを実行せずにsavessタグが実行されました。"), 1);
    paintStage();
    run("takess", {});
    // What is drawn after takess is not in the picture.
    run("lyprop", {{"id", "top"}, {"visible", "0"}});
    run("flip", {});
    frame();
    ASSERT_TRUE(engine().draw());

    // Scaling 800 x 600 to 80 x 60 divides both sides by ten. The name without an extension gets
    // ".png" added and may name a subfolder, while full.bin keeps its own extension.
    run("savess", {{"file", "shots/small"}, {"width", "80"}, {"height", "60"}});
    run("savess", {{"file", "full.bin"}});
    CSurface small, full;
    ASSERT_TRUE(readSaved("shots/small.png", small));
    ASSERT_TRUE(readSaved("full.bin", full));
    EXPECT_EQ(small.format(), kSurfaceFormatOpaque);
    ASSERT_EQ(small.width(), 80);
    ASSERT_EQ(small.height(), 60);
    EXPECT_EQ(full.width(), 800);  // the stage size when no size is given
    EXPECT_EQ(full.height(), 600);
    // At one tenth scale the green band's rows 0-99 become rows 0-9, and red begins at row 10.
    // Rows 8 and 12 are sampled clear of the blended edge. Green at the top shows that the picture
    // is the frame kept by takess, from before the band was hidden.
    for (const auto& [x, y, rgb] : std::vector<std::tuple<int, int, std::uint32_t>>{
             {0, 0, 0x00FF00u}, {79, 8, 0x00FF00u}, {0, 12, 0xFF0000u}, {79, 59, 0xFF0000u}}) {
        EXPECT_EQ(static_cast<std::uint32_t>(small.pixel(x, y)) & 0xFFFFFFu, rgb) << x << "," << y;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/early.png"));
}

TEST_F(ScreenshotTagsTest, SavessRefusesBadSizesAndNamesOutsideTheSaveFolder) {
    paintStage();
    run("takess", {});
    // Five size pairs: zero, negative, not a number, just above 16384, and an oversized height.
    // Each one logs the parameter message once.
    for (const auto& [width, height] : std::vector<std::pair<std::string, std::string>>{
             {"0", "10"}, {"10", "-1"}, {"abc", "10"}, {"16385", "10"}, {"10", "99999999"}}) {
        run("savess", {{"file", "bad"}, {"width", width}, {"height", height}});
    }
    EXPECT_EQ(logged("] 不正なパラメータです。"), 5);
    // An absolute path, a backslash parent step, a drive prefix and a path climbing out through
    // ".." each log the file-creation message once. None of them leaves a file outside dir_.
    for (const char* name : {"/tmp/velmira-abs", "..\\up", "C:x", "a/../../up2"})
        run("savess", {{"file", name}, {"width", "8"}, {"height", "6"}});
    EXPECT_EQ(logged("] 書き込み先ファイルが作成できません。"), 4);
    EXPECT_FALSE(std::filesystem::exists("/tmp/velmira-abs.png"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/../up.png"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/bad.png"));
    // The working directory is still the save folder after all the refused writes.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir_));
}

TEST_F(ScreenshotTagsTest, ASavedScreenshotIsReadAgainUnderItsName) {
    // A thumbnail shown before and kept in the cache is read from the new file afterwards.
    CDynamicVariables::instance().set("ini.SurfaceCacheSize", std::int32_t{1 << 24});
    boot("[stop]");
    frame();
    CDynamicVariables::instance().set("ini.SurfaceCacheSize", std::int32_t{0});
    write("thumb.png", rgbPng(2, 2, {0, 0, 255}));
    run("lyc", {{"id", "t"}, {"file", "thumb"}});
    run("lydel", {{"id", "t"}});
    run("flip", {});
    ASSERT_EQ(surfaces().cacheMap().count("thumb"), 1u);
    paintStage();
    run("takess", {});
    // Saving under a name that is in the cache drops that entry, so the next lyc reads the new
    // file instead of the cached blue surface.
    run("savess", {{"file", "thumb"}, {"width", "2"}, {"height", "2"}});
    EXPECT_EQ(surfaces().cacheMap().count("thumb"), 0u);
    run("lyc", {{"id", "t"}, {"file", "thumb"}});
    // The stage's red lower part (a little of the green band blended in), not the old blue.
    const auto pixel =
        static_cast<std::uint32_t>(engine().stage().root()->child("t")->surface()->pixel(1, 1));
    // Blue is zero and red is at least 0xE0, so pixel (1, 1) of the 2 x 2 shot comes mostly from
    // the red lower part of the stage.
    EXPECT_EQ(pixel & 0xFFu, 0u);
    EXPECT_GE((pixel >> 16) & 0xFFu, 0xE0u);
}

}  // namespace
}  // namespace velmira::test
