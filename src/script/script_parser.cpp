/*
 * Implements the configurable scanner. The setters fill per-byte tables, and rebuildTables derives
 * from them the character lengths for the charset and the stop sets used by the fast scanning
 * loops. parse repeatedly skips blanks and dispatches on the byte at the cursor to parseTag,
 * parseText or parseLineCommand. Those read through readUntil and readToken and report what they
 * find through the virtual hooks. All of them share the cursor, line_ and newlineRun_, which each
 * step that crosses a line feed updates through advance.
 */
#include "script/script_parser.h"

#include <cstring>

#include "common/int32.h"

namespace velmira {

namespace {

// A linear scan, since delimiter sets hold only a few bytes.
bool isDelimiter(unsigned char c, std::string_view delimiters) {
    for (const char d : delimiters)
        if (static_cast<unsigned char>(d) == c) return true;
    return false;
}

bool isAsciiLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

CScriptParser::CScriptParser() {
    // This default configuration must be followed by rebuildTables: charLength_ starts all zero,
    // and with zero lengths the scans would never move forward.
    commandMark_['@'] = true;
    prefix_['*'] = true;
    bracketClose_['['] = ']';
    lineComments_ = {"//", ";"};
    blockComments_ = {{"/*", "*/"}};
    rebuildTables();
}

CScriptParser::~CScriptParser() = default;

void CScriptParser::setSource(std::string_view text) {
    // The text ends at its first NUL byte.
    const void* nul = text.empty() ? nullptr : std::memchr(text.data(), '\0', text.size());
    start_ = text.data();
    cursor_ = start_;
    end_ = nul ? static_cast<const char*>(nul) : text.data() + text.size();
    line_ = 1;
    // A nonzero newlineRun_ means the cursor is at the start of a line. parse relies on this for
    // line-command prefixes, blank lines and onLineHead.
    newlineRun_ = 1;
}

void CScriptParser::setCharset(int charset) {
    charset_ = charset;
    rebuildTables();
}

void CScriptParser::setCommandMark(unsigned char c, bool on) {
    commandMark_[c] = on;
    rebuildTables();
}

void CScriptParser::setLineCommandPrefix(unsigned char c, bool on) {
    // prefix_ is not used in any derived table, so no rebuild is needed.
    prefix_[c] = on;
}

void CScriptParser::clearLineCommandPrefixes() {
    prefix_.fill(false);
}

void CScriptParser::setBracketPair(unsigned char open, unsigned char close) {
    bracketClose_[open] = close;
    rebuildTables();
}

void CScriptParser::setLineCommentMarkers(std::vector<std::string> markers) {
    lineComments_ = std::move(markers);
    rebuildTables();
}

void CScriptParser::setBlockCommentMarkers(
    std::vector<std::pair<std::string, std::string>> markers) {
    blockComments_ = std::move(markers);
    rebuildTables();
}

void CScriptParser::setEscapeByte(unsigned char c) {
    escape_ = c;
    rebuildTables();
}

void CScriptParser::rebuildTables() {
    for (int c = 0; c < 256; ++c) {
        std::uint8_t n = 1;
        if (charset_ == 0) {
            // Shift_JIS lead bytes mark two-byte characters. Any other byte is one byte long.
            if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) n = 2;
        } else if (charset_ == 1) {
            if ((c >= 0xA1 && c <= 0xF4) || c == 0x8E) n = 2;
        } else if (charset_ == 2) {
            int ones = 0;
            // For UTF-8, the leading 1-bits are counted: 0xE3 (1110 0011) gives 3, while an ASCII
            // byte gives 0 and so keeps length 1.
            while (ones < 8 && (c & (0x80 >> ones)))
                ++ones;
            // A lone continuation byte (one leading 1-bit) counts as one byte.
            if (ones >= 2) n = static_cast<std::uint8_t>(ones);
        }
        charLength_[static_cast<std::size_t>(c)] = n;
    }
    // Only the first byte of each marker is recorded here. skipComment checks the whole marker.
    commentStart_.fill(false);
    for (const auto& m : lineComments_)
        if (!m.empty()) commentStart_[static_cast<unsigned char>(m[0])] = true;
    for (const auto& [open, close] : blockComments_)
        if (!open.empty()) commentStart_[static_cast<unsigned char>(open[0])] = true;
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<std::size_t>(c);
        // These are the bytes where parseText's fast loop must stop: command marks, opening
        // brackets, first bytes of comments, tab, CR, LF and the escape byte.
        textStop_[b] = commandMark_[b] || bracketClose_[b] != 0 || commentStart_[b];
    }
    textStop_['\t'] = textStop_['\r'] = textStop_['\n'] = true;
    textStop_[escape_] = true;
    // The cached stop sets include escape_ and commentStart_, which may just have changed, so the
    // cache is emptied.
    stopTables_.clear();
}

std::size_t CScriptParser::charLengthAt(const char* p) const {
    const std::size_t n = charLength_[static_cast<unsigned char>(*p)];
    const auto remaining = static_cast<std::size_t>(end_ - p);
    // The length is clamped so the cursor never passes end_. For example, a Shift_JIS lead byte as
    // the last byte gives 1.
    return n < remaining ? n : remaining;
}

void CScriptParser::advance() {
    if (*cursor_ == '\n') {
        // The counters are incremented as unsigned values so that they wrap instead of overflowing
        // as signed integers.
        line_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(line_) + 1u);
        newlineRun_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(newlineRun_) + 1u);
        ++cursor_;
        return;
    }
    // newlineRun_ counts the line feeds since the last content. In "a\n\n", the first LF is
    // reached with a run of 0 and the second with a run of 1.
    newlineRun_ = 0;
    cursor_ += charLengthAt(cursor_);
}

// Used for ASCII marks and brackets. A line feed is still passed to advance so that it is counted.
void CScriptParser::advanceByte() {
    if (*cursor_ == '\n') {
        advance();
        return;
    }
    newlineRun_ = 0;
    ++cursor_;
}

// line_ is not part of Position, so lines counted while scanning other text stay counted after the
// restore.
void CScriptParser::restorePosition(const Position& p) {
    start_ = p.start;
    cursor_ = p.cursor;
    end_ = p.end;
    newlineRun_ = p.newlineRun;
}

bool CScriptParser::matchAt(const char* p, std::string_view marker) const {
    // The length check comes first, so the byte comparison never reads past end_.
    if (static_cast<std::size_t>(end_ - p) < marker.size()) return false;
    for (std::size_t i = 0; i < marker.size(); ++i)
        if (p[i] != marker[i]) return false;
    return true;
}

bool CScriptParser::skipComment() {
    for (const auto& m : lineComments_) {
        if (m.empty() || !matchAt(cursor_, m)) continue;
        // Up to, not over, the line feed.
        const char* p = cursor_;
        // Whole characters are stepped over. The line feed is left for the caller, which counts it
        // and uses it to end text and commands.
        while (p < end_ && *p != '\n')
            p += charLengthAt(p);
        cursor_ = p;
        // A comment counts as content on its line, so a following line feed does not report a
        // blank line.
        newlineRun_ = 0;
        return true;
    }
    for (const auto& [open, close] : blockComments_) {
        if (open.empty() || !matchAt(cursor_, open)) continue;
        // Inside the comment the scan advances by characters, so line feeds there are counted. An
        // empty `close` never matches, so the comment then runs to the end of the text.
        cursor_ += open.size();
        newlineRun_ = 0;
        while (cursor_ < end_) {
            if (!close.empty() && matchAt(cursor_, close)) {
                cursor_ += close.size();
                newlineRun_ = 0;
                return true;
            }
            advance();
        }
        // An unterminated block comment consumes the rest of the text and still counts as skipped.
        return true;
    }
    return false;
}

bool CScriptParser::skipBlanks(bool spaces, bool newlines) {
    bool skipped = false;
    while (cursor_ < end_) {
        const auto c = static_cast<unsigned char>(*cursor_);
        // Skipping tabs, CRs and spaces leaves newlineRun_ unchanged, so leading indentation keeps
        // the line-start status.
        if (c == '\t' || c == '\r' || (c == ' ' && spaces)) {
            ++cursor_;
        } else if (c == '\n' && newlines) {
            advance();
        } else if (!(commentStart_[c] && skipComment())) {
            break;
        }
        skipped = true;
    }
    return skipped;
}

// Looked up by delimiters and token flag. The returned reference points into stopTables_, so it
// holds until the next append or rebuildTables.
const CScriptParser::ByteSet& CScriptParser::stopTable(std::string_view delimiters, bool token) {
    for (const StopTable& t : stopTables_)
        if (t.token == token && t.delimiters == delimiters) return t.stops;
    StopTable t;
    t.delimiters = delimiters;
    t.token = token;
    for (const char d : delimiters)
        t.stops[static_cast<unsigned char>(d)] = true;
    t.stops[escape_] = true;
    // A line feed always stops the fast loop, so advance can count it.
    t.stops['\n'] = true;
    if (token) {
        t.stops['\t'] = t.stops['\r'] = true;
        for (int c = 0; c < 256; ++c)
            if (commentStart_[static_cast<std::size_t>(c)])
                t.stops[static_cast<std::size_t>(c)] = true;
    }
    stopTables_.push_back(std::move(t));
    return stopTables_.back().stops;
}

void CScriptParser::readRun(std::string_view delimiters, std::string& out, bool token) {
    const ByteSet& stops = stopTable(delimiters, token);
    while (cursor_ < end_) {
        // Characters that need no further look, taken as one run.
        const char* p = cursor_;
        // Whole characters are stepped over, so a trail byte equal to a delimiter never stops the
        // read.
        while (p < end_ && !stops[static_cast<unsigned char>(*p)]) {
            const std::size_t n = charLength_[static_cast<unsigned char>(*p)];
            const auto remaining = static_cast<std::size_t>(end_ - p);
            p += n < remaining ? n : remaining;
        }
        if (p != cursor_) {
            out.append(cursor_, static_cast<std::size_t>(p - cursor_));
            cursor_ = p;
            newlineRun_ = 0;
        }
        if (cursor_ >= end_) return;
        const auto c = static_cast<unsigned char>(*cursor_);
        // In a token, a tab, CR or comment ends the read after being skipped. A comment byte that
        // starts no comment makes skipBlanks return false and is then taken literally.
        if (token && (c == '\t' || c == '\r' || commentStart_[c]) && skipBlanks(false, false))
            return;
        // Only ASCII bytes can end a read here. Any other byte that stopped the fast loop is
        // appended as a character.
        if (c < 0x80 && isDelimiter(c, delimiters)) return;
        // The escape byte is dropped and the next character is appended as it is, even when it is
        // a delimiter or a line feed. An escape as the last byte appends nothing.
        if (c == escape_) {
            advanceByte();
            if (cursor_ >= end_) return;
        }
        // One character taken as it is: escaped, a line feed, or a marker byte that does not
        // start a comment here.
        const char* start = cursor_;
        advance();
        out.append(start, static_cast<std::size_t>(cursor_ - start));
    }
}

void CScriptParser::readUntil(std::string_view delimiters, std::string& out) {
    readRun(delimiters, out, false);
}

void CScriptParser::readToken(std::string_view delimiters, std::string& out) {
    readRun(delimiters, out, true);
}

void CScriptParser::parse() {
    while (cursor_ < end_) {
        // Spaces are not skipped here, so leading spaces become part of the message text.
        skipBlanks(false, false);
        if (cursor_ >= end_) break;
        const auto c = static_cast<unsigned char>(*cursor_);
        if (commandMark_[c]) {
            // The hook runs while the cursor is still on the mark, and the mark is consumed
            // afterwards.
            onCommandMark(static_cast<char>(c));
            advanceByte();
        } else if (bracketClose_[c] != 0) {
            advanceByte();
            parseTag(static_cast<char>(c));
        } else if (c == '\n') {
            // A line feed reached with no content since the previous line feed, or since the start
            // of the text, reports a blank line.
            if (newlineRun_ != 0) onBlankLine();
            advance();
        } else if (c == escape_ || newlineRun_ == 0) {
            parseText();
        } else if (prefix_[c]) {
            advanceByte();
            parseLineCommand(static_cast<char>(c));
        } else if (bareLineCommands_ && (isAsciiLetter(c) || c == '&')) {
            parseLineCommand(0);
        } else {
            parseText();
        }
    }
}

void CScriptParser::parseTag(char open) {
    const char close = static_cast<char>(bracketClose_[static_cast<unsigned char>(open)]);
    // These arrays have no terminating NUL, so the views are built with explicit lengths.
    const char nameDelimiters[] = {' ', '\n', close};
    const char keyDelimiters[] = {' ', '\n', '=', close};
    const std::string_view nameDelims(nameDelimiters, 3);
    const std::string_view keyDelims(keyDelimiters, 4);

    skipBlanks(true, false);
    std::string name;
    readToken(nameDelims, name);
    Attributes attributes;
    // A tag with only a name closes here, and an empty tag such as "[]" is dropped.
    if (peek() == static_cast<unsigned char>(close) && !atEnd()) {
        advanceByte();
        if (!name.empty()) onTag(open, close, name, attributes);
        return;
    }
    // Line feeds may separate attributes from one another.
    skipBlanks(true, true);
    std::uint32_t counter = 0;
    // Values without a key are given the keys "0", "1" and so on, in order. For example, "[tag a
    // b]" gives {"0":"a","1":"b"}.
    const auto positional = [&](std::string& key) {
        attributes.insert_or_assign(int32ToString(static_cast<std::int32_t>(counter)),
                                    std::move(key));
        ++counter;
    };
    for (;;) {
        if (atEnd()) return;  // an unterminated tag is dropped
        const char* before = cursor_;
        std::string key;
        readToken(keyDelims, key);
        if (atEnd()) return;
        if (*cursor_ == close) {
            if (!key.empty()) positional(key);
            break;
        }
        // A key followed by blanks and then '=' still pairs with the value, so "key = value"
        // works.
        if (*cursor_ != '=') {
            skipBlanks(true, true);
            if (peek() != '=') {
                if (!key.empty()) positional(key);
                if (cursor_ == before) advance();  // never stall on a byte nothing takes
                continue;
            }
        }
        advanceByte();  // '='
        skipBlanks(true, true);
        std::string value;
        // A quoted value runs up to the next unescaped quote and may contain spaces, the closing
        // bracket and line feeds. The closing quote is consumed when present.
        if (peek() == '"') {
            advanceByte();
            readUntil("\"", value);
            if (!atEnd()) advanceByte();
        } else {
            // An unquoted value uses the name delimiters, so it may contain '='.
            readToken(nameDelims, value);
        }
        // A value with an empty key is dropped, and a repeated key overwrites the earlier value.
        if (!key.empty()) attributes.insert_or_assign(std::move(key), std::move(value));
        if (!atEnd() && *cursor_ == close) break;
        skipBlanks(true, true);
    }
    advanceByte();  // the closing bracket
    onTag(open, close, name, attributes);
}

void CScriptParser::parseText() {
    // Reported before any of the text when the text begins a line.
    if (newlineRun_ != 0) onLineHead();
    // The buffer is reused across calls. Hooks receive a reference to it that is only valid until
    // the next parseText.
    std::string& buffer = textBuffer_;
    buffer.clear();
    const char* last = nullptr;  // the last character taken into the text
    std::size_t lastLength = 0;
    for (;;) {
        // The bulk of message text: characters that need no further look.
        const char* p = cursor_;
        while (p < end_) {
            const auto c = static_cast<unsigned char>(*p);
            if (textStop_[c]) break;
            last = p;
            const std::size_t n = charLength_[c];
            const auto remaining = static_cast<std::size_t>(end_ - p);
            lastLength = n < remaining ? n : remaining;
            p += lastLength;
        }
        if (p != cursor_) {
            buffer.append(cursor_, static_cast<std::size_t>(p - cursor_));
            cursor_ = p;
            newlineRun_ = 0;
        }
        if (atEnd()) break;
        const auto c = static_cast<unsigned char>(*cursor_);
        // Tabs, CRs and comments inside text are dropped, so "a\tb" gives "ab".
        if ((c == '\t' || c == '\r' || commentStart_[c]) && skipBlanks(false, false)) continue;
        if (atEnd()) break;
        // A mark or bracket ends the text without being consumed, so the parse loop handles it
        // next and no onLineEnd is reported.
        if (commandMark_[c] || bracketClose_[c] != 0) break;
        if (c == '\n') {
            // The text is reported first, then its last character (an empty view when there is
            // none), and only then is the line feed consumed and counted.
            onText(buffer);
            onLineEnd(last ? std::string_view(last, lastLength) : std::string_view());
            advance();
            return;
        }
        if (c == escape_) {
            advanceByte();
            if (atEnd()) break;
        }
        // One character taken as it is (after an escape: whatever it is).
        last = cursor_;
        lastLength = charLengthAt(cursor_);
        buffer.append(cursor_, lastLength);
        advance();
    }
    // Reached at the end of the input or before a mark or bracket. The text may be empty.
    onText(buffer);
}

void CScriptParser::parseLineCommand(char prefix) {
    std::string name;
    // The name ends at a space or line feed, or after a tab, CR or comment.
    readToken(" \n", name);
    Values values;
    if (atEnd()) {
        if (!name.empty()) onLineCommand(prefix, name, values);
        return;
    }
    if (*cursor_ == '\n') {
        advance();
        if (!name.empty()) onLineCommand(prefix, name, values);
        return;
    }
    skipBlanks(true, false);
    for (;;) {
        std::string value;
        // Values are separated by commas, up to a CR or LF, and spaces are kept. "*jump a, b"
        // gives the values {"a", " b"}.
        readUntil(",\r\n", value);
        values.push_back(std::move(value));
        if (atEnd()) {
            if (!name.empty()) onLineCommand(prefix, name, values);
            return;
        }
        const char c = *cursor_;
        advance();
        // A CR or LF ends the list and is consumed. After a CR, the following LF is handled by
        // parse; because newlineRun_ is then 0, it is not taken for a blank line.
        if (c != ',') break;
    }
    onLineCommand(prefix, name, values);
}

// The default hooks do nothing.
void CScriptParser::onCommandMark(char) {}
void CScriptParser::onLineCommand(char, std::string&, Values&) {}
void CScriptParser::onTag(char, char, std::string&, Attributes&) {}
void CScriptParser::onLineHead() {}
void CScriptParser::onText(std::string&) {}
void CScriptParser::onLineEnd(std::string_view) {}
void CScriptParser::onBlankLine() {}

}  // namespace velmira
