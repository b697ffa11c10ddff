#include "text/font_cache_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/image_fixtures.h"
#include "render/png_image.h"
#include "text/font_fixtures.h"
#include "text/font_renderer.h"
#include "text/stub_font.h"

namespace velmira {
namespace {

using test::CStubFont;

// A tile's place and pixels, to compare a restored tile with the one saved.
struct CTileImage {
    float left, top, width, height;
    std::vector<std::uint8_t> pixels;
    bool operator==(const CTileImage&) const = default;
};

CTileImage imageOf(const CGlyphTile& tile) {
    CTileImage image{tile.rect.left(), tile.rect.top(), tile.rect.width(), tile.rect.height(), {}};
    tile.surface->lock();
    for (int y = 0; y < static_cast<int>(tile.rect.height()); ++y) {
        const std::uint8_t* row = tile.surface->row(static_cast<int>(tile.rect.top()) + y) +
                                  4 * static_cast<int>(tile.rect.left());
        image.pixels.insert(image.pixels.end(), row, row + 4 * static_cast<int>(tile.rect.width()));
    }
    return image;
}

std::map<std::string, CTileImage> cacheImages() {
    std::map<std::string, CTileImage> images;
    for (const auto& [key, tile] : CGlyphCache::instance().tiles()) {
        const std::string name =
            key.face + "/" + std::to_string(key.size) + "/" + std::to_string(key.outline) + "/" +
            std::to_string(key.outlineColour) + "/" + std::to_string(key.codeAndStyle);
        images.emplace(name, imageOf(tile));
    }
    return images;
}

// Every cached tile lies inside its page.
void expectTilesInsidePages() {
    for (const auto& [key, tile] : CGlyphCache::instance().tiles()) {
        ASSERT_TRUE(tile.surface);
        EXPECT_GE(tile.rect.left(), 0.0f);
        EXPECT_GE(tile.rect.top(), 0.0f);
        EXPECT_LE(tile.rect.right(), static_cast<float>(tile.surface->width() - 1));
        EXPECT_LE(tile.rect.bottom(), static_cast<float>(tile.surface->height() - 1));
    }
}

class FontCacheFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        CFontRenderer::resetCaches();
        loaders->addLoader(std::make_shared<CPng>());
    }
    void TearDown() override { CFontRenderer::resetCaches(); }

    // Glyphs in two size buckets, with and without outline and lines.
    void renderSome() {
        CFontRenderer renderer(graphics, {font}, nullptr, kCharsetShiftJis);
        for (int size : {16, 40}) {
            ASSERT_FALSE(renderer.setFont("a", size, false, false));
            for (int outline : {0, 2}) {
                renderer.setOutline(outline);
                renderer.setUnderline(outline != 0);
                for (std::uint16_t code : {0x41, 0x42, 0x20, 0x82A0})
                    ASSERT_FALSE(renderer.renderGlyph(code, 0x3366CC, 0, 0xFF0000).empty());
            }
        }
    }

    test::TempDir dir;
    const std::string folder = dir.path() + "/cache/";
    std::shared_ptr<test::CFakeRenderer> graphics = std::make_shared<test::CFakeRenderer>();
    std::shared_ptr<CImageLoaders> loaders =
        std::make_shared<CImageLoaders>(std::make_shared<CFileFactory>());
    std::shared_ptr<CStubFont> font =
        std::make_shared<CStubFont>(std::map<std::string, std::uint8_t>{{"a", 180}});
    test::CLogLines log;
};

TEST_F(FontCacheFileTest, RestoreGivesBackEveryTileAndItsPixels) {
    renderSome();
    const auto saved = cacheImages();
    ASSERT_EQ(saved.size(), 16u);
    // A page left from an older, larger save is not loaded with this one.
    test::writeFile(folder + "2.png", "stale");
    ASSERT_FALSE(saveFontCache(folder, kCharsetUtf8, &log));
    EXPECT_TRUE(std::filesystem::exists(folder + "1.png"));
    EXPECT_FALSE(std::filesystem::exists(folder + "2.png"));

    CFontRenderer::resetCaches();
    ASSERT_FALSE(restoreFontCache(folder, *graphics, *loaders, &log));
    EXPECT_EQ(cacheImages(), saved);
    EXPECT_TRUE(log.lines.empty());
    // Restored pages take no new glyphs: a new one starts a page of its own.
    CFontRenderer renderer(graphics, {font}, nullptr, kCharsetShiftJis);
    ASSERT_FALSE(renderer.setFont("a", 16, false, false));
    const CGlyphTile fresh = renderer.renderGlyph('Z', 0xFFFFFF, 0, 0);
    EXPECT_EQ(fresh.rect.left(), 0.0f);
    EXPECT_EQ(fresh.rect.top(), 0.0f);
    EXPECT_EQ(CFontRenderer::atlasPageBytes(), 512u * 512u * 4u);
}

TEST_F(FontCacheFileTest, MissingFolderChangesNothing) {
    renderSome();
    const auto before = cacheImages();
    EXPECT_TRUE(restoreFontCache(dir.path() + "/none/", *graphics, *loaders, &log));
    EXPECT_EQ(cacheImages(), before);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(FontCacheFileTest, DamagedPageOrIndexIsLoggedAndKeepsWhatIsIntact) {
    renderSome();
    ASSERT_FALSE(saveFontCache(folder, kCharsetUtf8, &log));
    const std::string index = test::readFile(folder + "index.dat");

    // A page that does not decode: its tiles are dropped, the other page's stay.
    test::writeFile(folder + "0.png", "not a png");
    CFontRenderer::resetCaches();
    EXPECT_FALSE(restoreFontCache(folder, *graphics, *loaders, &log));
    EXPECT_EQ(CGlyphCache::instance().tiles().size(), 8u);
    expectTilesInsidePages();
    ASSERT_EQ(log.lines.size(), 2u);  // the page, then the index entries pointing at it
    EXPECT_NE(log.lines[0].second.find("0.png"), std::string::npos);
    EXPECT_NE(log.lines[1].second.find("index.dat"), std::string::npos);

    // A cut index (its trailer table gone) is logged; nothing wrong is restored.
    std::filesystem::remove(folder + "0.png");
    log.lines.clear();
    CFontRenderer::resetCaches();
    test::writeFile(folder + "index.dat", index.substr(0, index.size() / 2));
    restoreFontCache(folder, *graphics, *loaders, &log);
    expectTilesInsidePages();
    EXPECT_EQ(log.lines.size(), 1u);
}

// Index bodies damaged in every field that places a tile, read against one page of
// 512 x 512: each reads without a crash, reports damage, and keeps only the entries that
// lie inside their page.
TEST(FontCacheIndex, DamagedEntriesAreSkippedAndCountsBoundedByTheBytes) {
    const std::vector<CFontCachePage> pages = {{512, 512}, {}};
    const auto entry = [](std::uint32_t page, float l, float t, float r, float b) {
        CFontCacheEntry e;
        e.key.face = "a";
        e.key.size = 24;
        e.key.codeAndStyle = 'A';
        e.page = page;
        e.left = l, e.top = t, e.right = r, e.bottom = b;
        return e;
    };
    const CFontCacheEntry good = entry(0, 10, 20, 40, 50);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        CFontCacheEntry bad;
    };
    const Case cases[] = {
        {"page past the pages", entry(2, 0, 0, 1, 1)},
        {"page that did not load", entry(1, 0, 0, 1, 1)},
        {"right past the page", entry(0, 500, 0, 512, 1)},
        {"bottom past the page", entry(0, 0, 500, 1, 512)},
        {"negative left", entry(0, -1, 0, 1, 1)},
        {"right before left", entry(0, 5, 0, 4, 1)},
        {"bottom before top", entry(0, 0, 5, 1, 4)},
        {"not a number", entry(0, nan, 0, 1, 1)},
        {"infinite", entry(0, 0, 0, inf, 1)},
        {"part of a pixel", entry(0, 0.5f, 0, 1, 1)},
        {"far beyond any int", entry(0, 0, 0, 3e9f, 1)},
    };
    for (const Case& c : cases) {
        std::vector<CFontCacheEntry> out;
        EXPECT_TRUE(readFontCacheIndex(writeFontCacheIndex({good, c.bad, good}), pages, out))
            << c.what;
        EXPECT_EQ(out.size(), 2u) << c.what;
    }

    // The whole index, an undamaged one, and bytes that are not one.
    std::vector<CFontCacheEntry> out;
    EXPECT_FALSE(readFontCacheIndex(writeFontCacheIndex({good, good}), pages, out));
    EXPECT_EQ(out.size(), 2u);
    EXPECT_FALSE(readFontCacheIndex(writeFontCacheIndex({}), pages, out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(readFontCacheIndex(CMemory(), pages, out));
    EXPECT_TRUE(readFontCacheIndex(CMemory::copyOf("garbage bytes", 13), pages, out));
    EXPECT_TRUE(out.empty());

    // A count far larger than the entries there: the ones there are read, no more.
    CMemory body = writeFontCacheIndex({good, good, good});
    ASSERT_GE(body.size(), 4u);
    body.data()[3] = 0x7F;  // the count is the first value of the body
    EXPECT_TRUE(readFontCacheIndex(body, pages, out));
    EXPECT_EQ(out.size(), 3u);

    // Cut anywhere: never more entries than were whole before the cut.
    const CMemory whole = writeFontCacheIndex({good, good, good});
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        EXPECT_TRUE(readFontCacheIndex(CMemory::copyOf(whole.data(), cut), pages, out)) << cut;
        EXPECT_LE(out.size(), 3u);
    }
}

}  // namespace
}  // namespace velmira
