/*
 * Tests CRenderedFontFile, which opens one glyph of an rft file as a bounded read view. Also tests
 * CRenderedFont, which finds a file from a face name and size and decodes glyph images through the
 * image loaders. Test files are built with buildRft and served by CFakeFiles. The open calls
 * return true on failure. Parsed metadata outlives each CRenderedFontFile, so the fixture and most
 * cases call forgetMetadata to keep cases apart.
 */
#include "text/rendered_font.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/image_fixtures.h"
#include "render/png_image.h"
#include "text/rendered_font_file.h"
#include "text/rft_fixtures.h"

namespace velmira {
namespace {

using test::buildRft;
using test::CFakeFiles;

// The glyph data of `code` in the raw-byte tests: its value as text.
std::string marker(std::uint32_t code) {
    // Each code gets distinct data, so a successful read proves which table entry was used.
    return "code" + std::to_string(code);
}

std::string readView(CFile& file) {
    // size() is the length of the glyph view, not of the file; the string is then trimmed to what
    // read returned.
    std::string out(static_cast<std::size_t>(file.size()), '\0');
    out.resize(file.read(out.data(), static_cast<std::uint32_t>(out.size())));
    return out;
}

class RenderedFontFileTest : public ::testing::Test {
protected:
    // Clearing the static metadata in both SetUp and TearDown stops one test's parsed metadata
    // from leaking into another.
    void SetUp() override { CRenderedFontFile::forgetMetadata(); }
    void TearDown() override { CRenderedFontFile::forgetMetadata(); }
    std::shared_ptr<CFakeFiles> files = std::make_shared<CFakeFiles>();
};

TEST_F(RenderedFontFileTest, EntriesFollowTheRangesOfEachKind) {
    struct Case {
        const char* magic;
        bool utf8;
        std::uint16_t code;
        bool inRange;
    };
    // Each case sits on a range boundary of its kind; for example, rft0 starts its double-byte
    // range at 0x8141, while rft1 starts at 0x8140.
    const Case cases[] = {
        {"rft0", false, 0x21, true},    {"rft0", false, 0x7E, true},
        {"rft0", false, 0x7F, false},   {"rft0", false, 0xA1, true},
        {"rft0", false, 0xDF, true},    {"rft0", false, 0x8140, false},
        {"rft0", false, 0x8141, true},  {"rft0", false, 0x9FFC, true},
        {"rft0", false, 0xE040, true},  {"rft0", false, 0xEAA4, true},
        {"rft0", false, 0xEAA5, false}, {"rft0", false, 0xF9FC, true},
        {"rft1", false, 0x8140, true},  {"rft1", false, 0x82A0, true},
        {"rft1", false, 0xF040, true},  {"rft1", false, 0xF9FD, false},
        {"rft2", false, 0x8140, true},  {"rft2", false, 0x20, false},
        {"rft3", false, 0x41, true},    {"rft3", false, 0x8140, true},
        {"rft3", false, 0x3042, false}, {"rft3", true, 0x41, true},
        {"rft3", true, 0x80, true},     {"rft3", true, 0x3042, true},
        {"rft3", true, 0xD7FF, true},   {"rft3", true, 0xD800, false},
        {"rft3", true, 0xE000, true},   {"rft3", true, 0xFFFF, true},
        {"rft3", true, 0x7F, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.magic) + (c.utf8 ? " UTF-8 " : " ") + std::to_string(c.code));
        CRenderedFontFile::forgetMetadata();
        // Every code of interest is in the file; only those of the kind's ranges are found.
        std::map<std::uint32_t, std::string> glyphs;
        // Every case's code is offered to the builder, but buildRft writes only codes inside this
        // kind's ranges, so out-of-range codes have no entry.
        for (const Case& d : cases)
            glyphs[d.code] = marker(d.code);
        files->add("f.rft", buildRft(c.magic, glyphs,
                                     c.utf8 ? "[FONT]\nCHARSET=UTF-8\n" : "[FONT]\n", c.utf8));
        CRenderedFontFile file(files->create());
        // openGlyph returns false on success, so the expectation is the inverse of inRange.
        ASSERT_EQ(file.openGlyph("f.rft", c.code), !c.inRange);
        if (c.inRange) {
            EXPECT_EQ(readView(file), marker(c.code));
        }
    }
}

TEST_F(RenderedFontFileTest, KindAndColourComeFromTheMagicOrTheMetadata) {
    struct Case {
        std::string magic;
        std::string metadata;
        int kind;
        bool colour;
    };
    const Case cases[] = {
        {"rft0", "", CRenderedFontFile::kRft0, false},
        {"rft1", "", CRenderedFontFile::kRft1, false},
        {"rft2", "", CRenderedFontFile::kRft1, true},
        {"rft3", "[FONT]\nCOLOR_32=1\n", CRenderedFontFile::kRft3, true},
        {"rft3", "[FONT]\nCOLOR_32=0\n", CRenderedFontFile::kRft3, false},
    };
    for (const Case& c : cases) {
        CRenderedFontFile::forgetMetadata();
        files->add("f.rft", buildRft(c.magic, {{'A', "a"}}, c.metadata));
        CRenderedFontFile file(files->create());
        ASSERT_FALSE(file.openGlyph("f.rft", 'A')) << c.magic;
        EXPECT_EQ(file.kind(), c.kind) << c.magic;
        EXPECT_EQ(file.isColor(), c.colour) << c.magic;
    }
}

TEST_F(RenderedFontFileTest, ViewReadsAndSeeksInGlyphCoordinates) {
    files->add("f.rft", buildRft("rft1", {{'A', "0123456789"}, {'B', "next"}}));
    CRenderedFontFile file(files->create());
    // With no glyph open there is no view, so size and seek report -1.
    EXPECT_EQ(file.size(), -1);
    EXPECT_EQ(file.seek(0, 0), -1);
    ASSERT_FALSE(file.openGlyph("f.rft", 'A'));
    EXPECT_EQ(file.size(), 10);
    struct Step {
        std::int32_t offset;
        int origin;
        int result;
        std::int32_t position;
    };
    // Origin 0 counts from the glyph's start and origin 2 from its end. Out-of-range results under
    // those origins and the unknown origin 7 give -1 and leave the position unchanged.
    const Step steps[] = {
        {4, 0, 0, 4},  {-1, 0, -1, 4}, {11, 0, -1, 4}, {-2, 2, 0, 8},  {1, 2, -1, 8},
        {-9, 1, 0, 8}, {2, 1, 0, 10},  {1, 1, 0, 10},  {-10, 1, 0, 0}, {3, 7, -1, 0},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(file.seek(s.offset, s.origin), s.result) << s.offset << "/" << s.origin;
        EXPECT_EQ(file.tell(), s.position) << s.offset << "/" << s.origin;
    }
    ASSERT_EQ(file.seek(7, 0), 0);
    char buffer[16] = {};
    EXPECT_EQ(file.read(buffer, sizeof buffer), 3u);  // never past the glyph
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(file.read(buffer, sizeof buffer), 0u);
    EXPECT_TRUE(file.open("f.rft"));  // only openGlyph makes a view
    EXPECT_EQ(file.tell(), -1);
}

TEST_F(RenderedFontFileTest, DamagedFilesGiveNoGlyph) {
    const std::string good = buildRft("rft1", {{'A', "glyph"}});
    std::string pastEnd = good;
    // The table starts after the 4-byte magic with 8 bytes per entry, and A is entry 'A' - 0x21.
    // This offset makes the 5-byte glyph start two bytes before the end of the file.
    test::putU32(pastEnd, 4 + 8 * ('A' - 0x21), static_cast<std::uint32_t>(good.size() - 2));
    std::string hugeSize = good;
    // The size field is the second word of A's entry.
    test::putU32(hugeSize, 8 + 8 * ('A' - 0x21), 0xFFFFFFF0u);
    std::string rft3NoMetadata = buildRft("rft3", {{'A', "glyph"}});
    std::string rft3MetadataPastEnd = rft3NoMetadata;
    // In rft3, entry 0 holds the metadata; its offset is set far past the end of the file, with
    // size 16.
    test::putU32(rft3MetadataPastEnd, 4, 0x7FFFFFFF);
    test::putU32(rft3MetadataPastEnd, 8, 16);
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"magic only", "rft1"},
        {"other magic", "rft9" + good.substr(4)},
        {"table cut short", good.substr(0, 4 + 8 * ('A' - 0x21) + 4)},
        {"glyph reaches past the end", pastEnd},
        {"glyph size beyond the file", hugeSize},
        {"metadata past the end", rft3MetadataPastEnd},
    };
    for (const auto& [what, bytes] : cases) {
        CRenderedFontFile::forgetMetadata();
        files->add("f.rft", bytes);
        CRenderedFontFile file(files->create());
        // A damaged file makes openGlyph fail and leaves no view, so size stays -1.
        EXPECT_TRUE(file.openGlyph("f.rft", 'A')) << what;
        EXPECT_EQ(file.size(), -1) << what;
    }
}

// ---- the font source ----

std::string grayPng(int width, int height, std::uint8_t value) {
    // This builds an 8-bit grey PNG with every pixel set to value.
    return test::encodePng(test::PngFixture(width, height, PNG_COLOR_TYPE_GRAY, 8,
                                            std::vector<std::uint8_t>(width * height, value)));
}

std::string rgbaPng(int width, int height) {
    return test::encodePng(test::PngFixture(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8,
                                            std::vector<std::uint8_t>(width * height * 4, 0x80)));
}

class RenderedFontTest : public RenderedFontFileTest {
protected:
    // Registering the PNG loader lets the glyph data decode as images.
    RenderedFontTest() { loaders->addLoader(std::make_shared<CPng>()); }
    std::shared_ptr<CImageLoaders> loaders = std::make_shared<CImageLoaders>(files);
};

TEST_F(RenderedFontTest, FileNameIsFaceUnderscoreSizeWithRftTwiceAsFallback) {
    files->add("maru_24.rft.rft", buildRft("rft1", {{'A', grayPng(3, 5, 255)}}));
    files->add("maru_44.rft", buildRft("rft1", {{'A', grayPng(3, 5, 255)}}));
    CRenderedFont source(loaders, files);
    // The source tries face_size.rft, then the same name with .rft appended again; fileName still
    // reports the first form.
    ASSERT_FALSE(source.open("maru", 128, 24, false, false, false));
    EXPECT_EQ(files->opened(), (std::vector<std::string>{"maru_24.rft", "maru_24.rft.rft"}));
    EXPECT_EQ(source.fileName(), "maru_24.rft");
    EXPECT_EQ(source.size(), 24);
    // Only the low 8 bits of a size count: 300 is 44.
    ASSERT_FALSE(source.open("maru", 128, 300, false, false, false));
    EXPECT_EQ(source.fileName(), "maru_44.rft");
    EXPECT_EQ(source.size(), 44);
    // Reopening the open file reads nothing.
    files->clearOpened();
    ASSERT_FALSE(source.open("maru", 128, 44, true, true, false));
    EXPECT_TRUE(files->opened().empty());
}

TEST_F(RenderedFontTest, OpenNeedsMetadataOrTheGlyphA) {
    files->add("nometa_24.rft", buildRft("rft3", {{'A', grayPng(1, 1, 1)}}));
    files->add("noa_24.rft", buildRft("rft1", {{'B', grayPng(1, 1, 1)}}));
    files->add("meta_24.rft",
               buildRft("rft3", {},
                        "[FONT]\nSTRIKEOUT_SIZE=2\nSTRIKEOUT_POSITION=11\nUNDERSCORE_SIZE=3\n"
                        "UNDERSCORE_POSITION=21\nCOLOR_32=1\n"));
    CRenderedFont source(loaders, files);
    // noa has neither metadata nor a glyph A, and missing has no file, so both fail.
    EXPECT_TRUE(source.open("noa", 128, 24, false, false, false));
    EXPECT_TRUE(source.open("missing", 128, 24, false, false, false));
    // meta holds only metadata; the strikeout, underline and colour values come from its keys.
    ASSERT_FALSE(source.open("meta", 128, 24, false, false, false));
    EXPECT_EQ(source.strikeoutThickness(), 2);
    EXPECT_EQ(source.strikeoutPosition(), 11);
    EXPECT_EQ(source.underlineThickness(), 3);
    EXPECT_EQ(source.underlinePosition(), 21);
    EXPECT_TRUE(source.isColor());
    // An "rft3" file without metadata: the glyph A opens it, with no metrics.
    CRenderedFontFile::forgetMetadata();
    ASSERT_FALSE(source.open("nometa", 128, 24, false, false, false));
    EXPECT_EQ(source.underlineThickness(), 0);
    EXPECT_FALSE(source.isColor());
    // A failed open keeps what was open.
    EXPECT_TRUE(source.open("noa", 128, 24, false, false, false));
    // The failed open leaves the previous file name in place.
    EXPECT_EQ(source.fileName(), "nometa_24.rft");
}

TEST_F(RenderedFontTest, GlyphsAreTheirImages) {
    files->add("g_24.rft",
               buildRft("rft1", {{'A', grayPng(7, 9, 200)}, {'B', rgbaPng(4, 6)}, {'C', "junk"}}));
    CRenderedFont source(loaders, files);
    ASSERT_FALSE(source.open("g", 128, 24, false, false, false));
    CGlyphBitmap glyph;
    // A decoded grey image gives 1 byte per pixel and zero offsets, and its width and height
    // become the advance and line height.
    ASSERT_FALSE(source.getGlyph('A', glyph));
    EXPECT_EQ(glyph.advance, 7);
    EXPECT_EQ(glyph.width, 7);
    EXPECT_EQ(glyph.lineHeight, 9);
    EXPECT_EQ(glyph.rows, 9);
    EXPECT_EQ(glyph.left, 0);
    EXPECT_EQ(glyph.top, 0);
    EXPECT_EQ(glyph.bytesPerPixel, 1);
    EXPECT_EQ(glyph.pitch, 7);
    // This is the last pixel of the last row.
    EXPECT_EQ(glyph.bitmap[glyph.pitch * 8 + 6], 200);
    ASSERT_FALSE(source.getGlyph('B', glyph));
    EXPECT_EQ(glyph.bytesPerPixel, 4);
    // An RGBA image uses 4 bytes per pixel, so a 4-wide row is 16 bytes.
    EXPECT_EQ(glyph.pitch, 16);
    EXPECT_TRUE(source.getGlyph('C', glyph));  // an image that does not decode
    EXPECT_TRUE(source.getGlyph('D', glyph));  // no entry
}

TEST_F(RenderedFontTest, ColourFlagAndImageMayDisagree) {
    // An "rft2" file promises colour but holds an 8-bit image: its rows are read as 8-bit,
    // never past the image's end.
    files->add("c_24.rft", buildRft("rft2", {{'A', grayPng(5, 3, 7)}}));
    CRenderedFont source(loaders, files);
    ASSERT_FALSE(source.open("c", 128, 24, false, false, false));
    CGlyphBitmap glyph;
    ASSERT_FALSE(source.getGlyph('A', glyph));
    ASSERT_EQ(glyph.bytesPerPixel, 1);
    int sum = 0;
    for (int y = 0; y < glyph.rows; ++y)
        for (int x = 0; x < glyph.pitch; ++x)
            sum += glyph.bitmap[y * glyph.pitch + x];
    // 3 rows of 5 bytes, each 7, sum to 105; any byte read from outside the image would change the
    // total.
    EXPECT_EQ(sum, 5 * 3 * 7);
}

TEST_F(RenderedFontTest, MissingSpacesAreBlank) {
    struct Case {
        int encoding;
        std::uint16_t code;
        bool fails;
        int advance;
    };
    // The ASCII space gets an advance of 13 and the full-width spaces the full size of 25. 0x3000
    // under Shift JIS and 0x8141 are not treated as spaces, so they fail.
    const Case cases[] = {
        {kCharsetShiftJis, 0x20, false, 13},
        {kCharsetShiftJis, 0x8140, false, 25},  // not in any "rft0" range
        {kCharsetUtf8, 0x3000, false, 25},
        {kCharsetShiftJis, 0x3000, true, 0},
        {kCharsetShiftJis, 0x8141, true, 0},
    };
    // rft0 ranges start at 0x21 and 0x8141, so the file has no entry for either space code and the
    // source supplies blank glyphs itself.
    files->add("s_25.rft", buildRft("rft0", {{'A', grayPng(1, 1, 1)}}));
    for (const Case& c : cases) {
        CRenderedFont source(loaders, files, c.encoding);
        ASSERT_FALSE(source.open("s", 128, 25, false, false, false));
        CGlyphBitmap glyph;
        ASSERT_EQ(source.getGlyph(c.code, glyph), c.fails) << c.code;
        if (c.fails) continue;
        EXPECT_EQ(glyph.advance, c.advance) << c.code;
        EXPECT_EQ(glyph.lineHeight, 25);
        // A blank glyph has a null bitmap and 0 bytes per pixel.
        EXPECT_EQ(glyph.bitmap, nullptr);
        EXPECT_EQ(glyph.bytesPerPixel, 0);
    }
}

}  // namespace
}  // namespace velmira
