// Layer edits and group images as the player sees them: small games run by the headless
// runner, checked through the pixels of their screenshots and the files they write.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "render/png_image.h"
#include "render/surface.h"
#include "run_velmira.h"

namespace velmira {
namespace {

using test::RunResult;
using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::uint32_t kBlack = 0x000000u;
constexpr std::uint32_t kRed = 0xFF0000u;
constexpr std::uint32_t kCyan = 0x00FFFFu;

// A point of a screenshot and the colour expected there (RGB, each channel within
// `tolerance`, which absorbs the shifts by 8 of the blends).
struct Probe {
    int x, y;
    std::uint32_t rgb;
};

bool near(std::uint32_t actual, std::uint32_t expected, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) return false;
    }
    return true;
}

// A 64 x 48 game in a scratch folder, run headless, its screenshots decoded.
class LayerPicturesTest : public ::testing::Test {
protected:
    TempDir game, home;

    // Writes an image of the given format; `value` gives each pixel (0xAARRGGBB, or the byte
    // of an 8-bit image).
    void image(const std::string& name, int width, int height, int format,
               const std::function<std::uint32_t(int, int)>& value) {
        CSurface surface;
        ASSERT_FALSE(surface.create(width, height, format, false));
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = surface.row(y);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t v = value(x, y);
                if (format == kSurfaceFormatMask) {
                    row[x] = static_cast<std::uint8_t>(v);
                } else {
                    for (int i = 0; i < 4; ++i)
                        row[x * 4 + i] = static_cast<std::uint8_t>(v >> (8 * i));
                }
            }
        }
        COutputBuffer png(1024);
        ASSERT_FALSE(CPng().save(surface, png, -1));
        game.write(name, std::string(reinterpret_cast<const char*>(png.data()), png.size()));
    }

    // Runs `scenario` for `frames` frames with a screenshot after each frame in `shots`.
    RunResult play(const std::string& scenario, int frames, const std::vector<int>& shots,
                   const std::string& moreSettings = "") {
        game.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\nWIDTH=64\nHEIGHT=48\n" + moreSettings);
        game.write("main.iet", scenario);
        std::vector<std::string> args = {
            "--headless", "--log", "-", "--dump-vars", "-", "--frames", std::to_string(frames)};
        for (const int frame : shots)
            args.insert(args.end(),
                        {"--screenshot", std::to_string(frame) + ":" + shotPath(frame)});
        args.push_back(game.path());
        return test::runVelmira(args,
                                {"XDG_RUNTIME_DIR=" + home.path(),
                                 "XDG_DATA_HOME=" + home.path() + "/data", "HOME=" + home.path()},
                                home.path());
    }

    // The save folder the run published.
    static std::string saveFolder(const RunResult& r) {
        const std::string key = "\nSaveDataPath=";
        const std::size_t at = r.out.find(key);
        if (at == std::string::npos) return {};
        const std::size_t from = at + key.size();
        return r.out.substr(from, r.out.find('\n', from) - from);
    }

    std::string shotPath(int frame) const {
        return home.path() + "/shot" + std::to_string(frame) + ".png";
    }

    static bool decodeFile(const std::string& path, CSurface& out) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        return !bytes.empty() &&
               !CPng().decode(out, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                              bytes.size());
    }

    // Checks the probes against the screenshot of `frame`.
    void expectPicture(int frame, const std::vector<Probe>& probes, int tolerance,
                       const std::string& what) {
        CSurface shot;
        ASSERT_TRUE(decodeFile(shotPath(frame), shot)) << what << ": frame " << frame;
        for (const Probe& p : probes) {
            const std::uint32_t rgb = static_cast<std::uint32_t>(shot.pixel(p.x, p.y)) & 0xFFFFFFu;
            EXPECT_TRUE(near(rgb, p.rgb, tolerance))
                << what << ": frame " << frame << " at " << p.x << "," << p.y << " shows "
                << std::hex << rgb << ", expected " << p.rgb;
        }
    }
};

// An 8 x 8 layer edited in place once it has been shown: the edit must reach the screen
// whatever image the layer's drawing has kept from before.
TEST_F(LayerPicturesTest, PixelEditsShowThroughEveryKeptImage) {
    // 8 x 8 images: opaque red, and masks that show everything / the right half only.
    image("red.png", 8, 8, kSurfaceFormatOpaque, [](int, int) { return 0xFFFF0000u; });
    image("full.png", 8, 8, kSurfaceFormatMask, [](int, int) { return 255u; });
    image("right.png", 8, 8, kSurfaceFormatMask, [](int x, int) { return x < 4 ? 0u : 255u; });
    struct Case {
        const char* what;
        std::string layers;  // tags that build the picture before the flip
        const char* edited;
        std::string settings;
        std::vector<Probe> before, after;
    };
    const std::string red = "[lyc id=\"a\" width=\"8\" height=\"8\" color=\"FF0000\"]";
    const Case cases[] = {
        {"scaled layer",
         red + "[lyprop id=\"a\" left=\"16\" top=\"16\" xscale=\"200\" yscale=\"200\"]",
         "a",
         "",
         {{13, 13, kRed}, {26, 26, kRed}},
         {{13, 13, kCyan}, {26, 26, kCyan}}},
        {"rotated layer",
         red + "[lyprop id=\"a\" left=\"16\" top=\"16\" rotate=\"90\"]",
         "a",
         "",
         {{20, 20, kRed}},
         {{20, 20, kCyan}}},
        {"clipped layer",
         red + "[lyprop id=\"a\" left=\"16\" top=\"16\" clip=\"0,0,6,6\"]",
         "a",
         "",
         {{18, 18, kRed}, {23, 23, kBlack}},
         {{18, 18, kCyan}, {23, 23, kBlack}}},
        {"masked layer",
         "[lyc id=\"a\" file=\"red\" mask=\"full\"][lyprop id=\"a\" left=\"16\" top=\"16\"]",
         "a",
         "",
         {{20, 20, kRed}},
         {{20, 20, kCyan}}},
        {"layer inside a group drawn through its own image",
         "[lyc id=\"g.a\" width=\"8\" height=\"8\" color=\"FF0000\"]"
         "[lyprop id=\"g.a\" left=\"16\" top=\"16\"][lyprop id=\"g\" intermediate_render=\"1\"]",
         "g.a",
         "",
         {{20, 20, kRed}},
         {{20, 20, kCyan}}},
        {"plain layer with power saving",
         red + "[lyprop id=\"a\" left=\"16\" top=\"16\"]",
         "a",
         "POWER_SAVING=1\n",
         {{20, 20, kRed}},
         {{20, 20, kCyan}}},
        // The image is shared with a second layer, so the edit goes to a private copy of it:
        // the copy keeps the mask (the left half stays hidden) and the other layer is untouched.
        {"masked layer whose image another layer shows",
         "[lyc id=\"a\" file=\"red\" mask=\"right\"][lyprop id=\"a\" left=\"8\" top=\"8\"]"
         "[lyc id=\"b\" file=\"red\"][lyprop id=\"b\" left=\"32\" top=\"8\"]",
         "a",
         "",
         {{9, 10, kBlack}, {14, 10, kRed}, {34, 10, kRed}},
         {{9, 10, kBlack}, {14, 10, kCyan}, {34, 10, kRed}}},
    };
    for (const Case& c : cases) {
        // Frame 1 shows the picture; the edit runs in frame 5 (the wait ends at tick 51).
        const RunResult r = play(c.layers + "[flip][wait time=\"50\"][lyedit id=\"" + c.edited +
                                     "\" mode=\"negative\"][stop]",
                                 8, {1, 8}, c.settings);
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
        expectPicture(1, c.before, 2, c.what);
        expectPicture(8, c.after, 2, c.what);
    }
}

// A group drawn through its own image looks as its children drawn directly would (up to the
// rounding of one more blend): the bottom child initialises the image by a plain copy only
// when a blend onto the cleared image would give the same pixels.
TEST_F(LayerPicturesTest, GroupImagesShowTheirBottomChildAsItIsBlended) {
    image("red.png", 8, 8, kSurfaceFormatOpaque, [](int, int) { return 0xFFFF0000u; });
    image("half.png", 8, 8, kSurfaceFormatMask, [](int, int) { return 128u; });
    struct Case {
        const char* what;
        std::string child;       // tags that make and place g.c
        const char* groupImage;  // the intermediate_render value
        std::uint32_t rgb;       // what the middle of the child shows over the blue
    };
    const Case cases[] = {
        {"opaque child at full alpha", "[lyc id=\"g.c\" width=\"8\" height=\"8\" color=\"FF0000\"]",
         "1", 0xFF0000u},
        {"opaque child at half alpha",
         "[lyc id=\"g.c\" width=\"8\" height=\"8\" color=\"FF0000\"][lyprop id=\"g.c\" "
         "alpha=\"128\"]",
         "1", 0x7F007Fu},
        {"half-masked child", "[lyc id=\"g.c\" file=\"red\" mask=\"half\"]", "1", 0x7F007Fu},
        // An opaque group image has no transparency: the child is seen over black.
        {"half-masked child in an opaque group image",
         "[lyc id=\"g.c\" file=\"red\" mask=\"half\"]", "2", 0x7F0000u},
        {"half-transparent child in an opaque group image",
         "[lyc id=\"g.c\" width=\"8\" height=\"8\" color=\"80FF0000\"]", "2", 0x7F0000u},
    };
    for (const Case& c : cases) {
        const RunResult r =
            play("[lyc id=\"bg\" width=\"64\" height=\"48\" color=\"0000FF\"]" + c.child +
                     "[lyprop id=\"g.c\" left=\"16\" top=\"16\"][lyprop id=\"g\" "
                     "intermediate_render=\"" +
                     c.groupImage + "\"][flip][stop]",
                 2, {2});
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
        expectPicture(2, {{20, 20, c.rgb}, {40, 20, 0x0000FFu}}, 3, c.what);
    }
}

// lysave of a group drawn through its own image writes that image.
TEST_F(LayerPicturesTest, LysaveOfAGroupWritesItsGroupImage) {
    const RunResult r = play(
        "[lyc id=\"g.r\" width=\"4\" height=\"4\" color=\"FF0000\"]"
        "[lyc id=\"g.l\" width=\"4\" height=\"4\" color=\"8000FF00\"][lyprop id=\"g.l\" left=\"4\"]"
        "[lyprop id=\"g\" left=\"10\" top=\"10\" intermediate_render=\"1\"][flip]"
        "[wait time=\"50\"][lysave id=\"g\" file=\"group\"][stop]",
        8, {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, Not(HasSubstr("サーフェイスがありません")));
    CSurface saved;
    ASSERT_TRUE(decodeFile(saveFolder(r) + "/group.png", saved)) << r.out << r.err;
    EXPECT_EQ(saved.format(), kSurfaceFormatAlpha);
    ASSERT_EQ(saved.width(), 8);
    ASSERT_EQ(saved.height(), 4);
    EXPECT_EQ(static_cast<std::uint32_t>(saved.pixel(1, 1)), 0xFFFF0000u);
    EXPECT_EQ(static_cast<std::uint32_t>(saved.pixel(6, 2)), 0x8000FF00u);
}

}  // namespace
}  // namespace velmira
