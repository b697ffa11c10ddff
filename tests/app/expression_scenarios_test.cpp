#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_velmira.h"

namespace velmira {
namespace {

using ::testing::HasSubstr;

// Expressions as scenarios write them, run by the engine itself: each case is one scenario
// line and the dump lines it must leave.
struct ExpressionCase {
    const char* scenario;
    std::vector<const char*> dumped;
};

const ExpressionCase kCases[] = {
    // String literals and '+' between strings and numbers.
    {"[var name=\"r1\" data=\"$'ab'+'cd'\"]", {"r1=abcd"}},
    {"[var name=\"r2\" data=\"$'a'+1\"]", {"r2=a1"}},
    {"[var name=\"r3\" data=\"$'5'+3\"]", {"r3=8"}},
    {"[var name=\"r4\" data=\"$'it\\\\'s'\"]", {"r4=it's"}},
    {"[var name=\"r5\" data=\"$'5'==5\"][var name=\"r6\" data=\"$'05'==5\"]", {"r5=1", "r6=0"}},
    {"[var name=\"x5\" data=\"05\"][var name=\"r7\" data=\"$x5==5\"][var name=\"r8\" "
     "data=\"$x5+0\"]",
     {"x5=05", "r7=0", "r8=5"}},
    {"[var name=\"r9\" data=\"$'10'<'9'\"]", {"r9=0"}},
    // Precedence, integer division and remainder, signs.
    {"[var name=\"p1\" data=\"$1+2*3\"][var name=\"p2\" data=\"$(1+2)*3\"]", {"p1=7", "p2=9"}},
    {"[var name=\"p3\" data=\"$7/2\"][var name=\"p4\" data=\"$-7/2\"][var name=\"p5\" "
     "data=\"$-7%3\"]",
     {"p3=3", "p4=-3", "p5=-1"}},
    {"[var name=\"p6\" data=\"$3 - -2\"][var name=\"p7\" data=\"$3 -2\"]", {"p6=5", "p7=1"}},
    {"[var name=\"p8\" data=\"$0x1F+1\"][var name=\"p9\" data=\"$2147483647+1\"]",
     {"p8=32", "p9=-2147483648"}},
    {"[var name=\"q1\" data=\"$1&&0\"][var name=\"q2\" data=\"$0||2\"][var name=\"q3\" "
     "data=\"$2>=2\"]",
     {"q1=0", "q2=1", "q3=1"}},
    // Errors give the empty text.
    {"[var name=\"e1\" data=\"$10/0\"][var name=\"e2\" data=\"$-nx\"][var name=\"e3\" "
     "data=\"$\"][var name=\"e4\" data=\"$1 2\"]",
     {"e1=", "e2=", "e3=", "e4="}},
    {"[var name=\"y\" data=\"4\"][var name=\"e5\" data=\"$0-y\"]", {"e5=-4"}},
    // Names: unknown names are created as 0; '=' is part of a name; splicing.
    {"[var name=\"n1\" data=\"$zz==1\"]", {"n1=0", "zz=0"}},
    {"[var name=\"n2\" data=\"$p=q\"]", {"n2=0", "p=q=0"}},
    {"[var name=\"i\" data=\"3\"][var name=\"list.3\" data=\"hello\"][var name=\"n3\" "
     "data=\"$list.(i)\"]",
     {"n3=hello"}},
    // A stray ')' ends the expression; a missing one closes at the end.
    {"[var name=\"s1\" data=\"$1+2)+3\"][var name=\"s2\" data=\"$(1+2\"]", {"s1=3", "s2=3"}},
    // '$' rules of attribute values: none is literal, each '$' evaluates once more, and any
    // attribute can be an expression.
    {"[var name=\"d1\" data=\"1+2\"][var name=\"d2\" data=\"$1+2\"]", {"d1=1+2", "d2=3"}},
    {"[var name=\"v\" data=\"1+1\"][var name=\"d3\" data=\"$$v\"]", {"d3=2"}},
    {"[var name=\"w\" data=\"3\"][var name=\"u\" data=\"w\"][var name=\"d4\" data=\"$$u\"]",
     {"d4=3"}},
    {"[var name=\"target\" data=\"dyn\"][var name=\"$target\" data=\"set\"]", {"dyn=set"}},
    // Conditions read the evaluated estimate; text that is no number is false.
    {"[if estimate=\"$'a'=='a'\"][var name=\"c1\" data=\"yes\"][/if]", {"c1=yes"}},
    {"[if estimate=\"abc\"][var name=\"c2\" data=\"then\"][else][var name=\"c2\" "
     "data=\"else\"][/if]",
     {"c2=else"}},
    {"[if estimate=\"$'x'=='y'\"][var name=\"c3\" data=\"a\"][elseif estimate=\"$1\"][var "
     "name=\"c3\" data=\"b\"][/if]",
     {"c3=b"}},
    // A tag in a loop is evaluated again each time it runs.
    {"[var name=\"k\" data=\"0\"][var name=\"trail\" data=\"\"][loop estimate=\"$k<3\"][var "
     "name=\"k\" data=\"$k+1\"][var name=\"trail\" data=\"$trail+'x'\"][/loop]",
     {"k=3", "trail=xxx"}},
};

TEST(ExpressionScenarios, TheEngineEvaluatesAttributeExpressions) {
    test::TempDir game;
    game.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
    std::string scenario;
    for (const ExpressionCase& c : kCases)
        scenario += std::string(c.scenario) + "\n";
    game.write("main.iet", scenario);
    const test::RunResult r = test::runGame(game, {});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const ExpressionCase& c : kCases)
        for (const char* line : c.dumped) {
            // Appended rather than concatenated: g++ 12 at -O3 warns about overlap
            // (-Wrestrict) in "\n" + std::string, a false warning that fails the build.
            std::string wanted = "\n";
            wanted.append(line).append("\n");
            EXPECT_THAT(r.out, HasSubstr(wanted)) << c.scenario;
        }
}

TEST(ExpressionScenarios, ShiftJisLiteralsKeepTrailBytesThatLookLikeBackslashes) {
    // ソ and 表 end in the byte 0x5C; inside a literal it is part of the character, not an
    // escape. The dump writes each 0x5C byte as "\\".
    test::TempDir game;
    game.write("main.iet", "[var name=\"s\" data=\"$'\x83\x5C'+'\x95\x5C'\"]\n");
    const test::RunResult r = test::runGame(game, {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\ns=\x83\\\\\x95\\\\\n"));
}

}  // namespace
}  // namespace velmira
