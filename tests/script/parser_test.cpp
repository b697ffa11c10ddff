/*
 * Checks the scenario parser by giving it source text and comparing the resulting block list,
 * label table and error list with expected values. Small helpers build expected blocks (tag, text)
 * and flatten results into readable strings (summary, errorTexts), so each test can state its
 * expectations compactly. The tests cover tag syntax, & directives that set up automatic
 * insertions and line commands, and control structures whose hidden index attributes and hidden
 * goto blocks encode jumps. They also cover raw Lua bodies, multibyte charsets and how line
 * numbers are assigned.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "block_printer.h"

#include <memory>
#include <string>
#include <vector>

#include "common/charset.h"
#include "platform/text_codec.h"
#include "script/scenario_loader.h"
#include "script/velmira_parser.h"

namespace velmira {
namespace {

using Attrs = CScriptBlock::Attributes;

// Builds an expected block. The line defaults to 1, which is where a tag that closes on the first
// source line is recorded.
CScriptBlock tag(std::string name, Attrs attributes = {}, std::int32_t line = 1) {
    CScriptBlock block(std::move(name), line);
    block.attributes = std::move(attributes);
    return block;
}
// Plain text is expected as a "print" block whose "data" attribute holds the text.
CScriptBlock text(std::string data, std::int32_t line = 1) {
    return tag("print", {{"data", std::move(data)}}, line);
}
// std::string copies of the hidden goto name and hidden index key, so summary can compare against
// them and rename them to readable words.
const std::string kGoto = kHiddenGotoTag;
const std::string kIndex = kHiddenIndexAttribute;

// Defaults to UTF-8 and to no tag table; without a table, a line command with arguments is
// reported and dropped, as LabelsAndLineCommands shows.
CParsedScenario parse(std::string_view source, int charset = kCharsetUtf8,
                      std::shared_ptr<const CIni> tags = nullptr) {
    return parseScenario(source, charset, std::move(tags));
}

// Each error's text() is its line in parentheses followed by the message, as in "(3): ...", which
// is what StructureErrorsCarryTheirLines compares.
std::vector<std::string> errorTexts(const CParsedScenario& parsed) {
    std::vector<std::string> out;
    for (const auto& e : parsed.errors)
        out.push_back(e.text());
    return out;
}

// Names and data only, for texts where lines do not matter.
std::vector<std::string> summary(const CParsedScenario& parsed) {
    std::vector<std::string> out;
    for (const auto& b : parsed.scenario.blocks) {
        // The hidden goto tag and hidden index key are renamed so that expected strings stay
        // readable.
        std::string s = b.name == kGoto ? "goto" : b.name;
        // Attributes come out in key order. The hidden index key starts with byte 0x0b and so
        // sorts before letter keys, which is why "index" comes first in "if index=3 exp=a".
        for (const auto& [k, v] : b.attributes)
            s += " " + (k == kIndex ? std::string("index") : k) + "=" + v;
        out.push_back(s);
    }
    return out;
}

// One tag-syntax case: the source and the exact blocks, lines included, that it must produce.
struct TagCase {
    const char* source;
    std::vector<CScriptBlock> blocks;
};

// Positional values get the keys "0", "1", ... counted apart from named ones, and a repeated key
// keeps its last value. An empty tag yields no block, and a tag is recorded on the line where it
// closes.
TEST(ScenarioParser, TagSyntax) {
    const std::vector<TagCase> cases = {
        {"[jump *start]", {tag("jump", {{"0", "*start"}})}},
        {"[tag a b=c d]", {tag("tag", {{"0", "a"}, {"b", "c"}, {"1", "d"}})}},
        {"[tag  a = \"x y\" ]", {tag("tag", {{"a", "x y"}})}},
        {"[tag a=1\n  b=2]", {tag("tag", {{"a", "1"}, {"b", "2"}}, 2)}},
        // A comment ends the unquoted value; the tag closes on a later line.
        {"[tag a=x;y]\nz]", {tag("tag", {{"a", "x"}, {"0", "z"}}, 2)}},
        {"[]", {}},
        {"[ ]", {}},
        {"[tag a=\"\"]", {tag("tag", {{"a", ""}})}},
        {"[tag a=\"x]y;z//w\nv\"]", {tag("tag", {{"a", "x]y;z//w\nv"}}, 2)}},
        {"[tag a=\"q\\\"r\" b=\\] c=\\n]", {tag("tag", {{"a", "q\"r"}, {"b", "]"}, {"c", "n"}})}},
        {"[tag a=1 a=2]", {tag("tag", {{"a", "2"}})}},
        {"[tag\ta=1/*c*/ b=2]", {tag("tag", {{"a", "1"}, {"b", "2"}})}},
        // Unterminated: the tag is dropped; an open quote runs to the end.
        {"[tag a=1", {}},
        {"[tag a=\"1]", {}},
    };
    // Every case must also parse without errors, including the unterminated ones that are dropped
    // without a report.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const auto parsed = parse(c.source);
        EXPECT_EQ(parsed.scenario.blocks, c.blocks);
        EXPECT_TRUE(parsed.errors.empty());
    }
}

// &scpsupport mode=add makes "@" a command mark. An "@" inside text splits it into its own block,
// and an "@" is also inserted at each later line end.
TEST(ScenarioParser, TextCommandMarksAndLineEnds) {
    // Lines start with a tag so that they are not line commands.
    const auto parsed = parse(
        "[&scpsupport mode=add command=\"@\"]\n"
        "[l]Hello[l]world\n"
        "[l]a@b ;comment\n"
        "   text\n"
        " \\  text\n"
        "[l]ab\\\ncd\n");
    // Line by line: a comment is cut but the space before it stays ("b "). Leading blanks are
    // dropped, but a backslash keeps the blanks after it ("  text"). A backslash before the line
    // feed joins "ab" and "cd" with a newline, so that pair gets a single "@".
    EXPECT_THAT(summary(parsed),
                ::testing::ElementsAre("l", "print data=Hello", "l", "print data=world", "@",  //
                                       "l", "print data=a", "@", "print data=b ", "@",         //
                                       "print data=text", "@",                                 //
                                       "print data=  text", "@",                               //
                                       "l", "print data=ab\ncd", "@"));
    // Blocks take the line they sit on: "world" is on the second source line.
    EXPECT_EQ(parsed.scenario.blocks[3].line, 2);
    EXPECT_EQ(parsed.scenario.blocks.back().line, 7);
}

// A line ending in the configured char gets that char's command (p) instead of the default mark,
// and other lines get "@". The lineend autoinsert then appends [e] after either. After mode=init
// neither mark is inserted, so the last line gets only "e". Lines holding only directives receive
// no insertions.
TEST(ScenarioParser, LineEndInsertionByLastCharacter) {
    const auto parsed = parse(
        "[&scpsupport mode=add char=\"。\" command=p]\n"
        "[&scpsupport mode=addsp command=\"@x\"]\n"
        "[&autoinsert target=lineend command=\"[e]\"]\n"
        "[l]あ。\n"
        "[l]い\n"
        "[&scpsupport mode=init]\n"
        "[l]う。\n");
    EXPECT_THAT(summary(parsed), ::testing::ElementsAre("l", "print data=あ。", "p", "e",  //
                                                        "l", "print data=い", "@", "e",    //
                                                        "l", "print data=う。", "e"));
}

// A line of only tabs counts as blank, and so does an empty line. A comment-only line yields
// nothing, and directive-only lines get no head insertion.
TEST(ScenarioParser, BlankLinesAndLineHeads) {
    const auto parsed = parse(
        "[&autoinsert target=blankline command=\"[blank]\"]\n"
        "[&autoinsert target=linehead command=\"[head]\"]\n"
        "[&linetag allow=0]\n"
        "one\n"
        "\t\t\n"
        ";only a comment\n"
        "\n"
        "two\n");
    // The two "blank" entries come from the "\t\t" line and the empty line, in that order.
    EXPECT_THAT(summary(parsed), ::testing::ElementsAre("head", "print data=one", "blank", "blank",
                                                        "head", "print data=two"));
    // Injected blocks carry the current line.
    EXPECT_EQ(parsed.scenario.blocks[2].line, 5);
}

TEST(ScenarioParser, InjectionDoesNotNest) {
    // A directive inside inserted text takes effect; text inserted while inserting is not
    // itself given a line-head insertion.
    const auto parsed = parse(
        "[&autoinsert target=linehead command=\"[&autoinsert target=linehead command=x]y\"]\n"
        "[&linetag allow=0]\n"
        "a\n"
        "b\n");
    // For "a", the first head text runs: its directive redefines the head as "x" and it prints
    // "y", with no head of its own. For "b", the new head "x" is used.
    EXPECT_THAT(summary(parsed), ::testing::ElementsAre("print data=y", "print data=a",
                                                        "print data=x", "print data=b"));
}

// A label records how many blocks precede it, and words after the label name are ignored. A
// repeated label keeps its later position, so "start" ends at 1, after [a].
TEST(ScenarioParser, LabelsAndLineCommands) {
    const auto parsed = parse(
        "*start trailing words\n"
        "[a]\n"
        "*start\n"
        "hello\n"
        "hello world\n"
        "*end");
    // *end follows [a] and the line command "hello", hence 2. "hello world" added no block.
    EXPECT_EQ(parsed.scenario.labels, (CLabelTable{{"start", 1}, {"end", 2}}));
    EXPECT_THAT(summary(parsed), ::testing::ElementsAre("a", "hello"));
    // The only error comes from the "hello world" line, which has arguments but no tag table to
    // name them.
    ASSERT_EQ(parsed.errors.size(), 1u);
    EXPECT_EQ(parsed.errors[0].message,
              "スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視さ"
              "れます。");

    // With line commands switched off, the same line is plain text.
    const auto plain = parse("[&linetag allow=\"0\"]\nhello world\n");
    EXPECT_THAT(summary(plain), ::testing::ElementsAre("print data=hello world"));
}

// The tag table names each positional argument of a line command: for bg, position 0 is "file" and
// 1 is "time". Arguments are split at commas, and the "#" prefix is required.
TEST(ScenarioParser, LineTagsFromTagTable) {
    auto tags = std::make_shared<CIni>();
    tags->read("[bg]\n0=file\n1=time\n[se]\n0=file\n");
    const auto parsed = parse(
        "[&linetag allow=\"1\" prefix=\"#\"]\n"
        "#bg a.png,500\n"
        "#se a,b\n"
        "bg x\n"
        "*label\n",
        kCharsetUtf8, tags);
    // A line command's tag carries the line after its line feed.
    EXPECT_EQ(parsed.scenario.blocks,
              (std::vector<CScriptBlock>{tag("bg", {{"file", "a.png"}, {"time", "500"}}, 3),
                                         text("bg x", 4)}));
    // Only bg (block 0) and the text "bg x" (block 1) precede the label, so it points at 2.
    EXPECT_EQ(parsed.scenario.labels, (CLabelTable{{"label", 2}}));
    // "#se a,b": no name for position 1. "bg x": bare line commands are off, so text.
    ASSERT_EQ(parsed.errors.size(), 1u);
    EXPECT_EQ(parsed.errors[0].line, 4);
    EXPECT_THAT(parsed.errors[0].message, ::testing::HasSubstr("不足しているため"));
    // With no prefix required, "bg x" is a line command, and bg has a name for its single
    // argument, so nothing is reported.
    EXPECT_TRUE(parse("[&linetag allow=1]\nbg x\n", kCharsetUtf8, tags).errors.empty());
}

// Layout of "[if exp=a]A[elseif exp=b]B[else]C[/if]D": if(0) index 3, A(1), goto 7(2), elseif(3)
// index 6, B(4), goto 7(5), C(6), D(7). Each index is where a false condition jumps, and each goto
// skips to the block after [/if]. [else] and [/if] add no blocks.
TEST(ScenarioParser, ControlStructures) {
    const auto branches = parse("[if exp=a]A[elseif exp=b]B[else]C[/if]D");
    EXPECT_THAT(summary(branches),
                ::testing::ElementsAre("if index=3 exp=a", "print data=A", "goto index=7",
                                       "elseif index=6 exp=b", "print data=B", "goto index=7",
                                       "print data=C", "print data=D"));
    EXPECT_EQ(branches.scenario.blocks[2].line, 0);

    // With nothing after [/if], the false jump points one past the last block.
    EXPECT_THAT(summary(parse("[if]x[/if]")), ::testing::ElementsAre("if index=2", "print data=x"));
    // A loop exits past its closing goto (index 3), and that goto jumps back to the loop tag at 0.
    EXPECT_THAT(summary(parse("[loop]x[/loop]")),
                ::testing::ElementsAre("loop index=3", "print data=x", "goto index=0"));
    // Nested case: the inner loop exits to 4, past its goto at 3, which returns to 2. The if also
    // exits to 4, where the outer goto returns to 0, and the outer loop exits to 5.
    EXPECT_THAT(summary(parse("[loop][if][loop][/loop][/if][/loop]")),
                ::testing::ElementsAre("loop index=5", "if index=4", "loop index=4", "goto index=2",
                                       "goto index=0"));
}

// Each structure or directive error carries the line of the tag that caused it. The first [else]
// and the first [/if] are valid and report nothing, and an &scpsupport without a mode counts as a
// bad mode.
TEST(ScenarioParser, StructureErrorsCarryTheirLines) {
    const auto parsed = parse(
        "[if]\n"
        "[else]\n"
        "[else]\n"
        "[elseif]\n"
        "[/if]\n"
        "[/if]\n"
        "[elseif]\n"
        "[/loop]\n"
        "[&unknown]\n"
        "[&scpsupport mode=bad]\n"
        "[&scpsupport command=x]\n");
    EXPECT_THAT(
        errorTexts(parsed),
        ::testing::ElementsAre(
            "(3): else の次に else がきています。", "(4): else の次に elseif がきています。",
            "(6): /if に対応する if が見つかりません。",
            "(7): elseif に対応する if が見つかりません。",
            "(8): /loop に対応する loop が見つかりません。",
            "(9): 未知のプリプロセッサ &unknown が見つかりました。無視されます。",
            "(10): &scpsupport modeパラメータが不正です。",
            "(11): &scpsupport modeパラメータが不正です。"));
    EXPECT_THAT(errorTexts(parse("[else]")),
                ::testing::ElementsAre("(1): else に対応する if が見つかりません。"));
}

TEST(ScenarioParser, StructureOpenAtEndOfFileIsReported) {
    const auto parsed = parse("[l]\n[if exp=1]\n[loop]\n[if]\n[/if]\nx");
    EXPECT_THAT(errorTexts(parsed),
                ::testing::ElementsAre("(2): if に対応する /if が見つかりません。",
                                       "(3): loop に対応する /loop が見つかりません。"));
    // The open blocks end with the file: a false condition goes past the last block.
    const std::string end = std::to_string(parsed.scenario.blocks.size());
    // Here there are 5 blocks (l, if, loop, if, x), so both open constructs jump to index 5.
    EXPECT_EQ(parsed.scenario.blocks[1].attribute(kIndex), end);
    EXPECT_EQ(parsed.scenario.blocks[2].attribute(kIndex), end);
}

// Everything between [lua] and [/lua] is kept verbatim; tags, quotes, backslashes and comment
// characters inside it are not parsed. The block takes the line where [/lua] appears.
TEST(ScenarioParser, LuaBodiesAreCapturedRaw) {
    const auto parsed = parse("[lua]x = \"[a]\" -- ;c\ny = '\\n'[/lua]after\n[lua a=1]rest");
    ASSERT_EQ(parsed.scenario.blocks.size(), 3u);
    EXPECT_EQ(parsed.scenario.blocks[0],
              tag("lua", {{"script", "x = \"[a]\" -- ;c\ny = '\\n'"}}, 2));
    EXPECT_EQ(parsed.scenario.blocks[1], text("after", 2));
    // Unterminated: the rest is consumed and no script is set.
    EXPECT_EQ(parsed.scenario.blocks[2], tag("lua", {{"a", "1"}}, 3));
}

TEST(ScenarioParser, ShiftJisTrailBytesAreNeverSyntax) {
    // 0x95 0x5C and 0x83 0x5B end in '\' and '['.
    const std::string hyo = "\x95\x5C";
    const std::string so = "\x83\x5B";
    // Each pair stays intact whether it appears in text, in an unquoted value, in a quoted value
    // or in a Lua body.
    const auto parsed =
        parse("[l]" + hyo + so + "\n[t v=" + hyo + " w=\"" + so + "\"]\n[lua]" + hyo + "[/lua]",
              kCharsetShiftJis);
    EXPECT_EQ(
        parsed.scenario.blocks,
        (std::vector<CScriptBlock>{tag("l"), text(hyo + so), tag("t", {{"v", hyo}, {"w", so}}, 2),
                                   tag("lua", {{"script", hyo}}, 3)}));
    // Messages are recorded in the scenario charset.
    const auto errors = parse("[else]", kCharsetShiftJis).errors;
    ASSERT_EQ(errors.size(), 1u);
    // The expected message is the UTF-8 text converted by utf8ToCharset, so the comparison is byte
    // for byte in the converted form.
    EXPECT_EQ(errors[0].message, *utf8ToCharset("else に対応する if が見つかりません。", 0));
    // In EUC-JP 0x8E announces a two-byte character.
    EXPECT_EQ(parse("[l]\x8E\\", kCharsetEucJp).scenario.blocks,
              (std::vector<CScriptBlock>{tag("l"), text("\x8E\\")}));
}

TEST(ScenarioParser, SteppingStopsAtTheEndOfTheText) {
    // Each text sits in a buffer of exactly its size (no terminator), so that a read past
    // its end is caught by the address sanitizer.
    const std::vector<std::pair<std::string, int>> cases = {
        {"[l]abc\x81", kCharsetShiftJis}, {"[t a=\x81", kCharsetShiftJis},
        {"[l]abc\xE3\x81", kCharsetUtf8}, {"[l]\xF8", kCharsetUtf8},
        {"[l]\xFF", kCharsetUtf8},        {"[t a=\"\xFF", kCharsetUtf8},
        {"[lua]\xFC\x80", kCharsetUtf8},  {"*\xFE", kCharsetUtf8},
        {"[l]\x8E", kCharsetEucJp},       {"[l]x;\xFF", kCharsetUtf8},
        {"[l]/*\xFF", kCharsetUtf8},      {"[l]\\", kCharsetUtf8},
    };
    // There is no expectation here: each case passes when parsing finishes without reading outside
    // its buffer.
    for (const auto& [source, charset] : cases) {
        SCOPED_TRACE(source);
        // The buffer holds the text alone, so there is no trailing NUL to stop a read that runs
        // on.
        auto exact = std::make_unique<char[]>(source.size());
        std::copy(source.begin(), source.end(), exact.get());
        const auto parsed = parse(std::string_view(exact.get(), source.size()), charset);
        (void)parsed;
    }
    // A lead byte before the terminating NUL takes only what is there; the NUL ends the text.
    EXPECT_EQ(parse(std::string("[l]a\xFF\0[x]", 9)).scenario.blocks,
              (std::vector<CScriptBlock>{tag("l"), text("a\xFF")}));
    // Length 9 includes the NUL and "[x]", so bytes follow the NUL and the parser must still stop
    // at it.
    EXPECT_EQ(parse(std::string("[l]a\x81\0[x]", 9), kCharsetShiftJis).scenario.blocks,
              (std::vector<CScriptBlock>{tag("l"), text("a\x81")}));
}

TEST(ScenarioParser, CarriageReturnsAndLineNumbers) {
    const auto parsed = parse("*a\r\n[l]x\r\n\r\n/* 1\n2 */[m]\r\n");
    EXPECT_EQ(parsed.scenario.blocks,
              (std::vector<CScriptBlock>{tag("l", {}, 2), text("x", 2), tag("m", {}, 5)}));
    EXPECT_EQ(parsed.scenario.labels, (CLabelTable{{"a", 0}}));
}

}  // namespace
}  // namespace velmira
