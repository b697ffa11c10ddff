#include "script/attribute_expressions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "value/velmira_variables.h"

namespace velmira {
namespace {

class AttributeExpressionsTest : public ::testing::Test {
protected:
    AttributeExpressionsTest() { vars.quoteBytes().insert('\''); }
    CVelmiraVariables vars;
};

TEST_F(AttributeExpressionsTest, EachDollarIsOnePass) {
    vars.setString("v", "w");
    vars.setInt("w", 3);
    vars.setString("sum", "1+1");
    vars.setString("name", "'x'+'y'");
    struct Case {
        const char* written;
        const char* resolved;
    };
    const Case cases[] = {
        {"$$v", "3"},  // v holds the name w, w holds 3
        {"$v", "w"},
        {"$1+2", "3"},
        {"$$sum", "2"},
        {"$sum", "1+1"},
        {"$$name", "xy"},
        {"$'a b'", "a b"},
        {"$$$v", "3"},  // a third pass evaluates the text 3
        {"$", ""},      // nothing to evaluate
        {"$10/0", ""},  // an error gives the empty string
        {"plain 1+2", "plain 1+2"},
        {"a$b", "a$b"},  // only leading '$' bytes count
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expandAttributeValue(vars, c.written), c.resolved) << c.written;
    EXPECT_TRUE(vars.temporaries().empty());
}

TEST_F(AttributeExpressionsTest, ExpandsTheExecutedCopyAndRecordsBothValues) {
    CScriptBlock stored("lyc", 12);
    stored.setAttribute("file", "$'bg'+n");
    stored.setAttribute("id", "bg");
    stored.setAttribute(
        "\x0B"
        "else",
        "7");

    std::vector<std::string> files;
    std::vector<ExpandedAttribute> record;
    for (int n = 1; n <= 2; ++n) {
        vars.setInt("n", n);
        CScriptBlock copy = stored;
        expandAttributes(copy, vars, &record);
        files.push_back(copy.attribute("file"));
        EXPECT_EQ(copy.attribute("id"), "bg");
        EXPECT_EQ(copy.attribute("\x0B"
                                 "else"),
                  "7");
    }
    EXPECT_EQ(files, (std::vector<std::string>{"bg1", "bg2"}));
    EXPECT_EQ(stored.attribute("file"), "$'bg'+n");

    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record[1].name, "file");
    EXPECT_EQ(record[1].unexpanded, "$'bg'+n");
    EXPECT_EQ(record[1].resolved, "bg2");
    EXPECT_TRUE(record[1].expression);
    EXPECT_FALSE(record[2].expression);
    EXPECT_EQ(attributeTraceText(record), " file=\"$'bg'+n\"(bg2) id=\"bg\"");
}

TEST_F(AttributeExpressionsTest, SelfReproducingTextStaysBounded) {
    // v holds v+v+...+v (100 times): each pass multiplies the text about a hundredfold. The
    // string cap ends the growth with an empty value, which the remaining passes keep.
    std::string text = "v";
    for (int i = 1; i < 100; ++i)
        text += "+v";
    vars.setString("v", text);
    EXPECT_EQ(expandAttributeValue(vars, std::string(40, '$') + "v"), "");
}

}  // namespace
}  // namespace velmira
