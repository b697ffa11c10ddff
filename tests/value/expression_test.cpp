/*
 * Tests the expression evaluator reached through a variable store: integer and string arithmetic,
 * literals, names with spliced parts, scopes, quote bytes, multibyte stepping and size limits. The
 * single quote is added as a quote byte so cases can write string literals. tryEvaluate returns
 * true on failure and fills the error text. evaluate returns null and keeps the message for
 * lastError.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "value/compute.h"
#include "value/velmira_variables.h"

namespace velmira {
namespace {

struct Case {
    const char* expression;
    const char* value;
};

class ExpressionTest : public ::testing::Test {
protected:
    // With no quote byte, quoted text would read as a plain name, as the end of QuoteBytes shows.
    ExpressionTest() { vars.quoteBytes().insert('\''); }

    // The value text, or "<error>" when the evaluation failed.
    std::string eval(std::string_view expression) {
        std::string value;
        std::string error;
        // A true return means failure, and value is then empty.
        if (vars.tryEvaluate(expression, value, error)) return "<error>";
        return value;
    }

    void expectAll(std::initializer_list<Case> cases) {
        for (const Case& c : cases)
            EXPECT_EQ(eval(c.expression), c.value) << "expression: " << c.expression;
    }

    CVelmiraVariables vars;
};

// Division truncates toward zero (-7/2 is -3), and the remainder takes the dividend's sign (-7%3
// is -1, 7%-3 is 1). Chains associate left (100/10/5 is 2). Comparisons give 1 or 0, and < binds
// tighter than ==. Tabs and CR LF are skipped.
TEST_F(ExpressionTest, OperatorsAndPrecedence) {
    expectAll({
        {"1+2*3", "7"},    {"(1+2)*3", "9"},   {"7/2", "3"},         {"-7/2", "-3"},
        {"-7%3", "-1"},    {"7%-3", "1"},      {"2*3%4", "2"},       {"10-2-3", "5"},
        {"100/10/5", "2"}, {"3<4", "1"},       {"4<4", "0"},         {"4>3", "1"},
        {"3>3", "0"},      {"3<=3", "1"},      {"4<=3", "0"},        {"3>=3", "1"},
        {"2>=3", "0"},     {"1+2<4", "1"},     {"2<3==1", "1"},      {"5==5", "1"},
        {"5!=5", "0"},     {"1!=2", "1"},      {"2&&3", "1"},        {"2&&0", "0"},
        {"0||0", "0"},     {"0||7", "1"},      {"1||0&&0", "1"},  // && binds tighter than ||
        {"0&&1||1", "1"},  {"1==1&&2<1", "0"}, {" 1 +\t2\r\n", "3"}, {"((2))*((3)+(4))", "14"},
    });
}

// Hex takes 0x or 0X, and 0x alone is 0. Leading zeros stay decimal. Literals out of the signed
// range saturate: 2147483648 and 0xFFFFFFFF both give 2147483647. "3 -2" subtracts rather than
// reading two values.
TEST_F(ExpressionTest, NumberLiteralsAndSigns) {
    expectAll({
        {"3 - -2", "5"},
        {"3 -2", "1"},
        {"+5", "5"},
        {"2*-3", "-6"},
        {"1<-2", "0"},
        {"(-2)", "-2"},
        {"0x1F+1", "32"},
        {"0X10", "16"},
        {"0x", "0"},
        {"007", "7"},
        {"2147483648", "2147483647"},
        {"-2147483648", "-2147483648"},
        {"-2147483649", "-2147483648"},
        {"0xFFFFFFFF", "2147483647"},
    });
}

// Results wrap modulo 2^32: 65537*65537 is 2^32 + 131073, giving 131073. The minimum times or
// divided by -1 stays the minimum, and any value % -1 is 0. A numeric string beyond the range
// wraps to -1, whereas the literal saturates.
TEST_F(ExpressionTest, ArithmeticWrapsAs32Bits) {
    expectAll({
        {"2147483647+1", "-2147483648"},
        {"-2147483648-1", "2147483647"},
        {"65536*65536", "0"},
        {"65537*65537", "131073"},
        {"-2147483648*-1", "-2147483648"},
        {"-2147483648/-1", "-2147483648"},
        {"-2147483648%-1", "0"},
        {"7%-1", "0"},
        {"7/-1", "-7"},
        {"'4294967295'+0", "-1"},  // text beyond the signed range reads as all ones
    });
}

// + joins text when either side is not numeric and adds when both are. == compares texts, so
// '05'==5 is 0, but < compares integers. In 'a'+'b'*2, * reads 'b' as 0 first, giving "a0". A
// backslash escapes the next byte inside a literal.
TEST_F(ExpressionTest, StringsAgainstNumbers) {
    expectAll({
        {"'ab'+'cd'", "abcd"},
        {"'a'+1", "a1"},
        {"1+'a'", "1a"},
        {"'5'+3", "8"},
        {"'0x10'+1", "17"},
        {"'-'+1", "1"},       // "-" alone counts as numeric and reads as 0
        {"''+'5'+1", "6"},    // "" is not numeric, "5" then is
        {"'0'+'x5'+1", "6"},  // the joined text 0x5 is numeric again
        {"'5'==5", "1"},      // compared as the texts 5 and 5
        {"'05'==5", "0"},
        {"'05'!=5", "1"},
        {"'05'<6", "1"},  // ordering always compares integers
        {"'abc'", "abc"},
        {"'it\\'s'", "it's"},
        {"'a\\\\b'", "a\\b"},
        {"'1+2'", "1+2"},
        {"'a'+'b'*2", "a0"},  // 'b'*2 is 0
    });
}

// A stray ) ends evaluation with what was computed so far, and the end of text closes any open
// parentheses.
TEST_F(ExpressionTest, StopsAtStrayParenthesisAndEndOfText) {
    expectAll({
        {"1+2)+3", "3"},
        {"(1+2", "3"},
        {"(1+(2*3", "7"},
        {"'abc'+'de", "<error>"},  // the open literal is dropped, leaving '+' without operand
    });
    // A NUL byte ends the text too, so "+3" is never read.
    EXPECT_EQ(eval(std::string_view("1+2\0+3", 6)), "3");
}

// Offsets are byte positions, such as the operator at 2 in "10/0". value starts as "stale" to show
// that failure empties it.
TEST_F(ExpressionTest, Errors) {
    struct ErrorCase {
        const char* expression;
        const char* message;
    };
    const ErrorCase cases[] = {
        {"10/0", "division by zero at offset 2"},
        {"10%0", "remainder by zero at offset 2"},
        {"-x", "operator without a value on both sides at offset 0"},
        {"1+", "operator without a value on both sides at offset 1"},
        {"1 + +x", "operator without a value on both sides at offset 2"},
        {"1 2", "two values in a row at offset 2"},
        {"x y", "two values in a row at offset 2"},
        {"1 'a'", "two values in a row at offset 2"},
        {"1(2)", "two values in a row at offset 1"},
        {"*5", "an operator other than + or - before a number at offset 0"},
        {"1+*2", "an operator other than + or - before a number at offset 2"},
        {"a'b'", "quote byte inside a name at offset 1"},
        {"", "empty expression at offset 0"},
        {"  ", "empty expression at offset 2"},
        {"()", "empty expression at offset 2"},
        {"a()", "empty expression at offset 3"},
        {"'open", "empty expression at offset 5"},
    };
    for (const ErrorCase& c : cases) {
        std::string value = "stale";
        std::string error;
        EXPECT_TRUE(vars.tryEvaluate(c.expression, value, error)) << c.expression;
        EXPECT_EQ(error, c.message) << c.expression;
        EXPECT_EQ(value, "");
        EXPECT_EQ(vars.evaluate(c.expression), nullptr);
        EXPECT_EQ(vars.lastError(), c.message);
    }
    EXPECT_EQ(vars.evaluateToString("1"), "1");
    // A successful evaluation clears the previous error.
    EXPECT_EQ(vars.lastError(), "");
    EXPECT_TRUE(vars.temporaries().empty());
}

// A parenthesized part inside a name is evaluated and spliced in: with i = 3, list.(i) reads
// list.3, and a(i-2)c reads a1c.
TEST_F(ExpressionTest, NamesResolveAgainstTheStore) {
    vars.setInt("n", 4);
    vars.setString("s", "5");
    vars.setString("t", "text");
    vars.setInt("s.vol", 800);
    vars.setInt("g.flag", 1);
    vars.setInt("t.tmp", 2);
    vars.setString("list.3", "three");
    vars.setInt("i", 3);
    vars.setString("a1c", "joined");
    expectAll({
        {"n*2", "8"},
        {"s+n", "9"},  // "5" is numeric
        {"t+n", "text4"},
        {"s==5", "1"},  // string-typed: the texts 5 and 5
        {"s.vol/2+g.flag+t.tmp", "403"},
        {"list.(i)", "three"},
        {"list.(i)+'!'", "three!"},
        {"list.(1+2)", "three"},
        {"a(i-2)c", "joined"},
        {"list.(n-(2-1))", "three"},
    });
    // An unknown name becomes the integer 0 in the global map.
    EXPECT_EQ(eval("x==1"), "0");
    ASSERT_NE(vars.find("x"), nullptr);
    EXPECT_FALSE(vars.find("x")->isString());
    // Bytes that are not operators belong to the name.
    EXPECT_EQ(eval("a=b"), "0");
    EXPECT_NE(vars.find("a=b"), nullptr);
    vars.setInt("x+=1", 9);
    EXPECT_EQ(eval("x+=1"), "9");
    vars.setInt("p&q", 6);
    // A single & is not an operator, so p&q is one name worth 6.
    EXPECT_EQ(eval("p&q+1"), "7");
    // The result of a bare name is the variable itself.
    EXPECT_EQ(vars.evaluate("n"), vars.find("n"));
}

// Only the innermost local scope is consulted before the globals, and an unknown name is created
// globally, not in that scope. After the pop, the scope holding a = 100 is innermost: 100 + 10 + 0
// = 110.
TEST_F(ExpressionTest, InnermostLocalScopeShadowsGlobals) {
    vars.setInt("a", 1);
    vars.setInt("b", 10);
    vars.pushLocalScope()->setInt("a", 100);
    CVelmiraVariables* inner = vars.pushLocalScope();
    inner->setInt("a", 2);
    EXPECT_EQ(eval("a+b"), "12");  // the outer scope's a is never consulted
    EXPECT_EQ(eval("fresh"), "0");
    EXPECT_EQ(inner->find("fresh"), nullptr);
    vars.popLocalScope();
    EXPECT_EQ(eval("a+b+fresh"), "110");
}

// Any quote byte closes a literal, whichever one opened it.
TEST_F(ExpressionTest, QuoteBytes) {
    vars.quoteBytes().insert('"');
    expectAll({
        {"\"a\"+'b'", "ab"},
        {"'a\"", "a"},  // any quote byte closes
        {"'say \\\"hi\\\"'", "say \"hi\""},
    });
    vars.quoteBytes().clear();
    EXPECT_EQ(eval("'a'"), "0");  // no quote bytes: a plain name
}

// Under charset 0 the pair 0x83 0x5C is stepped as one character, so its 0x5C does not escape the
// closing quote. Under charset 2, 0x83 starts no character, so 0x5C escapes the quote and the
// literal stays open.
TEST_F(ExpressionTest, MultiByteCharactersAreSteppedWhole) {
    // 0x83 0x5C is one Shift_JIS character whose second byte is a backslash.
    const std::string literal = "'\x83\x5C'";
    vars.setScenarioCharset(0);
    EXPECT_EQ(eval(literal), "\x83\x5C");
    vars.setInt("\x83\x7C|", 5);  // second byte '|': not the start of an operator
    EXPECT_EQ(eval("\x83\x7C|+1"), "6");
    vars.setScenarioCharset(2);
    EXPECT_EQ(eval(literal), "<error>");  // not a lead byte in UTF-8: the quote is escaped
    EXPECT_EQ(eval("'日本'+'語'"), "日本語");
}

// Exactly kMaxDepth levels succeed and one more fails. Spliced name parts count toward the same
// depth.
TEST_F(ExpressionTest, NestingDepthIsCapped) {
    const int cap = CCompute::kMaxDepth;
    EXPECT_EQ(eval(std::string(cap, '(') + "1" + std::string(cap, ')')), "1");
    EXPECT_EQ(eval(std::string(cap + 1, '(') + "1"), "<error>");
    EXPECT_EQ(vars.lastError(), "parentheses nested deeper than 128 levels at offset 129");
    std::string splices;
    for (int i = 0; i <= cap; ++i)
        splices += "a(";
    EXPECT_EQ(eval(splices), "<error>");
    EXPECT_NE(vars.lastError().find("nested deeper"), std::string::npos);
}

// h+h reaches the cap exactly, and adding 'x' exceeds it at the second +, offset 3. The chain is 1
// + 20000 × 2 = 40001 bytes.
TEST_F(ExpressionTest, ConcatenationIsCapped) {
    const std::size_t half = CCompute::kMaxStringLength / 2;
    vars.setString("h", std::string(half, 'h'));
    EXPECT_EQ(eval("h+h").size(), CCompute::kMaxStringLength);
    EXPECT_EQ(eval("h+h+'x'"), "<error>");
    EXPECT_EQ(vars.lastError(), "string longer than 1048576 bytes at offset 3");
    // A long chain of short pieces joins in one buffer.
    std::string chain = "'a'";
    for (int i = 0; i < 20000; ++i)
        chain += "+'bc'";
    EXPECT_EQ(eval(chain).size(), 40001u);
}

}  // namespace
}  // namespace velmira
