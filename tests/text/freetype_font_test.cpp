/*
 * Tests CFreeTypeFont, which opens a named font file through a CFileFactory, renders single
 * characters in the source's charset into glyph bitmaps, and keeps loaded faces in a static cache
 * shared by name across sources. open and getGlyph return true on failure. The tests cover: face
 * sharing without rereading the file, per-source sizes, metrics inside the cell, the size's low
 * eight bits, bold, failure logging, reading the file as glyphs need it, and bitmap-only BDF
 * fonts. forgetFaces empties the shared cache around each test.
 */
#include "text/freetype_font.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fs/memory_file.h"
#include "render/image_fixtures.h"
#include "text/font_fixtures.h"

namespace velmira {
namespace {

using test::CFakeFiles;

// The glyph's pixels and placement, copied out of the source's buffer.
struct GlyphCopy {
    // Copies the glyph out, so a later getGlyph that reuses the source's buffer cannot change what
    // a test compares.
    int advance = 0, lineHeight = 0, left = 0, top = 0, width = 0, rows = 0;
    std::vector<std::uint8_t> pixels;
    bool operator==(const GlyphCopy&) const = default;
};

// Copies width bytes from each row and skips any pitch padding, so two glyphs with different
// pitches still compare equal.
GlyphCopy copyOf(const CGlyphBitmap& g) {
    GlyphCopy c{g.advance, g.lineHeight, g.left, g.top, g.width, g.rows, {}};
    for (int y = 0; y < g.rows; ++y)
        c.pixels.insert(c.pixels.end(), g.bitmap + y * g.pitch, g.bitmap + y * g.pitch + g.width);
    return c;
}

class FreeTypeFontTest : public ::testing::Test {
protected:
    // The face cache is static, so it is emptied before every test, and the font bytes are
    // registered under "gothic.ttf".
    void SetUp() override {
        CFreeTypeFont::forgetFaces();
        font = test::installedFontBytes();
        if (font.empty()) GTEST_SKIP() << "no IPA font installed";
        files->add("gothic.ttf", font);
    }
    void TearDown() override { CFreeTypeFont::forgetFaces(); }

    // Expects success, since getGlyph returns true on failure, and returns an owned copy of the
    // bitmap.
    GlyphCopy glyph(CFreeTypeFont& source, std::uint16_t code) {
        CGlyphBitmap g;
        EXPECT_FALSE(source.getGlyph(code, g)) << code;
        return copyOf(g);
    }

    std::string font;
    std::shared_ptr<CFakeFiles> files = std::make_shared<CFakeFiles>();
};

TEST_F(FreeTypeFontTest, FaceNameIsAFileReadThroughTheFileLayer) {
    CFreeTypeFont source(files, kCharsetShiftJis);
    // A missing file fails, but the name still shows in the opened list, so the list records
    // attempts and not only successes.
    EXPECT_TRUE(source.open("missing.ttf", 128, 24, false, false, false));
    ASSERT_FALSE(source.open("gothic.ttf", 128, 24, false, false, false));
    EXPECT_EQ(files->opened(), (std::vector<std::string>{"missing.ttf", "gothic.ttf"}));
    EXPECT_EQ(source.size(), 24);

    const GlyphCopy a = glyph(source, 0x82A0);  // あ in Shift_JIS
    EXPECT_EQ(a.lineHeight, 24);
    EXPECT_GT(a.rows, 10);
    // The glyph's rows fit inside the 24-pixel line, and its ink fits inside its advance.
    EXPECT_LE(a.top + a.rows, 24);
    EXPECT_GE(a.advance, a.left + a.width);
    int inked = 0;
    for (std::uint8_t v : a.pixels)
        inked += v == 255;
    EXPECT_GT(inked, 10);

    // The same character from UTF-8 text, and from another source sharing the face.
    CFreeTypeFont utf8(files, kCharsetUtf8);
    files->clearOpened();
    ASSERT_FALSE(utf8.open("gothic.ttf", 128, 24, false, false, false));
    EXPECT_TRUE(files->opened().empty());  // the face is shared, not read again
    // The UTF-8 code gives a bitmap equal to the Shift_JIS one, so both charsets map to the same
    // glyph.
    EXPECT_EQ(glyph(utf8, 0x3042), a);

    // The same arguments again reload nothing.
    ASSERT_FALSE(source.open("gothic.ttf", 128, 24, false, false, false));
    EXPECT_TRUE(files->opened().empty());
}

TEST_F(FreeTypeFontTest, MetricsStayInsideTheCell) {
    // The underline and strike-out metrics must stay within the cell from the smallest size up to
    // 255.
    for (int size : {8, 12, 24, 48, 255}) {
        CFreeTypeFont source(files, kCharsetShiftJis);
        ASSERT_FALSE(source.open("gothic.ttf", 128, size, false, false, false));
        EXPECT_GE(source.underlineThickness(), 1) << size;
        EXPECT_LE(source.underlinePosition() + source.underlineThickness(), size) << size;
        EXPECT_GT(source.underlinePosition(), source.ascent() - 2) << size;
        EXPECT_EQ(source.strikeoutThickness(), source.underlineThickness());
        EXPECT_LT(source.strikeoutPosition(), source.ascent()) << size;
        EXPECT_GT(source.strikeoutPosition(), 0) << size;
    }
}

// Sizes are kept modulo 256: 300 gives 44. 256 gives 0, which fails and leaves the earlier size of
// 44 in place.
TEST_F(FreeTypeFontTest, OnlyTheLowEightBitsOfTheSizeCount) {
    CFreeTypeFont big(files, kCharsetShiftJis), small(files, kCharsetShiftJis);
    ASSERT_FALSE(big.open("gothic.ttf", 128, 300, false, false, false));
    ASSERT_FALSE(small.open("gothic.ttf", 128, 44, false, false, false));
    EXPECT_EQ(big.size(), 44);
    EXPECT_EQ(glyph(big, 'W'), glyph(small, 'W'));
    EXPECT_TRUE(big.open("gothic.ttf", 128, 256, false, false, false));  // size 0
    EXPECT_EQ(big.size(), 44);
}

// The two sources share one face but keep their own sizes, so rendering at 64 does not change the
// 16-pixel glyph.
TEST_F(FreeTypeFontTest, SourcesSharingAFaceKeepTheirOwnSizes) {
    CFreeTypeFont small(files, kCharsetShiftJis), big(files, kCharsetShiftJis);
    ASSERT_FALSE(small.open("gothic.ttf", 128, 16, false, false, false));
    const GlyphCopy before = glyph(small, 'M');
    ASSERT_FALSE(big.open("gothic.ttf", 128, 64, false, false, false));
    EXPECT_GT(glyph(big, 'M').rows, before.rows);
    EXPECT_EQ(glyph(small, 'M'), before);
}

TEST_F(FreeTypeFontTest, BoldWidensAndMissingCharactersFail) {
    CFreeTypeFont regular(files, kCharsetUtf8), bold(files, kCharsetUtf8);
    ASSERT_FALSE(regular.open("gothic.ttf", 128, 32, false, false, false));
    ASSERT_FALSE(bold.open("gothic.ttf", 128, 32, true, false, false));
    // Bold is judged by total coverage: summing all pixel values must give more ink for bold.
    int regularInk = 0, boldInk = 0;
    for (std::uint8_t v : glyph(regular, 'l').pixels)
        regularInk += v;
    for (std::uint8_t v : glyph(bold, 'l').pixels)
        boldInk += v;
    EXPECT_GT(boldInk, regularInk);
    CGlyphBitmap g;
    // A code with no character fails in UTF-8, and so does an unmapped code in Shift_JIS.
    EXPECT_TRUE(regular.getGlyph(0xFFFF, g));  // no character
    CFreeTypeFont shiftJis(files, kCharsetShiftJis);
    ASSERT_FALSE(shiftJis.open("gothic.ttf", 128, 32, false, false, false));
    EXPECT_TRUE(shiftJis.getGlyph(0x81FF, g));  // no Shift_JIS character
}

// A garbage file and a font cut to its first 2000 bytes each fail with one level-1 log line naming
// the file. The source keeps its earlier face and glyphs. A second open of the bad name neither
// reopens the file nor logs again.
TEST_F(FreeTypeFontTest, FilesThatAreNoFontFailOnceWithALogLine) {
    test::CLogLines log;
    files->add("broken.ttf", "definitely not a font");
    files->add("cut.ttf", font.substr(0, 2000));
    for (const char* name : {"broken.ttf", "cut.ttf"}) {
        CFreeTypeFont source(files, kCharsetShiftJis);
        source.setLog(&log);
        ASSERT_FALSE(source.open("gothic.ttf", 128, 24, false, false, false));
        log.lines.clear();
        files->clearOpened();
        EXPECT_TRUE(source.open(name, 128, 24, false, false, false)) << name;
        ASSERT_EQ(log.lines.size(), 1u) << name;
        EXPECT_EQ(log.lines[0].first, 1);
        EXPECT_NE(log.lines[0].second.find(name), std::string::npos);
        // The source keeps its face, and the file is not read or logged again.
        EXPECT_EQ(source.faceName(), "gothic.ttf");
        EXPECT_TRUE(source.open(name, 128, 24, false, false, false));
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(files->opened(), std::vector<std::string>{name});
        CGlyphBitmap g;
        EXPECT_FALSE(source.getGlyph('A', g));
    }
}

// Font files whose reads are counted, and can be made to fail once the file is open.
struct CReadLog {
    std::string font;
    std::size_t bytes = 0;
    bool failing = false;
};

// Only "gothic.ttf" is served from the shared bytes, and every other name falls through to the
// memory file. open returns false on success.
class CCountingFile : public CMemoryFile {
public:
    explicit CCountingFile(std::shared_ptr<CReadLog> log) : log_(std::move(log)) {}
    bool open(std::string_view name) override {
        if (name != "gothic.ttf") return CMemoryFile::open(name);
        assign(CMemory::copyOf(log_->font.data(), log_->font.size()), std::string(name));
        return false;
    }
    std::uint32_t read(void* dst, std::uint32_t count) override {
        // A failing read returns 0 bytes, which looks to the reader like a file that has gone
        // away.
        if (log_->failing) return 0;
        const std::uint32_t n = CMemoryFile::read(dst, count);
        log_->bytes += n;
        return n;
    }
    // With copyState on an open file, the copy opens the same name and seeks to the same offset,
    // and then this file is closed.
    std::shared_ptr<CFile> clone(bool copyState) override {
        auto copy = std::make_shared<CCountingFile>(log_);
        if (copyState && isOpen()) {
            const std::int32_t at = tell();
            copy->open(fileName());
            copy->seek(at, 0);
            close();
        }
        return copy;
    }

private:
    std::shared_ptr<CReadLog> log_;
};

class CCountingFiles : public CFileFactory {
public:
    explicit CCountingFiles(std::shared_ptr<CReadLog> log) : log_(std::move(log)) {}
    std::shared_ptr<CFile> create() override { return std::make_shared<CCountingFile>(log_); }

private:
    std::shared_ptr<CReadLog> log_;
};

// Checks that the face reads the file on demand. One glyph reads under a quarter of the file, yet
// its bitmap matches a face built in memory from the whole file.
TEST_F(FreeTypeFontTest, TheFaceReadsTheFileAsGlyphsNeedIt) {
    auto log = std::make_shared<CReadLog>();
    log->font = font;
    CFreeTypeFont source(std::make_shared<CCountingFiles>(log), kCharsetUtf8);
    ASSERT_FALSE(source.open("gothic.ttf", 128, 24, false, false, false));
    const GlyphCopy a = glyph(source, 0x3042);
    // A small part of the file was read, and the glyph is the one the whole file gives.
    EXPECT_LT(log->bytes, font.size() / 4);
    auto whole = CFreeTypeFace::fromBytes(std::vector<std::uint8_t>(font.begin(), font.end()));
    ASSERT_TRUE(whole);
    ASSERT_FALSE(whole->ensureSize(24));
    CGlyphBitmap fromMemory;
    int baselineTop = 0;
    // FT_Get_Char_Index maps the code to a glyph index in the in-memory face.
    ASSERT_FALSE(whole->renderGlyph(FT_Get_Char_Index(whole->face(), 0x3042), false, false, false,
                                    fromMemory, baselineTop));
    const GlyphCopy b = copyOf(fromMemory);
    EXPECT_EQ(b.pixels, a.pixels);
    EXPECT_EQ(b.width, a.width);
    EXPECT_EQ(b.left, a.left);

    // The file fails under the face (a disc gone away): glyphs fail, nothing breaks, and
    // they come again when the file reads again.
    log->failing = true;
    CGlyphBitmap g;
    EXPECT_TRUE(source.getGlyph(0x3044, g));
    log->failing = false;
    const GlyphCopy i = glyph(source, 0x3044);
    EXPECT_GT(i.rows, 10);
}

// A bitmap-only BDF font has no scalable design units, yet it opens with ascent 7 and underline
// metrics inside its 8-pixel cell.
TEST(FreeTypeBitmapFont, FaceWithoutDesignUnitsOpensAndRenders) {
    CFreeTypeFont::forgetFaces();
    auto files = std::make_shared<CFakeFiles>();
    files->add("tiny.bdf", test::bitmapOnlyFont());
    CFreeTypeFont source(files, kCharsetUtf8);
    ASSERT_FALSE(source.open("tiny.bdf", 128, 8, false, false, false));
    EXPECT_EQ(source.ascent(), 7);
    EXPECT_GE(source.underlineThickness(), 1);
    EXPECT_LE(source.underlinePosition() + source.underlineThickness(), 8);
    CGlyphBitmap g;
    ASSERT_FALSE(source.getGlyph('A', g));
    const GlyphCopy a = copyOf(g);
    EXPECT_EQ(a.width, 8);
    EXPECT_EQ(a.rows, 8);
    EXPECT_EQ(a.advance, 8);
    // Row 3 is 0x7E: six inked pixels, at full coverage.
    EXPECT_EQ(std::vector<std::uint8_t>(a.pixels.begin() + 24, a.pixels.begin() + 32),
              (std::vector<std::uint8_t>{0, 255, 255, 255, 255, 255, 255, 0}));
    // Any size takes the one strike there is.
    CFreeTypeFont other(files, kCharsetUtf8);
    // Asked for size 24, the font still renders its 8-row glyph.
    ASSERT_FALSE(other.open("tiny.bdf", 128, 24, false, false, false));
    ASSERT_FALSE(other.getGlyph('A', g));
    EXPECT_EQ(g.rows, 8);
    CFreeTypeFont::forgetFaces();
}

TEST(FreeTypeBitmapFont, AGlyphWithoutItsRowsFailsInsteadOfCrashing) {
    // The character box is there, the BITMAP section is not.
    std::string damaged = test::bitmapOnlyFont();
    // Cuts everything from the BITMAP line up to ENDCHAR, so the character box stays but its rows
    // are gone.
    const std::size_t rows = damaged.find("BITMAP\n");
    damaged.erase(rows, damaged.find("ENDCHAR") - rows);
    CFreeTypeFont::forgetFaces();
    auto files = std::make_shared<CFakeFiles>();
    files->add("damaged.bdf", damaged);
    CFreeTypeFont source(files, kCharsetUtf8);
    // Either the face is refused when it opens, or the glyph fails. Both count as passing, and
    // neither may crash.
    if (source.open("damaged.bdf", 128, 8, false, false, false)) return;  // refused whole: fine
    CGlyphBitmap g;
    EXPECT_TRUE(source.getGlyph('A', g));
    CFreeTypeFont::forgetFaces();
}

}  // namespace
}  // namespace velmira
