/*
 * Tests how CSystemFont opens faces through a font-finder service and turns Shift_JIS or UTF-8
 * characters into glyph bitmaps. A fake finder answers every family except "none" with one IPA
 * Gothic file and records each family list and each match request, so tests can count them and
 * check what was asked. Sources share static state across instances, which shows up here as a
 * family list fetched only once and a warning logged only once per name. The fixture clears that
 * state before and after each test and skips when no IPA font file is installed. The last test
 * queries the real platform finder instead and loads its answers with FreeType.
 */
#include "text/system_font.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <vector>

#include "text/font_fixtures.h"

namespace velmira {
namespace {

// "ＭＳ ゴシック" and "IPAゴシック" in Shift_JIS.
const std::string kMsGothicSjis = "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E";
const std::string kIpaGothicSjis = "IPA\x83\x53\x83\x56\x83\x62\x83\x4E";

// A font service that knows two families, serves every name with the installed IPA Gothic
// file (or with `file` when set) and records what it was asked.
class CFakeFinder : public ISystemFontFinder {
public:
    struct Ask {
        std::string family;
        bool bold, italic, substitute;
    };
    std::vector<std::string> installedFamilies() override {
        ++listed;
        // The second entry is the UTF-8 form of kIpaGothicSjis, so opening that Shift_JIS name
        // finds it installed and asks without substitution.
        return {"IPAGothic", "IPAゴシック", "Ünïcödé only"};
    }
    std::optional<CSystemFontMatch> match(const std::string& family, bool bold, bool italic,
                                          bool substitute) override {
        asks.push_back({family, bold, italic, substitute});
        // The only family that gets no match, which tests use to make open fail.
        if (family == "none") return std::nullopt;
        CSystemFontMatch m;
        // An empty file means the installed IPA font; FailedOpensKeepTheOpenFace sets an
        // unreadable file so the match succeeds but loading fails.
        m.file = file.empty() ? test::installedFontFile() : file;
        m.family = "IPAGothic";
        return m;
    }
    int listed = 0;
    std::vector<Ask> asks;
    std::string file;
};

class SystemFontTest : public ::testing::Test {
protected:
    // Static face state is cleared before the skip check, so every test starts with no family list
    // and no logged names.
    void SetUp() override {
        CSystemFont::forgetFaces();
        if (test::installedFontFile().empty()) GTEST_SKIP() << "no IPA font installed";
    }
    void TearDown() override { CSystemFont::forgetFaces(); }
    std::shared_ptr<CFakeFinder> finder = std::make_shared<CFakeFinder>();
    test::CLogLines log;
};

TEST_F(SystemFontTest, InstalledFacesAreListedOnceAndNamesGoOutAsUtf8) {
    // Listing waits for the first open: a game with its own font files never starts the
    // system's font service.
    CSystemFont first(finder, kCharsetShiftJis), second(finder, kCharsetShiftJis);
    EXPECT_EQ(finder->listed, 0);
    first.setLog(&log);
    // open returns false on success, which every ASSERT_FALSE on open in this file relies on.
    ASSERT_FALSE(first.open(kIpaGothicSjis, 128, 24, true, false, false));
    EXPECT_EQ(finder->listed, 1);
    ASSERT_EQ(finder->asks.size(), 1u);
    EXPECT_EQ(finder->asks[0].family, "IPAゴシック");
    EXPECT_TRUE(finder->asks[0].bold);
    EXPECT_FALSE(finder->asks[0].substitute);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(first.size(), 24);
    // Unchanged arguments ask nothing; another source does not list again.
    ASSERT_FALSE(first.open(kIpaGothicSjis, 128, 24, true, false, false));
    EXPECT_EQ(finder->asks.size(), 1u);
    // A fresh source with a different bold flag must ask again, yet the family list kept in static
    // state is not fetched a second time.
    ASSERT_FALSE(second.open(kIpaGothicSjis, 128, 24, false, false, false));
    EXPECT_EQ(finder->listed, 1);
}

TEST_F(SystemFontTest, FacesNotInstalledGetAStandInLoggedOncePerName) {
    // Each round makes a new source, so the single log line after two rounds shows the warned
    // names live in shared state, not in the source.
    for (int round = 0; round < 2; ++round) {
        CSystemFont source(finder, kCharsetShiftJis);
        source.setLog(&log);
        ASSERT_FALSE(source.open(kMsGothicSjis, 128, 24, false, false, false));
        EXPECT_EQ(finder->asks.back().family, "ＭＳ ゴシック");
        EXPECT_TRUE(finder->asks.back().substitute);
        EXPECT_EQ(source.family(), "IPAGothic");
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, 2);
    EXPECT_NE(log.lines[0].second.find(kMsGothicSjis), std::string::npos);
    EXPECT_NE(log.lines[0].second.find("IPAGothic"), std::string::npos);
}

TEST_F(SystemFontTest, FailedOpensKeepTheOpenFace) {
    test::TempDir dir;
    test::writeFile(dir / "bad.ttf", "not a font at all");
    CSystemFont source(finder, kCharsetShiftJis);
    source.setLog(&log);
    ASSERT_FALSE(source.open(kIpaGothicSjis, 128, 24, false, false, false));
    // "none" gets no match, so open fails.
    EXPECT_TRUE(source.open("none", 128, 24, false, false, false));
    // The installed face, but a size of 0 is refused.
    EXPECT_TRUE(source.open(kIpaGothicSjis, 128, 0, false, false, false));
    finder->file = dir / "bad.ttf";
    // The finder matches, but the file does not load as a font; of the three failures only this
    // one writes a log line.
    EXPECT_TRUE(source.open("other", 128, 32, false, false, false));
    ASSERT_EQ(log.lines.size(), 1u);  // the unreadable file, at level 1
    EXPECT_EQ(log.lines[0].first, 1);
    // After three failed opens the face, size and glyphs are still those of the first open.
    EXPECT_EQ(source.faceName(), kIpaGothicSjis);
    EXPECT_EQ(source.size(), 24);
    CGlyphBitmap g;
    EXPECT_FALSE(source.getGlyph('A', g));
    EXPECT_EQ(g.lineHeight, 24);
}

TEST_F(SystemFontTest, GlyphsAndSpaces) {
    CSystemFont source(finder, kCharsetShiftJis);
    ASSERT_FALSE(source.open(kIpaGothicSjis, 128, 32, false, false, false));
    EXPECT_GT(source.averageCharWidth(), 0);
    EXPECT_LE(source.underlinePosition() + source.underlineThickness(), 32);
    EXPECT_LE(source.strikeoutPosition() + source.strikeoutThickness(), 32);
    EXPECT_LT(source.strikeoutPosition(), source.underlinePosition());

    CGlyphBitmap g;
    ASSERT_FALSE(source.getGlyph(0x82A0, g));  // あ
    EXPECT_EQ(g.lineHeight, 32);
    EXPECT_EQ(g.bytesPerPixel, 1);
    EXPECT_GT(g.rows, 16);
    EXPECT_LE(g.top + g.rows, 32);

    // The ASCII space and the full-width space 0x8140 have no bitmap; their advances are one and
    // two times averageCharWidth.
    ASSERT_FALSE(source.getGlyph(0x20, g));
    EXPECT_EQ(g.advance, source.averageCharWidth());
    EXPECT_EQ(g.bitmap, nullptr);
    ASSERT_FALSE(source.getGlyph(0x8140, g));
    EXPECT_EQ(g.advance, 2 * source.averageCharWidth());
    EXPECT_EQ(g.bitmap, nullptr);
    EXPECT_TRUE(source.getGlyph(0xFF, g));  // no character in Shift_JIS
}

TEST_F(SystemFontTest, BoldAndItalicAreMadeForAFaceWithoutThem) {
    // A UTF-8 source opened by the plain family name; the finder's only file has no bold or italic
    // face, so more ink summed over 'l' shows synthetic bold and a wider bitmap shows synthetic
    // italic.
    const auto ink = [&](bool bold, bool italic, int& width) {
        CSystemFont source(finder, kCharsetUtf8);
        EXPECT_FALSE(source.open("IPAGothic", 128, 32, bold, italic, false));
        CGlyphBitmap g;
        EXPECT_FALSE(source.getGlyph('l', g));
        int sum = 0;
        // Rows are stepped by pitch, the byte stride of a row, which can exceed width.
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                sum += g.bitmap[y * g.pitch + x];
        width = g.width;
        return sum;
    };
    int regularWidth = 0, boldWidth = 0, italicWidth = 0;
    const int regular = ink(false, false, regularWidth);
    EXPECT_GT(ink(true, false, boldWidth), regular);
    ink(false, true, italicWidth);
    EXPECT_GT(italicWidth, regularWidth);  // slanted
}

// Uses the platform finder: Windows face names with substitution allowed must resolve to a file
// whose face, at the match's index, holds U+3042.
TEST(FontconfigFinder, WindowsFacesFindAJapaneseStandIn) {
    if (test::installedFontFile().empty()) GTEST_SKIP() << "no IPA font installed";
    const auto finder = systemFontFinder();
    const std::vector<std::string> families = finder->installedFamilies();
    EXPECT_NE(std::find(families.begin(), families.end(), "IPAGothic"), families.end());
    for (const char* face : {"ＭＳ ゴシック", "ＭＳ 明朝", "MS Gothic", "No Such Face"}) {
        const auto match = finder->match(face, false, false, true);
        ASSERT_TRUE(match) << face;
        // The stand-in has the Japanese characters.
        FT_Library library;
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        FT_Face ft;
        ASSERT_EQ(FT_New_Face(library, match->file.c_str(), match->index, &ft), 0) << face;
        // FreeType returns index 0 for a missing character, so a nonzero index means the character
        // is present.
        EXPECT_NE(FT_Get_Char_Index(ft, 0x3042), 0u) << face << " " << match->file;
        FT_Done_Face(ft);
        FT_Done_FreeType(library);
    }
    // IPA Gothic has no bold face: the regular one serves.
    const auto bold = finder->match("IPAGothic", true, true, false);
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->family, "IPAGothic");
}

}  // namespace
}  // namespace velmira
