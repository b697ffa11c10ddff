// Pixel filters of lyedit: colour text, the per-pixel modes, blending an image, and making a
// shared image private before it is changed.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/animation_layer.h"
#include "display/velmira_layer.h"
#include "engine/layer_filters.h"
#include "render/image_fixtures.h"
#include "render/png_image.h"

namespace velmira::test {
namespace {

// Builds an lyedit tag with the given mode. The color attribute is set only when text is given, so
// modes that read no colour can be tried without one.
CScriptBlock filterTag(const std::string& mode, const std::string& color = {}) {
    CScriptBlock tag("lyedit");
    tag.setAttribute("mode", mode);
    if (!color.empty()) tag.setAttribute("color", color);
    return tag;
}

// Returns a surface created at the given size and format with every pixel set to argb. It is held
// by shared pointer so that tests can hand it to layers and compare it by identity.
std::shared_ptr<CSurface> filled(int width, int height, int format, std::uint32_t argb) {
    auto surface = std::make_shared<CSurface>();
    surface->create(width, height, format, false);
    surface->fill(argb);
    return surface;
}

// The cast lets EXPECT_EQ compare the pixel against the unsigned 0xAARRGGBB literals used
// throughout.
std::uint32_t at(ISurface& surface, int x, int y) {
    return static_cast<std::uint32_t>(surface.pixel(x, y));
}

// An RGBA PNG of one colour (given as 0xAARRGGBB).
std::string rgbaPng(int width, int height, std::uint32_t argb) {
    // Reorders 0xAARRGGBB into the R, G, B, A byte order of an 8-bit RGBA PNG sample. For example,
    // 0x80FF0000 becomes {0xFF, 0x00, 0x00, 0x80}.
    const std::vector<std::uint8_t> pixel = {
        static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
        static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)};
    return encodePng(
        PngFixture(width, height, PNG_COLOR_TYPE_RGBA, 8, flatSamples(width, height, pixel)));
}

// Gives the tests a surface manager whose PNG loader reads from the fake files. A test adds
// "pic.png" to files, and bind("pic") then finds it.
class LayerFiltersTest : public ::testing::Test {
protected:
    // Runs after the member initialisers, so files and renderer already exist when the loaders and
    // the manager are built from them.
    LayerFiltersTest() {
        auto loaders = std::make_shared<CImageLoaders>(files);
        loaders->addLoader(std::make_shared<CPng>());
        surfaces = std::make_unique<CSurfaceManager>(renderer, loaders, 1 << 20);
    }

    // Tests put encoded image bytes here before the first bind or blend of that name.
    std::shared_ptr<CFakeFiles> files = std::make_shared<CFakeFiles>();
    std::shared_ptr<CFakeRenderer> renderer = std::make_shared<CFakeRenderer>();
    // Held by unique_ptr because it can only be made in the constructor body, once the loaders
    // exist.
    std::unique_ptr<CSurfaceManager> surfaces;
};

// Six hex digits, with or without a 0x or 0X prefix, give alpha FF and rgb true. Eight digits take
// the alpha from the text and give rgb false. Three digits ("F00") are read as the plain number
// 0x00000F00 with rgb false, and empty text gives 0.
TEST(ColorTextTest, SixDigitsOrEightWithPrefixAreOpaque) {
    struct Case {
        const char* text;
        std::uint32_t argb;
        bool rgb;
    };
    for (const Case& c : {Case{"FF0000", 0xFFFF0000u, true}, Case{"80FF0000", 0x80FF0000u, false},
                          Case{"0x80FF0000", 0x80FF0000u, false},
                          Case{"0XFF0000", 0xFFFF0000u, true}, Case{"00101010", 0x00101010u, false},
                          Case{"F00", 0x00000F00u, false}, Case{"", 0u, false}}) {
        const CColorText color = readColorText(c.text);
        // Streaming c.text names the failing case, since the loop has no case index.
        EXPECT_EQ(color.argb, c.argb) << c.text;
        EXPECT_EQ(color.rgb, c.rgb) << c.text;
    }
}

TEST_F(LayerFiltersTest, EachModeChangesEveryPixel) {
    struct Case {
        const char* mode;
        const char* color;
        std::uint32_t before, after;
    };
    // Add works per channel with clamping. For 0x80F81020 plus 00101010, alpha is 80+00=80, red is
    // F8+10=108 clamped to FF, green is 10+10=20 and blue is 20+10=30. The six-digit 101010 reads
    // as FF101010, so alpha 80+FF clamps to FF. Negative keeps alpha and gives FF-F8=07, FF-10=EF
    // and FF-20=DF.
    for (const Case& c : {
             Case{"add", "00101010", 0x80F81020u, 0x80FF2030u},  // only red saturates
             Case{"add", "101010", 0x80F81020u, 0xFFFF2030u},    // 6 digits: opaque
             Case{"negative", "", 0x80F81020u, 0x8007EFDFu},
             // Y = trunc(0.298912*100 + 0.586611*150 + 0.114478*200) = 140
             Case{"gray", "", 0x7F6496C8u, 0x7F8C8C8Cu},
             // y = 140.78; R = 33786 >> 8, G = 28155 >> 8, B = 20412 >> 8
             Case{"sepia", "", 0x7F6496C8u, 0x7F836D4Fu},
             Case{"multiply", "80FF4000", 0x40808080u, 0x407F2000u},
             Case{"unknown", "", 0x12345678u, 0x12345678u},
         }) {
        // For multiply, 80FF4000 on 0x40808080 gives red 128*255>>8 = 127 (7F), green 128*64>>8 =
        // 32 (20) and blue 0. Alpha stays 40; the colour's 80 alpha is not applied.
        auto surface = filled(3, 2, kSurfaceFormatAlpha, c.before);
        // The unknown mode also returns no error and leaves 0x12345678 in every pixel.
        EXPECT_EQ(applyImageFilter(*surface, filterTag(c.mode, c.color), *surfaces), "") << c.mode;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(at(*surface, x, y), c.after) << c.mode << " at " << x << "," << y;
    }
}

// A mask-format surface has no 32-bit pixels. The filter returns kNoPixels before writing
// anything, so every 0x7F value survives.
TEST_F(LayerFiltersTest, AnEightBitSurfaceIsRefusedAndLeftUntouched) {
    auto surface = filled(3, 3, kSurfaceFormatMask, 0x7Fu);
    EXPECT_EQ(applyImageFilter(*surface, filterTag("add", "FFFFFFFF"), *surfaces),
              layer_messages::kNoPixels);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(surface->pixel(x, y), 0x7F);
    // A surface that was never created is refused the same way.
    CSurface empty;
    EXPECT_EQ(applyImageFilter(empty, filterTag("negative"), *surfaces), layer_messages::kNoPixels);
}

TEST_F(LayerFiltersTest, BlendDrawsTheClippedImageByFormatPair) {
    // half is red at alpha 0x80. solid is an RGB PNG with no alpha channel, so it blends as fully
    // opaque blue.
    files->add("half.png", rgbaPng(2, 2, 0x80FF0000u));
    files->add("solid.png",
               encodePng(PngFixture(2, 2, PNG_COLOR_TYPE_RGB, 8, flatSamples(2, 2, {0, 0, 255}))));
    // Takes the position as text, as a script would write it, so the int limits below pass through
    // the tag parser.
    auto blend = [](const char* file, const char* left, const char* top) {
        CScriptBlock tag = filterTag("blend");
        tag.setAttribute("file", file);
        tag.setAttribute("left", left);
        tag.setAttribute("top", top);
        return tag;
    };
    struct Case {
        int format;
        std::uint32_t before;
        const char* file;
        std::uint32_t inside;
    };
    for (const Case& c : {
             // An opaque source replaces an opaque target outright. On an alpha target it also
             // gives alpha FF, whatever the target held, as 0x10203040 becoming 0xFF0000FF shows.
             Case{kSurfaceFormatOpaque, 0xFF00FF00u, "solid", 0xFF0000FFu},
             // d + (sa * (s - d) >> 8): red 0 + (128 * 255 >> 8) = 127, blue 255 - 128 = 127
             Case{kSurfaceFormatOpaque, 0xFF0000FFu, "half", 0xFF7F007Fu},
             Case{kSurfaceFormatAlpha, 0x10203040u, "solid", 0xFF0000FFu},
             // da = 0: oa = sa, the source colour at its own alpha (in float 255 * 128 / 255
             // divided by 128 / 255 is 254.99998, truncated to 254)
             Case{kSurfaceFormatAlpha, 0x000000FFu, "half", 0x80FE0000u},
             // da = 255: oa = 255; red = 255 * 128 / 255 = 128, blue = 255 * 127 / 255 = 127
             Case{kSurfaceFormatAlpha, 0xFF0000FFu, "half", 0xFF80007Fu},
         }) {
        // The image is 2 x 2 at (-1, 2): only its right column's pixels land at x = 0,
        // rows 2 and 3; the rest of the 3 x 3 surface and the outside stay.
        auto surface = filled(3, 3, c.format, c.before);
        // Read before the blend. (1,1), (1,2) and (0,1) all lie outside the image's clipped
        // column, so they must keep this value.
        const std::uint32_t untouched = at(*surface, 1, 1);
        EXPECT_EQ(applyImageFilter(*surface, blend(c.file, "-1", "2"), *surfaces), "");
        EXPECT_EQ(at(*surface, 0, 2), c.inside) << c.file << " on format " << c.format;
        EXPECT_EQ(at(*surface, 1, 2), untouched);
        EXPECT_EQ(at(*surface, 0, 1), untouched);
    }
    // Far outside: nothing drawn, no error.
    auto surface = filled(3, 3, kSurfaceFormatOpaque, 0xFF010203u);
    // Left and top at the int limits put the image wholly outside the 3 x 3 surface. The call
    // still reports no error and (2,0) keeps its fill.
    EXPECT_EQ(applyImageFilter(*surface, blend("solid", "2147483647", "-2147483648"), *surfaces),
              "");
    EXPECT_EQ(at(*surface, 2, 0), 0xFF010203u);
    // A missing image is an error; the blend image's use is given back at once.
    EXPECT_EQ(applyImageFilter(*surface, blend("none", "0", "0"), *surfaces),
              layer_messages::kFileNotFound);
    // Empty even after the five successful blends, so each call released the image it bound,
    // whether it succeeded or failed.
    EXPECT_TRUE(surfaces->boundMap().empty());
}

// Editing an image shared by two layers gives the editing layer a private copy. The last holder
// edits the shared image in place and takes it out of the cache.
TEST_F(LayerFiltersTest, EditingASharedImageGivesTheLayerItsOwnCopy) {
    files->add("pic.png", rgbaPng(2, 2, 0xFF102030u));
    // Each layer binds "pic" through the manager, so both end up holding the one cached surface.
    auto makeLayer = [this] {
        auto page = std::make_shared<CLayer>();
        page->setSurface(surfaces->bind("pic"));
        return std::make_shared<CVelmiraLayer>(page, 2);
    };
    auto a = makeLayer();
    auto b = makeLayer();
    const std::shared_ptr<ISurface> shared = b->surface();
    ASSERT_EQ(a->surface(), shared);
    // One use per bind, one for each layer.
    ASSERT_EQ(surfaces->useCount(shared), 2);

    // With two users, a gets a negated copy: 0xFF102030 becomes 0xFFEFDFCF. The shared image keeps
    // its pixels, and a's use of it is given back, so the count falls to 1.
    EXPECT_EQ(editPixels(*a, filterTag("negative"), *surfaces, *renderer), "");
    EXPECT_NE(a->surface(), shared);
    EXPECT_EQ(at(*a->surface(), 1, 1), 0xFFEFDFCFu);
    EXPECT_EQ(at(*shared, 1, 1), 0xFF102030u);
    EXPECT_EQ(surfaces->useCount(shared), 1);

    // The last user edits the image itself, which no longer goes out under its name.
    EXPECT_EQ(editPixels(*b, filterTag("negative"), *surfaces, *renderer), "");
    // b is now the only user, so no copy is made and the shared surface itself is negated.
    EXPECT_EQ(b->surface(), shared);
    EXPECT_EQ(at(*shared, 0, 0), 0xFFEFDFCFu);
    // The changed image is dropped from the cache, so the next bind of "pic" loads the file again
    // and returns a new surface with the original pixels.
    EXPECT_TRUE(surfaces->cacheMap().empty());
    const std::shared_ptr<ISurface> fresh = surfaces->bind("pic");
    EXPECT_NE(fresh, shared);
    EXPECT_EQ(at(*fresh, 0, 0), 0xFF102030u);

    // A layer whose page has no surface is refused with kNoSurface.
    CVelmiraLayer bare(std::make_shared<CLayer>(), 2);
    EXPECT_EQ(editPixels(bare, filterTag("negative"), *surfaces, *renderer),
              layer_messages::kNoSurface);
}

// Each case builds a fresh three-frame animation around the same first and third surfaces. Only
// the second frame changes, and the walk stops there in every case.
TEST_F(LayerFiltersTest, AnAnimationEditsItsFramesUntilOneCannotBeEdited) {
    // Frames at 0, 100 (no surface), 200; the walk stops at the frame without a surface.
    const auto frame = [](std::shared_ptr<ISurface> surface) {
        auto layer = std::make_shared<CLayer>();
        layer->setSurface(std::move(surface));
        return layer;
    };
    // Kept outside the builds so that their pixels can be read after each edit.
    const auto first = filled(1, 1, kSurfaceFormatOpaque, 0xFF102030u);
    const auto third = filled(1, 1, kSurfaceFormatOpaque, 0xFF102030u);
    const auto build = [&](std::shared_ptr<ILayer> second) {
        auto animation = std::make_shared<CAnimationLayer>();
        animation->reset(frame(first));
        animation->addFrame(std::move(second), 100);
        animation->addFrame(frame(third), 200);
        return std::make_shared<CVelmiraLayer>(animation, 2);
    };
    struct Case {
        std::shared_ptr<ILayer> second;
        const char* error;
        std::uint32_t third;  // the third frame's pixel after the edit
    };
    const Case cases[] = {
        {frame(nullptr), layer_messages::kFrameWithoutSurface, 0xFF102030u},
        {frame(filled(1, 1, kSurfaceFormatMask, 7)), layer_messages::kFrameWithoutPixels,
         0xFF102030u},
        {nullptr, "", 0xFF102030u},  // the end marker ends the walk
    };
    // first is reused by all three builds, so its expected value carries across cases: 0xFFEFDFCF
    // after the first, 0xFF102030 after the second and 0xFFEFDFCF after the third.
    std::uint32_t firstPixel = 0xFF102030u;
    for (const Case& c : cases) {
        const auto node = build(c.second);
        // Drawing and committing clears the content-change bit first. The check at the end then
        // shows that the edit set it, even when the edit failed.
        node->draw(CMatrix2D(), 1.0f);
        node->commitChanges();
        ASSERT_EQ(node->changes() & kChangeContent, 0);
        EXPECT_EQ(editPixels(*node, filterTag("negative"), *surfaces, *renderer), c.error);
        firstPixel ^= 0x00FFFFFFu;  // each edit negates the first frame again
        EXPECT_EQ(at(*first, 0, 0), firstPixel);
        // The third frame is never reached. A surfaceless frame, a mask-format frame and the null
        // end marker each stop the walk at the second frame.
        EXPECT_EQ(at(*third, 0, 0), c.third);
        EXPECT_NE(node->changes() & kChangeContent, 0);
    }
}

}  // namespace
}  // namespace velmira::test
