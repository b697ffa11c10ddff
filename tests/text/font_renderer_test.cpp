/*
 * Tests CFontRenderer, which asks its font sources in order on setFont and draws each glyph, with
 * its shadow, outline and lines, into a tile of a shared glyph atlas. Tiles are kept under a key
 * built from the character, the colors and the current font settings. The caches are static, so
 * each fixture resets them before and after every test. CGlyphAtlas's shelf packing is tested
 * directly. FontSourcesTest wires the engine's real sources: font files in the root archive,
 * pre-rendered .rft fonts and installed system faces. setFont returns false on success and true on
 * failure.
 */
#include "text/font_renderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fs/archive_builder.h"
#include "fs/pack_file.h"
#include "render/image_fixtures.h"
#include "render/png_image.h"
#include "text/font_fixtures.h"
#include "text/font_property.h"
#include "text/freetype_font.h"
#include "text/glyph_atlas.h"
#include "text/rendered_font.h"
#include "text/rft_fixtures.h"
#include "text/stub_font.h"
#include "text/system_font.h"

namespace velmira {
namespace {

using test::CStubFont;

// The byte `b` (0 blue … 3 alpha) of the tile pixel at (x, y).
std::uint8_t tileByte(const CGlyphTile& tile, int x, int y, int b) {
    // The tile rect is in float page coordinates. It is turned into integers and offset into the
    // page's 4-byte pixels, so x=1, b=3 reads byte (left + 1) * 4 + 3 of row top + y.
    return tile.surface->row(static_cast<int>(tile.rect.top()) +
                             y)[(static_cast<int>(tile.rect.left()) + x) * 4 + b];
}

// Two renders hit the same cache entry exactly when they return the same page and the same rect.
bool sameTile(const CGlyphTile& a, const CGlyphTile& b) {
    return a.surface == b.surface && a.rect.left() == b.rect.left() &&
           a.rect.top() == b.rect.top() && a.rect.width() == b.rect.width() &&
           a.rect.height() == b.rect.height();
}

// The first stub knows only face "a" and the second only "b". Going by the tests, the map value is
// the alpha that face's ink gets.
class FontRendererTest : public ::testing::Test {
protected:
    // resetCaches clears static state, so tiles and faces from one test cannot be found by the
    // next.
    void SetUp() override { CFontRenderer::resetCaches(); }
    void TearDown() override { CFontRenderer::resetCaches(); }

    std::shared_ptr<test::CFakeRenderer> graphics = std::make_shared<test::CFakeRenderer>();
    std::shared_ptr<CStubFont> first =
        std::make_shared<CStubFont>(std::map<std::string, std::uint8_t>{{"a", 200}});
    std::shared_ptr<CStubFont> second =
        std::make_shared<CStubFont>(std::map<std::string, std::uint8_t>{{"b", 100}});
    test::CLogLines log;
    CFontRenderer renderer{graphics, {first, second}, &log, kCharsetShiftJis};
};

TEST_F(FontRendererTest, FirstSourceThatOpensServes) {
    // With no font set, rendering gives an empty tile instead of failing.
    EXPECT_TRUE(renderer.renderGlyph('A', 0xFFFFFF, 0, 0).empty());  // no font yet
    // "b" is asked of the first source, which fails (opens becomes 1), and then of the second,
    // which serves it.
    ASSERT_FALSE(renderer.setFont("b", 24, false, false));
    EXPECT_EQ(renderer.currentFont(), second.get());
    EXPECT_EQ(first->opens, 1);
    ASSERT_FALSE(renderer.setFont("a", 24, true, false));
    EXPECT_EQ(renderer.currentFont(), first.get());
    EXPECT_EQ(renderer.style(), CFontRenderer::kBold);
    // The same arguments again ask no source.
    ASSERT_FALSE(renderer.setFont("a", 24, true, false));
    // The repeated call with the same arguments left opens at 2: one ask for "b" and one for "a".
    EXPECT_EQ(first->opens, 2);
    EXPECT_EQ(second->opens, 1);
}

// The tile is 31 wide: the stub's advance of 24, plus outline 2 on each side, plus shadow 3. The
// height of 31 is built the same way.
TEST_F(FontRendererTest, TileHoldsAdvanceLineHeightShadowAndOutline) {
    ASSERT_FALSE(renderer.setFont("a", 24, false, false));
    renderer.setOutline(2);
    renderer.setShadow(3);
    const CGlyphTile tile = renderer.renderGlyph('A', 0xFFFFFF, 0, 0);
    ASSERT_FALSE(tile.empty());
    EXPECT_EQ(tile.rect.width(), 31.0f);
    EXPECT_EQ(tile.rect.height(), 31.0f);
    EXPECT_EQ(tile.surface->width(), CGlyphAtlas::kPageSize);
    // The box of the glyph starts at (outline + left, outline + top).
    EXPECT_EQ(tileByte(tile, 4, 4, 3), 255);
    EXPECT_EQ(tileByte(tile, 3, 3, 3), 200 * 255 / 255);  // the outline's alpha
    // A negative outline is clamped to 0.
    renderer.setOutline(-5);
    EXPECT_EQ(renderer.outline(), 0);
}

// The key takes in the character, all three colors, underline, strikeout, shadow, outline, italic
// and size. A repeat with an equal key is served from the cache, so the stub's glyph count does
// not move.
TEST_F(FontRendererTest, EqualKeysShareATileAndEachKeyPartMakesAnother) {
    ASSERT_FALSE(renderer.setFont("a", 24, false, false));
    const CGlyphTile tile = renderer.renderGlyph('A', 0xFFFFFF, 0x111111, 0x222222);
    const int rendered = first->glyphs;
    EXPECT_TRUE(sameTile(renderer.renderGlyph('A', 0xFFFFFF, 0x111111, 0x222222), tile));
    EXPECT_EQ(first->glyphs, rendered);

    // Re-renders the original arguments after one setting changes, so only that setting separates
    // the result from the first tile.
    const auto differs = [&](const char* what) {
        const CGlyphTile other = renderer.renderGlyph('A', 0xFFFFFF, 0x111111, 0x222222);
        EXPECT_FALSE(sameTile(other, tile)) << what;
    };
    EXPECT_FALSE(sameTile(renderer.renderGlyph('A', 0xFFFFFF, 0x111111, 0x333333), tile));
    EXPECT_FALSE(sameTile(renderer.renderGlyph('A', 0xFFFFFF, 0x444444, 0x222222), tile));
    EXPECT_FALSE(sameTile(renderer.renderGlyph('A', 0xFFFFFE, 0x111111, 0x222222), tile));
    EXPECT_FALSE(sameTile(renderer.renderGlyph('B', 0xFFFFFF, 0x111111, 0x222222), tile));
    renderer.setUnderline(true);
    differs("underline");
    renderer.setUnderline(false);
    renderer.setStrikeout(true);
    differs("strike-out");
    renderer.setStrikeout(false);
    renderer.setShadow(1);
    differs("shadow");
    renderer.setShadow(0);
    renderer.setOutline(1);
    differs("outline");
    renderer.setOutline(0);
    ASSERT_FALSE(renderer.setFont("a", 24, false, true));
    differs("italic");
    ASSERT_FALSE(renderer.setFont("a", 25, false, false));
    differs("size");
    // Going back to the first settings finds the first tile again, so tiles for other keys did not
    // push it out.
    ASSERT_FALSE(renderer.setFont("a", 24, false, false));
    EXPECT_TRUE(sameTile(renderer.renderGlyph('A', 0xFFFFFF, 0x111111, 0x222222), tile));
}

// Character 0 and a character the stub reports missing give empty tiles.
TEST_F(FontRendererTest, NothingToDrawGivesAnEmptyTileThatIsNotKept) {
    ASSERT_FALSE(renderer.setFont("a", 24, false, false));
    EXPECT_TRUE(renderer.renderGlyph(0, 0xFFFFFF, 0, 0).empty());
    first->missing = 'Q';
    EXPECT_TRUE(renderer.renderGlyph('Q', 0xFFFFFF, 0, 0).empty());
    // Once the stub stops reporting Q as missing, Q renders, so the earlier empty result was not
    // cached.
    first->missing = 0xFFFF;
    EXPECT_FALSE(renderer.renderGlyph('Q', 0xFFFFFF, 0, 0).empty());
}

TEST_F(FontRendererTest, FailedSetFontKeepsFaceSizeAndStyle) {
    ASSERT_FALSE(renderer.setFont("a", 24, false, false));
    const CGlyphTile before = renderer.renderGlyph('A', 0xFFFFFF, 0, 0);
    // The failed call returns true and leaves face, size, style and source exactly as they were.
    EXPECT_TRUE(renderer.setFont("later", 32, true, true));
    EXPECT_EQ(renderer.face(), "a");
    EXPECT_EQ(renderer.size(), 24);
    EXPECT_EQ(renderer.style(), 0);
    EXPECT_EQ(renderer.currentFont(), first.get());
    // Glyphs drawn now are the old font's, filed under its name.
    EXPECT_TRUE(sameTile(renderer.renderGlyph('A', 0xFFFFFF, 0, 0), before));
    // 'X' is drawn by the old source with its ink of 200, and is filed under "a", not under the
    // name that failed.
    const CGlyphTile x = renderer.renderGlyph('X', 0xFFFFFF, 0, 0);
    EXPECT_EQ(tileByte(x, 2, 2, 3), 200);
    // Once the face exists, its glyphs are its own.
    second->addFace("later", 50);
    // Once "later" opens, the same character gets a new tile with the new face's ink of 50, so the
    // two faces never share a cache entry.
    ASSERT_FALSE(renderer.setFont("later", 32, true, true));
    const CGlyphTile later = renderer.renderGlyph('X', 0xFFFFFF, 0, 0);
    EXPECT_FALSE(sameTile(later, x));
    EXPECT_EQ(tileByte(later, 2, 2, 3), 50);
}

TEST_F(FontRendererTest, SpacesAreBlankUnlessLined) {
    ASSERT_FALSE(renderer.setFont("a", 24, false, false));
    // Each of these codes gives a non-empty tile with no ink, while 0x8141 beside them gets the
    // stub's ink of 200.
    for (std::uint16_t space : {0x20, 0x8140, 0x3000}) {
        const CGlyphTile blank = renderer.renderGlyph(space, 0xFFFFFF, 0, 0);
        ASSERT_FALSE(blank.empty());
        EXPECT_EQ(tileByte(blank, 5, 5, 3), 0) << space;
    }
    EXPECT_EQ(tileByte(renderer.renderGlyph(0x8141, 0xFFFFFF, 0, 0), 5, 5, 3), 200);
    // With underline on, the space is drawn through the font: the underline row is full alpha, and
    // the stub's ink shows at (5,5).
    renderer.setUnderline(true);
    const CGlyphTile lined = renderer.renderGlyph(0x20, 0xFFFFFF, 0, 0);
    EXPECT_EQ(tileByte(lined, 0, 22, 3), 255);  // the underline row
    EXPECT_EQ(tileByte(lined, 5, 5, 3), 200);
    renderer.setUnderline(false);
    renderer.setStrikeout(true);
    // The strike-out covers rows 12 and 13, and row 14 stays clear.
    const CGlyphTile struck = renderer.renderGlyph(0x3000, 0xFFFFFF, 0, 0);
    EXPECT_EQ(tileByte(struck, 0, 12, 3), 255);
    EXPECT_EQ(tileByte(struck, 0, 13, 3), 255);
    EXPECT_EQ(tileByte(struck, 0, 14, 3), 0);
}

// A tile wider than a 512-pixel page is refused with an empty result. At width 600 both 'A' and
// 'B' are refused. An outline of 250 gives 24 + 500 = 524. INT_MAX doubled overflows an int and
// must still be refused. These four refusals give three log lines, at level 1.
TEST_F(FontRendererTest, TilesLargerThanAPageAreRefusedAndLoggedOnce) {
    ASSERT_FALSE(renderer.setFont("a", 24, false, false));
    first->advance = 600;
    first->width = 590;
    EXPECT_TRUE(renderer.renderGlyph('A', 0xFFFFFF, 0, 0).empty());
    EXPECT_TRUE(renderer.renderGlyph('B', 0xFFFFFF, 0, 0).empty());
    first->advance = 24;
    first->width = 20;
    renderer.setOutline(250);  // 24 + 500 wide
    EXPECT_TRUE(renderer.renderGlyph('A', 0xFFFFFF, 0, 0).empty());
    renderer.setOutline(std::numeric_limits<int>::max());  // twice that overflows an int
    EXPECT_TRUE(renderer.renderGlyph('A', 0xFFFFFF, 0, 0).empty());
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0].first, 1);
    // No refusal created an atlas page.
    EXPECT_EQ(CFontRenderer::atlasPageBytes(), 0u);
    // 24 + 2 * 244 = 512 fills a page exactly and is accepted, so the first page of 512 * 512 * 4
    // bytes appears.
    renderer.setOutline(244);  // exactly a page
    EXPECT_FALSE(renderer.renderGlyph('A', 0xFFFFFF, 0, 0).empty());
    EXPECT_EQ(CFontRenderer::atlasPageBytes(), 512u * 512u * 4u);
}

// Tiles go left to right along a shelf with one pixel between them. A new shelf starts one pixel
// below the tallest tile of the current one. A tile that fits on no shelf starts a new page. In
// step 4, 82 + 18 + 1 = 101 > 100, so the tile opens a shelf at y 20 + 1 = 21. In step 5, 99 is
// too wide at x 2, and the next shelf at y 23 + 28 = 51 > 50, so a new page starts.
TEST(GlyphAtlas, ShelvesFillPagesOnePixelApart) {
    auto graphics = std::make_shared<test::CFakeRenderer>();
    CGlyphAtlas atlas(graphics, 100, 50);
    struct Step {
        int w, h;
        float x, y;
        bool newPage;
    };
    // A shelf starts below the tallest tile of the last one (step 4 at y 21, step 6 at 29);
    // a tile that does not fit below the last shelf starts a page (steps 5, 8 and 9).
    const Step steps[] = {
        {40, 10, 0, 0, true},    {40, 20, 41, 0, false}, {18, 5, 82, 0, false},
        {1, 1, 0, 21, false},    {99, 28, 0, 0, true},   {10, 10, 0, 29, false},
        {10, 19, 11, 29, false}, {10, 22, 0, 0, true},   {100, 50, 0, 0, true},
    };
    std::shared_ptr<ISurface> page;
    int pages = 0;
    for (const Step& s : steps) {
        const CGlyphTile tile = atlas.allocate(s.w, s.h);
        ASSERT_FALSE(tile.empty());
        // The page pointer changes only when the atlas opens a page, which is how new pages are
        // counted.
        EXPECT_EQ(tile.surface != page, s.newPage) << s.w << "x" << s.h;
        pages += tile.surface != page;
        page = tile.surface;
        EXPECT_EQ(tile.rect.left(), s.x) << s.w << "x" << s.h;
        EXPECT_EQ(tile.rect.top(), s.y) << s.w << "x" << s.h;
        EXPECT_EQ(tile.rect.width(), static_cast<float>(s.w));
        EXPECT_EQ(tile.rect.height(), static_cast<float>(s.h));
    }
    EXPECT_EQ(pages, 4);
    // Four pages of 100 × 50 pixels at 4 bytes each.
    EXPECT_EQ(atlas.pageBytes(), 4u * 100u * 50u * 4u);
    // Tiles wider or taller than a page, or with zero width, are refused.
    EXPECT_TRUE(atlas.allocate(101, 1).empty());
    EXPECT_TRUE(atlas.allocate(1, 51).empty());
    EXPECT_TRUE(atlas.allocate(0, 5).empty());
}

// ---- the engine's three sources ----

// Each test works in a fresh folder that is also the working directory, so the engine's
// file objects find the fonts placed there and in its root archive.
class FontSourcesTest : public ::testing::Test {
protected:
    // The test is skipped when no IPA font file is found. The working directory moves into the
    // temp folder so relative names reach the archive and the .rft files. The PNG loader is needed
    // to decode the .rft glyph images.
    void SetUp() override {
        CFontRenderer::resetCaches();
        if (test::installedFontFile().empty()) GTEST_SKIP() << "no IPA font installed";
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        setRootArchiveName("root.pfs");
        clearArchiveCache();
        loaders->addLoader(std::make_shared<CPng>());
    }
    void TearDown() override {
        // previous_ is empty when SetUp was skipped, so the directory is only restored when it was
        // changed.
        if (!previous_.empty()) std::filesystem::current_path(previous_);
        setRootArchiveName("root.pfs");
        clearArchiveCache();
        CFontRenderer::resetCaches();
    }
    test::TempDir dir;
    std::shared_ptr<test::CFakeRenderer> graphics = std::make_shared<test::CFakeRenderer>();
    std::shared_ptr<CImageLoaders> loaders = std::make_shared<CImageLoaders>();

private:
    std::filesystem::path previous_;
};

TEST_F(FontSourcesTest, FontFilesInArchivesComeBeforeRenderedAndInstalledFaces) {
    // "IPAGothic" is both a file in the root archive and an installed face; "maru" is a
    // damaged font file in the archive and a pre-rendered font beside it.
    CArchiveBuilder builder;
    builder.addBytes("IPAGothic", test::installedFontBytes());
    builder.addBytes("maru", "not a font at all");
    ASSERT_EQ(builder.writeFile(dir / "root.pfs"), "");
    test::writeFile(
        dir / "maru_24.rft",
        test::buildRft(
            "rft1", {{'A', test::encodePng(test::PngFixture(2, 3, PNG_COLOR_TYPE_GRAY, 8,
                                                            std::vector<std::uint8_t>(6, 255)))}}));
    test::CLogLines log;
    // systemFontFinder supplies installed faces.
    CFontRenderer renderer(graphics, loaders, &log, nullptr, systemFontFinder(), kCharsetShiftJis);

    // "IPAGothic" is found as a file in the root archive, so FreeType serves it ahead of the
    // installed face of that name, and nothing is logged.
    ASSERT_FALSE(renderer.setFont("IPAGothic", 24, false, false));
    EXPECT_NE(dynamic_cast<CFreeTypeFont*>(renderer.currentFont()), nullptr);
    EXPECT_FALSE(renderer.renderGlyph(0x82A0, 0xFFFFFF, 0, 0).empty());

    EXPECT_TRUE(log.lines.empty());

    // The damaged "maru" file fails in FreeType with one level-1 line naming it. "maru_24.rft",
    // named from face and size, then serves, and its 'A' is the 2-pixel-wide PNG.
    ASSERT_FALSE(renderer.setFont("maru", 24, false, false));
    EXPECT_NE(dynamic_cast<CRenderedFont*>(renderer.currentFont()), nullptr);
    EXPECT_EQ(renderer.renderGlyph('A', 0xFFFFFF, 0, 0).rect.width(), 2.0f);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, 1);
    EXPECT_NE(log.lines[0].second.find("maru"), std::string::npos);
    log.lines.clear();

    // With neither an archive file nor an .rft for it, the installed face serves without logging.
    ASSERT_FALSE(renderer.setFont("IPAMincho", 24, false, false));
    EXPECT_NE(dynamic_cast<CSystemFont*>(renderer.currentFont()), nullptr);
    EXPECT_TRUE(log.lines.empty());

    // The default face is not installed: a Japanese stand-in serves, logged once.
    ASSERT_FALSE(renderer.setFont(CFontProperty::defaultFace(kCharsetShiftJis), 24, false, false));
    EXPECT_NE(dynamic_cast<CSystemFont*>(renderer.currentFont()), nullptr);
    EXPECT_FALSE(renderer.renderGlyph(0x82A0, 0xFFFFFF, 0, 0).empty());
    EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
}  // namespace velmira
