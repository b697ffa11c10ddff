// The one-line form of a tag that `var` queries return and the `tag` tag runs.

#include "script/tag_line_form.h"

#include <gtest/gtest.h>

#include "common/charset.h"
#include "script/script_block.h"

namespace velmira {
namespace {

TEST(TagLineForm, AttributesFollowInByteOrderWithTheirCommasEscaped) {
    const struct {
        CScriptBlock::Attributes attributes;
        int charset;
        const char* line;
    } cases[] = {
        {{}, kCharsetUtf8, "print"},
        {{{"data", "a,b"}}, kCharsetUtf8, "print,data,a\\,b"},
        {{{"b", "2"}, {"B", "1"}, {"a", ""}}, kCharsetUtf8, "print,B,1,a,,b,2"},
        {{{"data", "\x81\x9b,\x81\x9b"}}, kCharsetShiftJis, "print,data,\x81\x9b\\,\x81\x9b"},
    };
    for (const auto& c : cases) {
        CScriptBlock tag("print", 1);
        tag.attributes = c.attributes;
        EXPECT_EQ(tagLineForm(tag, c.charset), c.line);
    }
}

}  // namespace
}  // namespace velmira
