// Pieces of the message tags that stand alone: the tag line form of the `var` queries and the
// click-wait glyph record that the `glyph` tag edits.

#include <gtest/gtest.h>

#include <string>

#include "common/charset.h"
#include "script/script_block.h"
#include "script/tag_line_form.h"
#include "text/click_glyph.h"

namespace velmira {
namespace {

TEST(MessageTagLine, KeysInByteOrderAndCommasEscaped) {
    const struct {
        CScriptBlock tag;
        const char* line;
    } cases[] = {
        {CScriptBlock("/link"), "/link"},
        {CScriptBlock("print", "data", "a,b,", 1), "print,data,a\\,b\\,"},
        {[] {
             CScriptBlock t("link");
             t.setAttribute("label", "x");
             t.setAttribute("file", "main.iet");
             t.setAttribute("Z", "");
             return t;
         }(),
         "link,Z,,file,main.iet,label,x"},
        {CScriptBlock("print", "data", "■,■", 1), "print,data,■\\,■"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tagLineForm(c.tag, kCharsetUtf8), c.line) << c.line;
}

CScriptBlock glyphTag(std::initializer_list<std::pair<const char*, const char*>> attributes) {
    CScriptBlock tag("glyph");
    for (const auto& [key, value] : attributes)
        tag.setAttribute(key, value);
    return tag;
}

TEST(ClickGlyphRecord, ThePageEndGlyphFollowsTheLineEndOneUnlessNamed) {
    CGlyphInfo info;
    info.applyTag(glyphTag({{"layer", "g"}, {"left", "3"}, {"top", "4"}, {"homing", "1"}}));
    EXPECT_TRUE(info.lineOn);
    EXPECT_EQ(info.lineLayer, "g");
    EXPECT_TRUE(info.pageOn);
    EXPECT_EQ(info.pageLayer, "g");
    EXPECT_FLOAT_EQ(info.pageLeft, 3);
    EXPECT_FLOAT_EQ(info.pageTop, 4);
    EXPECT_TRUE(info.homing);

    // Positions stay where absent; a page-end layer of its own; homing stays as it was.
    info.applyTag(glyphTag({{"layer", "g"}, {"rplayer", "p"}, {"rpleft", "7"}}));
    EXPECT_FLOAT_EQ(info.lineLeft, 3);
    EXPECT_EQ(info.pageLayer, "p");
    EXPECT_FLOAT_EQ(info.pageLeft, 7);
    EXPECT_FLOAT_EQ(info.pageTop, 4);
    EXPECT_TRUE(info.homing);

    // Without `layer` both are off.
    info.applyTag(glyphTag({{"homing", "0"}}));
    EXPECT_FALSE(info.lineOn);
    EXPECT_FALSE(info.pageOn);
    EXPECT_TRUE(info.pageLayer.empty());
    EXPECT_FALSE(info.homing);
}

}  // namespace
}  // namespace velmira
