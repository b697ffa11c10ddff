/*
 * Builds a scenario's block list and label table from the callbacks of the CScriptParser scan.
 * Tags become blocks in order. if/elseif/else and loop are compiled on the fly into hidden goto
 * blocks and hidden index attributes, tracked by parallel stacks that parse() closes at the end of
 * the text. Directives, whose names begin with '&', change only this parser's state: line-command
 * prefixes, line-end insertions keyed by the last character, and insertions at line heads, blank
 * lines and line ends. inject() feeds those insertions back through the scan. Errors are collected
 * with their line, and takeScenario() moves the result out.
 */
#include "script/velmira_parser.h"

#include <cstring>
#include <utility>

#include "common/charset.h"
#include "common/int32.h"
#include "fs/fs_utils.h"
#include "platform/text_codec.h"
#include "value/dynamic_variables.h"

namespace velmira {

namespace {

// The parser's messages (UTF-8 here, converted to the scenario charset when recorded).
constexpr std::string_view kLineTagWithoutTable =
    "スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視されます。";
constexpr std::string_view kLineTagWithoutMapping =
    "スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つからないか、"
    "不足しているため、無視されます。";
constexpr std::string_view kElseifWithoutIf = "elseif に対応する if が見つかりません。";
constexpr std::string_view kElseifAfterElse = "else の次に elseif がきています。";
constexpr std::string_view kElseWithoutIf = "else に対応する if が見つかりません。";
constexpr std::string_view kElseAfterElse = "else の次に else がきています。";
constexpr std::string_view kEndIfWithoutIf = "/if に対応する if が見つかりません。";
constexpr std::string_view kEndLoopWithoutLoop = "/loop に対応する loop が見つかりません。";
constexpr std::string_view kIfNotClosed = "if に対応する /if が見つかりません。";
constexpr std::string_view kLoopNotClosed = "loop に対応する /loop が見つかりません。";
constexpr std::string_view kBadScpMode = "&scpsupport modeパラメータが不正です。";
constexpr std::string_view kUnknownDirectiveHead = "未知のプリプロセッサ ";
constexpr std::string_view kUnknownDirectiveTail = " が見つかりました。無視されます。";

constexpr std::string_view kLuaEnd = "[/lua]";

// Returns null when the key is absent, so callers can tell a missing attribute from an empty one.
const std::string* findAttribute(const CScriptParser::Attributes& attributes, const char* key) {
    const auto it = attributes.find(key);
    return it == attributes.end() ? nullptr : &it->second;
}

}  // namespace

std::string CParseError::text() const {
    std::string s = "(";
    s += int32ToString(line);
    s += "): ";
    s += message;
    return s;
}

CVelmiraParser::CVelmiraParser(int charset, std::shared_ptr<const CIni> tagTable)
    : tagTable_(std::move(tagTable)) {
    // setCharset is applied before any text is set, so the scan splits characters by this charset
    // from the start.
    setCharset(charset);
}

CVelmiraParser::~CVelmiraParser() = default;

int CVelmiraParser::charsetFromSettings() {
    return CDynamicVariables::instance().getString("ini.Charset") == "UTF-8" ? kCharsetUtf8
                                                                             : kCharsetShiftJis;
}

std::shared_ptr<CIni> CVelmiraParser::readTagTable(int charset) {
    auto text = readWholeFile("tag.ini");
    if (!text) return nullptr;
    auto ini = std::make_shared<CIni>();
    // The charset is set before read so the file is parsed with it.
    ini->charsetMode = charset;
    ini->read(*text);
    return ini;
}

void CVelmiraParser::setSource(std::string_view text) {
    CScriptParser::setSource(text);
    // Roughly one block per line of a typical scenario.
    blocks_.reserve(blocks_.size() + text.size() / 24);
}

void CVelmiraParser::parse() {
    CScriptParser::parse();
    // Each if still open gets an error at the line of the if itself. Each open loop gets one at
    // the line of its loop block.
    for (std::size_t i = 0; i < ifLines_.size(); ++i)
        addError(kIfNotClosed, ifLines_[i]);
    for (const std::int32_t loop : loopStack_)
        addError(kLoopNotClosed, blocks_[static_cast<std::size_t>(loop)].line);
    // Structures left open end with the file: a false condition skips to the end instead of
    // reading a missing target as the file's first block.
    const std::int32_t end = blockCount();
    for (std::size_t i = 0; i < ifStack_.size(); ++i) {
        // An if whose last branch was an else has -1 here and keeps the index already set by the
        // else.
        if (ifStack_[i] >= 0) setIndex(ifStack_[i], end);
        for (const std::int32_t jump : pendingJumps_[i])
            setIndex(jump, end);
    }
    for (const std::int32_t loop : loopStack_)
        setIndex(loop, end);
    // The stacks are cleared so the parser holds no open structure after the call.
    ifStack_.clear();
    pendingJumps_.clear();
    ifLines_.clear();
    loopStack_.clear();
}

CScenario CVelmiraParser::takeScenario() {
    CScenario scenario;
    scenario.blocks = std::move(blocks_);
    scenario.labels = std::move(labels_);
    // The containers are cleared after the move so the parser is left with a defined empty state.
    blocks_.clear();
    labels_.clear();
    return scenario;
}

std::string CVelmiraParser::toScenarioCharset(std::string_view utf8) const {
    if (charset_ == kCharsetUtf8) return std::string(utf8);
    if (auto converted = utf8ToCharset(utf8, charset_)) return *std::move(converted);
    // If conversion fails, the message is kept in its UTF-8 bytes rather than lost.
    return std::string(utf8);
}

void CVelmiraParser::addError(std::string_view utf8Message) {
    addError(utf8Message, line_);
}

void CVelmiraParser::addError(std::string_view utf8Message, std::int32_t line,
                              std::string_view suffix) {
    CParseError error;
    error.line = line;
    error.message = toScenarioCharset(utf8Message);
    // The suffix is appended unconverted; callers pass text that is already in the scenario
    // charset.
    error.message += suffix;
    errors_.push_back(std::move(error));
}

void CVelmiraParser::inject(std::string_view text) {
    // Insertions are not nested: text injected while injecting is ignored, so an insertion that
    // triggers another hook cannot recurse.
    if (injecting_) return;
    // A copy: a directive inside the injected text may replace the insertion it came from.
    const std::string source(text);
    // The scan fields are repointed at the copy for the nested parse and restored afterwards.
    // textRunStart_ is saved separately because parseText in the nested scan overwrites it.
    const Position saved = savePosition();
    const char* savedRun = textRunStart_;
    start_ = source.data();
    cursor_ = start_;
    const void* nul = source.empty() ? nullptr : std::memchr(start_, '\0', source.size());
    // The scan stops at the first NUL byte, if the text contains one.
    end_ = nul ? static_cast<const char*>(nul) : start_ + source.size();
    // Setting newlineRun_ to 1 makes the injected text start as though a line had just begun.
    newlineRun_ = 1;
    injecting_ = true;
    CScriptParser::parse();
    injecting_ = false;
    restorePosition(saved);
    textRunStart_ = savedRun;
}

void CVelmiraParser::parseText() {
    // Records where the raw text run starts, so onText can look at the spaces exactly as written,
    // before unescaping.
    textRunStart_ = cursor_;
    CScriptParser::parseText();
}

void CVelmiraParser::onCommandMark(char mark) {
    blocks_.emplace_back(std::string(1, mark), line_);
}

void CVelmiraParser::onLineCommand(char prefix, std::string& name, Values& values) {
    if (prefix == '*') {
        // The label maps to the index of the next block to be made; a label defined again replaces
        // the earlier one.
        labels_.insert_or_assign(name, blockCount());
        return;
    }
    Attributes attributes;
    if (!values.empty()) {
        if (!tagTable_) {
            addError(kLineTagWithoutTable);
            return;
        }
        // Positional values get their keys from tag.ini: in the section named after the command,
        // keys "0", "1", … give the attribute names in order.
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::string key = tagTable_->getString(
                name, int32ToString(static_cast<std::int32_t>(i)), std::string());
            if (key.empty()) {
                // One missing key drops the whole line command, not just that value.
                addError(kLineTagWithoutMapping);
                return;
            }
            attributes.insert_or_assign(std::move(key), std::move(values[i]));
        }
    }
    // From here on, a line command is handled exactly like a bracketed tag, so control tags and
    // directives work as line commands too.
    onTag('[', ']', name, attributes);
}

void CVelmiraParser::onText(std::string& text) {
    std::size_t spaces = 0;
    while (spaces < text.size() && text[spaces] == ' ')
        ++spaces;
    // By default, every leading space of the text is stripped.
    std::size_t strip = spaces;
    if (spaces > 0) {
        // Spaces written before an escaped space stay: " \  text" keeps two spaces.
        const char* p = textRunStart_;
        while (p && p < end_ && *p == ' ')
            ++p;
        if (p && end_ - p >= 2 && static_cast<unsigned char>(*p) == escapeByte() && p[1] == ' ')
            strip = static_cast<std::size_t>(p - textRunStart_);
        // A run of nothing but stripped spaces makes no print block.
        if (strip == text.size()) return;
    }
    CScriptBlock& block = blocks_.emplace_back("print", line_);
    if (strip == 0)
        block.attributes.emplace("data", std::move(text));
    else
        block.attributes.emplace("data", text.substr(strip));
}

void CVelmiraParser::onLineHead() {
    if (!lineHeadInsertion_.empty()) inject(lineHeadInsertion_);
}

void CVelmiraParser::onBlankLine() {
    if (!blankLineInsertion_.empty()) inject(blankLineInsertion_);
}

void CVelmiraParser::onLineEnd(std::string_view lastCharacter) {
    if (!lineEndMap_.empty()) {
        auto it = lineEndMap_.find(std::string(lastCharacter));
        // A character with no entry of its own falls back to the entry stored under the empty key,
        // which holds additions made without a char.
        if (it == lineEndMap_.end()) it = lineEndMap_.find(std::string());
        if (it != lineEndMap_.end()) inject(it->second);
    }
    // The general line-end insertion is injected after the per-character one.
    if (!lineEndInsertion_.empty()) inject(lineEndInsertion_);
}

void CVelmiraParser::setIndex(std::int32_t block, std::int32_t target) {
    // The target is stored as decimal text in the hidden attribute. insert_or_assign lets a later
    // patch overwrite an earlier one.
    blocks_[static_cast<std::size_t>(block)].attributes.insert_or_assign(kHiddenIndexAttribute,
                                                                         int32ToString(target));
}

void CVelmiraParser::appendGoto(std::int32_t target) {
    blocks_.emplace_back(kHiddenGotoTag, kHiddenIndexAttribute, int32ToString(target), 0);
}

void CVelmiraParser::appendPendingGoto() {
    // Its target is set when the /if comes.
    blocks_.emplace_back(kHiddenGotoTag, 0);
}

void CVelmiraParser::onTag(char, char, std::string& name, Attributes& attributes) {
    // n is the index the next appended block will get; every jump target below is computed from
    // it.
    const std::int32_t n = blockCount();
    if (!name.empty() && name[0] == '&') {
        directive(name, attributes);
        return;
    }
    if (name == "if") {
        ifStack_.push_back(n);
        pendingJumps_.emplace_back();
        ifLines_.push_back(line_);
    } else if (name == "elseif") {
        if (ifStack_.empty()) return addError(kElseifWithoutIf);
        // After an else, ifStack_ holds -1, so a later elseif or else is rejected.
        if (ifStack_.back() < 0) return addError(kElseifAfterElse);
        pendingJumps_.back().push_back(n);
        appendPendingGoto();
        setIndex(ifStack_.back(), n + 1);
        ifStack_.back() = n + 1;
    } else if (name == "else") {
        if (ifStack_.empty()) return addError(kElseWithoutIf);
        if (ifStack_.back() < 0) return addError(kElseAfterElse);
        pendingJumps_.back().push_back(n);
        appendPendingGoto();
        setIndex(ifStack_.back(), n + 1);
        ifStack_.back() = -1;
        return;
    } else if (name == "/if") {
        if (ifStack_.empty()) return addError(kEndIfWithoutIf);
        // Continuing the example, an else at n = 5 puts a goto at 5 and sends the elseif to 6. A
        // /if at n = 7 then points the gotos at 2 and 5 to 7; no block is made for it.
        if (ifStack_.back() >= 0) setIndex(ifStack_.back(), n);
        for (const std::int32_t jump : pendingJumps_.back())
            setIndex(jump, n);
        ifStack_.pop_back();
        pendingJumps_.pop_back();
        ifLines_.pop_back();
        return;
    } else if (name == "loop") {
        // The loop block itself is appended below, at index n.
        loopStack_.push_back(n);
    } else if (name == "/loop") {
        if (loopStack_.empty()) return addError(kEndLoopWithoutLoop);
        // The goto at n jumps back to the loop block. The loop block's own index is set to n + 1,
        // just past that goto.
        appendGoto(loopStack_.back());
        setIndex(loopStack_.back(), n + 1);
        loopStack_.pop_back();
        return;
    } else if (name == "lua") {
        // This consumes the body up to [/lua] before the lua block is appended with it.
        captureLua(attributes);
    }
    CScriptBlock& block = blocks_.emplace_back(std::move(name), line_);
    block.attributes = std::move(attributes);
}

void CVelmiraParser::captureLua(Attributes& attributes) {
    const char* body = cursor_;
    while (cursor_ < end_) {
        // The body is copied raw, with no tag or escape handling, up to the first "[/lua]".
        if (*cursor_ == '[' && matchAt(cursor_, kLuaEnd)) {
            attributes.insert_or_assign(
                "script", std::string(body, static_cast<std::size_t>(cursor_ - body)));
            cursor_ += kLuaEnd.size();
            // Setting newlineRun_ to 0 makes the text right after the closing tag continue the
            // current line.
            newlineRun_ = 0;
            return;
        }
        // Without a closing tag, the scan reaches end_ and the block gets no script attribute.
        advance();
    }
}

void CVelmiraParser::directive(const std::string& name, const Attributes& attributes) {
    if (name == "&linetag") {
        const std::string* allow = findAttribute(attributes, "allow");
        const std::string* prefix = findAttribute(attributes, "prefix");
        const bool allowed = allow && atoi32(*allow) != 0;
        // With allow nonzero and a prefix, that prefix's first byte is enabled as a line-command
        // prefix alongside the existing ones, and bare line commands are turned off.
        if (allowed && prefix && !prefix->empty()) {
            setLineCommandPrefix(static_cast<unsigned char>((*prefix)[0]), true);
            setBareLineCommands(false);
        } else {
            // Otherwise only '*' remains as a prefix, and bare line commands follow allow.
            clearLineCommandPrefixes();
            setLineCommandPrefix('*', true);
            setBareLineCommands(allowed);
        }
    } else if (name == "&scpsupport") {
        // &scpsupport with no attributes clears every line-end entry, just as mode=init does.
        if (attributes.empty()) {
            lineEndMap_.clear();
            return;
        }
        const std::string* mode = findAttribute(attributes, "mode");
        if (!mode) return addError(kBadScpMode);
        if (*mode == "init") {
            lineEndMap_.clear();
            return;
        }
        // add and addsp are handled identically.
        if (*mode != "add" && *mode != "addsp") return addError(kBadScpMode);
        const std::string* command = findAttribute(attributes, "command");
        std::string insertion;
        // A command starting with '@' is inserted as "@" alone; any other command, or a missing
        // one, is wrapped in brackets, as in "[" "]".
        if (command && !command->empty() && (*command)[0] == '@')
            insertion = "@";
        else
            insertion = "[" + (command ? *command : std::string()) + "]";
        const std::string* character = findAttribute(attributes, "char");
        // Insertions for the same character accumulate in the order the directives appear.
        lineEndMap_[character ? *character : std::string()] += insertion;
    } else if (name == "&autoinsert") {
        const std::string* target = findAttribute(attributes, "target");
        if (!target) return;
        const std::string* command = findAttribute(attributes, "command");
        // A missing command stores an empty string, which turns that insertion off, because the
        // hooks inject only non-empty text.
        const std::string value = command ? *command : std::string();
        if (*target == "blankline")
            blankLineInsertion_ = value;
        else if (*target == "linehead")
            lineHeadInsertion_ = value;
        else if (*target == "lineend")
            lineEndInsertion_ = value;
    } else {
        // The error text is the converted head, then the directive name, then the converted tail.
        std::string suffix = name;
        suffix += toScenarioCharset(kUnknownDirectiveTail);
        addError(kUnknownDirectiveHead, line_, suffix);
    }
}

}  // namespace velmira
