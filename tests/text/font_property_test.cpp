/*
 * Tests CFontProperty, a bag of text-layout fields. The constructor picks default faces by
 * charset. setFromAttributes parses named string attributes into those fields, toText writes every
 * field back in a fixed order, and a CSerializer record stores and restores them. Older records
 * have their style bits turned into shadow and outline counts on read. Every test builds its
 * property from a charset, so defaults depend only on that argument and never leak from one case
 * to the next.
 */
#include "text/font_property.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "save/serializer.h"

namespace velmira {
namespace {

using Attributes = std::map<std::string, std::string>;

// The face and the ruby face both follow the charset given to the constructor, and each charset is
// checked against its own expected byte string.
TEST(FontProperty, DefaultFaceIsInTheGameCharset) {
    EXPECT_EQ(CFontProperty(kCharsetUtf8).face, "ＭＳ ゴシック");
    EXPECT_EQ(CFontProperty(kCharsetUtf8).rubyFace, "ＭＳ ゴシック");
    EXPECT_EQ(CFontProperty(kCharsetShiftJis).face,
              "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E");
    EXPECT_EQ(CFontProperty(kCharsetEucJp).face,
              "\xA3\xCD\xA3\xD3 \xA5\xB4\xA5\xB7\xA5\xC3\xA5\xAF");
}

// The table is checked with one fresh property per case, so each check sees a single attribute
// applied over the defaults. " 12.5px" gives 12.5, so a leading space and a trailing unit are
// ignored. "x" gives height 0, not the default 480. Alpha is scaled from 0–255, so 51 gives 0.2.
// Scales are percentages, so 150 gives 1.5. Colors take bare hex or a 0x or 0X prefix. Unknown
// enum names ("burn", "middle") give 0. Setting face leaves rubyFace alone.
TEST(FontProperty, EachAttributeSetsItsField) {
    struct Case {
        const char* name;
        const char* value;
        std::function<bool(const CFontProperty&)> check;
    };
    const Case cases[] = {
        {"left", " 12.5px", [](auto& p) { return p.left == 12.5f; }},
        {"top", "-3", [](auto& p) { return p.top == -3.0f; }},
        {"width", "800", [](auto& p) { return p.width == 800.0f; }},
        {"height", "x", [](auto& p) { return p.height == 0.0f; }},
        {"entireanchorx", "4", [](auto& p) { return p.entireAnchorX == 4.0f; }},
        {"entireanchory", "5", [](auto& p) { return p.entireAnchorY == 5.0f; }},
        {"anchorcenter", "0", [](auto& p) { return !p.anchorCenter; }},
        {"entirealpha", "51", [](auto& p) { return p.entireAlpha == 51.0f / 255.0f; }},
        {"entirexscale", "150", [](auto& p) { return p.entireXScale == 1.5f; }},
        {"entireyscale", "50", [](auto& p) { return p.entireYScale == 0.5f; }},
        {"entirerotate", "90", [](auto& p) { return p.entireRotate == 90.0f; }},
        {"layermode", "screen", [](auto& p) { return p.layerMode == 4; }},
        {"layermode", "burn", [](auto& p) { return p.layerMode == 0; }},
        {"visible", "0", [](auto& p) { return !p.visible; }},
        {"alpha", "255", [](auto& p) { return p.alpha == 1.0f; }},
        {"xscale", "200", [](auto& p) { return p.xScale == 2.0f; }},
        {"yscale", "25", [](auto& p) { return p.yScale == 0.25f; }},
        {"rotate", "-45", [](auto& p) { return p.rotate == -45.0f; }},
        {"face", "maru", [](auto& p) { return p.face == "maru" && p.rubyFace != "maru"; }},
        {"rubyface", "kana", [](auto& p) { return p.rubyFace == "kana"; }},
        {"size", "32", [](auto& p) { return p.size == 32; }},
        {"shadow", "2", [](auto& p) { return p.shadow == 2; }},
        {"outline", "3", [](auto& p) { return p.outline == 3; }},
        {"rubysize", "12", [](auto& p) { return p.rubySize == 12; }},
        {"rubyshadow", "1", [](auto& p) { return p.rubyShadow == 1; }},
        {"rubyoutline", "1", [](auto& p) { return p.rubyOutline == 1; }},
        {"spacetop", "1.5", [](auto& p) { return p.spaceTop == 1.5f; }},
        {"spacemiddle", "2", [](auto& p) { return p.spaceMiddle == 2.0f; }},
        {"spacebottom", "3", [](auto& p) { return p.spaceBottom == 3.0f; }},
        {"kerning", "-1", [](auto& p) { return p.kerning == -1.0f; }},
        {"rubykerning", "0.5", [](auto& p) { return p.rubyKerning == 0.5f; }},
        {"color", "ff8000", [](auto& p) { return p.color == 0xFF8000u; }},
        {"shadowcolor", "0x123456", [](auto& p) { return p.shadowColor == 0x123456u; }},
        {"outlinecolor", "0X00ff00", [](auto& p) { return p.outlineColor == 0x00FF00u; }},
        {"align", "equalize", [](auto& p) { return p.align == 3; }},
        {"align", "middle", [](auto& p) { return p.align == 0; }},
        {"vertical", "1", [](auto& p) { return p.vertical; }},
        {"hung", "0", [](auto& p) { return !p.hung; }},
        {"overflow", "2", [](auto& p) { return p.overflow == 2; }},
    };
    // Each case starts from its own default property, so a field set by an earlier case cannot
    // make a later check pass.
    for (const Case& c : cases) {
        CFontProperty p(kCharsetUtf8);
        p.setFromAttributes({{c.name, c.value}});
        // The streamed name and value point to the failing case, since all cases share one test.
        EXPECT_TRUE(c.check(p)) << c.name << "=" << c.value;
    }
    // Absent attributes change nothing.
    CFontProperty p(kCharsetUtf8);
    // A name no field uses is ignored, so the property still compares equal to a default one field
    // for field.
    p.setFromAttributes({{"unknown", "1"}});
    EXPECT_EQ(p, CFontProperty(kCharsetUtf8));
}

// The style attribute is a comma list that replaces the style flags and may also set the effect
// counts. From the cases, bold is 0x8, italic 0x10, underline 0x20 and strikeout 0x40, and a space
// after a comma is allowed. "single" zeroes shadow and outline. "shadow" gives 1 and 0, "outline"
// gives 0 and 1, and "outline_shadow" gives 1 and 1. Lists naming none of these, or only unknown
// words such as "glow", leave both counts at 3.
TEST(FontProperty, StyleListSetsFlagsAndEffects) {
    struct Case {
        const char* style;
        std::int32_t flags;
        std::int32_t shadow, outline;  // also the ruby shadow and outline
    };
    // The property starts with style bold and shadow and outline 3.
    const Case cases[] = {
        {"", 0, 3, 3},
        {"italic,underline", 0x30, 3, 3},
        {"bold, strikeout", 0x48, 3, 3},
        {"single", 0, 0, 0},
        {"bold,shadow", 8, 1, 0},
        {"outline", 0, 0, 1},
        {"outline_shadow,italic", 0x10, 1, 1},
        {"glow", 0, 3, 3},
    };
    for (const Case& c : cases) {
        CFontProperty p(kCharsetUtf8);
        // A non-default starting state shows whether a list replaces or keeps the old flags: ""
        // ends at 0, not at bold.
        p.style = CFontProperty::kStyleBold;
        // All four counts start at 3, so a case that keeps the effects is told apart from one that
        // zeroes them.
        p.shadow = p.outline = p.rubyShadow = p.rubyOutline = 3;
        p.setFromAttributes({{"style", c.style}});
        // The ruby counts are expected to move together with the main shadow and outline in every
        // case.
        EXPECT_EQ(p.style, c.flags) << c.style;
        EXPECT_EQ(p.shadow, c.shadow) << c.style;
        EXPECT_EQ(p.rubyShadow, c.shadow) << c.style;
        EXPECT_EQ(p.outline, c.outline) << c.style;
        EXPECT_EQ(p.rubyOutline, c.outline) << c.style;
    }
}

// toText writes every field in one fixed order, with the defaults visible: width 640, height 480,
// size 24, rubysize 8, and anchorcenter, visible and hung all 1. Values are written back in
// attribute units. entireAlpha 0.5 gives 127.5 and xScale 1.25 gives 125. Colors use uppercase hex
// with a 0x prefix and no padding (0x10, 0x0). Enums are written by name. The style list's comma
// is escaped with a backslash so it does not split the outer list.
TEST(FontProperty, TextFormListsEveryFieldInOrder) {
    CFontProperty p(kCharsetUtf8);
    p.left = 0.1f;
    p.entireAlpha = 0.5f;
    p.xScale = 1.25f;
    p.color = 0xABCDEF;
    p.shadowColor = 0x10;
    p.face = "maru";
    p.layerMode = CFontProperty::kLayerMultiply;
    p.align = CFontProperty::kAlignCenter;
    p.style = CFontProperty::kStyleBold | CFontProperty::kStyleStrikeout;
    EXPECT_EQ(p.toText(),
              "font,left,0.1,top,0,width,640,height,480,entirealpha,127.5,entireanchorx,0,"
              "entireanchory,0,entirerotate,0,alpha,255,rotate,0,size,24,shadow,0,outline,0,"
              "rubysize,8,rubyshadow,0,rubyoutline,0,spacetop,0,spacemiddle,0,spacebottom,0,"
              "kerning,0,rubykerning,0,overflow,0,entirexscale,100,entireyscale,100,xscale,125,"
              "yscale,100,color,0xABCDEF,shadowcolor,0x10,outlinecolor,0x0,face,maru,"
              "rubyface,ＭＳ ゴシック,anchorcenter,1,visible,1,vertical,0,hung,1,"
              "layermode,multiply,align,center,style,bold\\,strikeout");
}

// Writes the property as object 1 and returns the finished buffer for a reader to parse.
CMemory serialized(const CFontProperty& p) {
    CSerializer writer;
    writer.writeObject(1, p);
    return writer.finish();
}

// Every field gets a distinct non-default value, so a field that the writer drops, or the reader
// skips, breaks the equality below.
TEST(FontProperty, RecordRoundTripsEveryField) {
    CFontProperty p(kCharsetUtf8);
    p.setFromAttributes({{"left", "1"},
                         {"top", "2"},
                         {"width", "3"},
                         {"height", "4"},
                         {"entireanchorx", "5"},
                         {"entireanchory", "6"},
                         {"anchorcenter", "0"},
                         {"entirealpha", "7"},
                         {"entirexscale", "8"},
                         {"entireyscale", "9"},
                         {"entirerotate", "10"},
                         {"layermode", "add"},
                         {"visible", "0"},
                         {"alpha", "11"},
                         {"xscale", "12"},
                         {"yscale", "13"},
                         {"rotate", "14"},
                         {"face", "a"},
                         {"rubyface", "b"},
                         {"size", "15"},
                         {"shadow", "16"},
                         {"outline", "17"},
                         {"rubysize", "18"},
                         {"rubyshadow", "19"},
                         {"rubyoutline", "20"},
                         {"spacetop", "21"},
                         {"spacemiddle", "22"},
                         {"spacebottom", "23"},
                         {"kerning", "24"},
                         {"rubykerning", "25"},
                         {"color", "26"},
                         {"shadowcolor", "27"},
                         {"outlinecolor", "28"},
                         {"align", "right"},
                         {"style", "bold,italic"},
                         {"vertical", "1"},
                         {"hung", "0"},
                         {"overflow", "29"}});
    const CMemory body = serialized(p);
    // The reader parses the buffer with the same trailer layout the writer produced.
    CSerializer reader(body, CSerializer::kTrailerTable);
    CFontProperty q(kCharsetUtf8);
    // readObject returns true on success here, unlike the property and font calls elsewhere that
    // return true on failure.
    ASSERT_TRUE(reader.readObject(1, q));
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(q, p);
    // The version comes first, as 2.
    CSerializer again(body, CSerializer::kTrailerTable);
    ASSERT_TRUE(again.enterRecord(1));
    std::int32_t version = 0;
    ASSERT_TRUE(again.readInt(CFontProperty::kFieldVersion, version));
    EXPECT_EQ(version, 2);
}

// Records at version 1, or with no version field, have bits 0x2 and 0x4 turned into a shadow and
// an outline of 1. Those bits are removed from the flags, and from the cases 0x1 is dropped too.
// So 0x2|0x8 gives flags 0x8, shadow 1 and outline 0. At version 2 the same bits stay in the flags
// (0x6|0x8 stays 0xE) and the counts keep their default 0.
TEST(FontProperty, VersionOneStyleBitsBecomeShadowAndOutline) {
    struct Case {
        std::int32_t version;  // 0: no version field
        std::int32_t style;
        std::int32_t flags, shadow, outline;
    };
    const Case cases[] = {
        {1, 0x2 | 0x8, 0x8, 1, 0},
        {1, 0x4 | 0x1 | 0x10, 0x10, 0, 1},
        {0, 0x6, 0, 1, 1},
        {2, 0x6 | 0x8, 0xE, 0, 0},
    };
    for (const Case& c : cases) {
        CSerializer writer;
        writer.beginRecord(1);
        // A zero version means the field is left out entirely, which the reader must treat like
        // version 1.
        if (c.version) writer.writeInt(CFontProperty::kFieldVersion, c.version);
        writer.writeInt(CFontProperty::kFieldStyle, c.style);
        writer.writeString(CFontProperty::kFieldFace, "old");
        // Only the version, style and face are written, so every other field tests the reader's
        // handling of absent fields.
        writer.endRecord();
        const CMemory body = writer.finish();
        CSerializer reader(body, CSerializer::kTrailerTable);
        CFontProperty p(kCharsetUtf8);
        ASSERT_TRUE(reader.readObject(1, p));
        EXPECT_EQ(p.style, c.flags) << c.version << " " << c.style;
        EXPECT_EQ(p.shadow, c.shadow) << c.version << " " << c.style;
        EXPECT_EQ(p.rubyShadow, c.shadow) << c.version << " " << c.style;
        EXPECT_EQ(p.outline, c.outline) << c.version << " " << c.style;
        EXPECT_EQ(p.rubyOutline, c.outline) << c.version << " " << c.style;
        EXPECT_EQ(p.face, "old");
        // The default size of 24 shows that fields absent from the record are not reset or zeroed.
        EXPECT_EQ(p.size, 24);  // absent fields keep their defaults
    }
}

}  // namespace
}  // namespace velmira
