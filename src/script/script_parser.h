#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmira {

// The configurable scanner of scenario text: comments, escapes, bracketed tags, message text
// and line commands. What the scanned pieces mean is left to the hooks, which do nothing
// here; CVelmiraParser gives them the engine's meaning.
//
// Every scan steps over whole characters of the charset, so the trail byte of a multi-byte
// character is never taken for a bracket, an escape, a quote or a delimiter. The text ends
// at its end or at its first NUL byte, whichever comes first, and no scan ever looks past
// that point, also when the text ends inside a multi-byte character.
class CScriptParser {
public:
    using Values = std::vector<std::string>;
    using Attributes = std::map<std::string, std::string>;

    CScriptParser();
    virtual ~CScriptParser();
    CScriptParser(const CScriptParser&) = delete;
    CScriptParser& operator=(const CScriptParser&) = delete;

    // Points the scanner at `text`, which the caller keeps alive while parsing; line 1, at
    // the beginning of a line.
    virtual void setSource(std::string_view text);
    virtual int getCharset() const { return charset_; }
    // 0 Shift_JIS, 1 EUC-JP, 2 UTF-8.
    virtual void setCharset(int charset);
    // Scans the whole text, calling the hooks.
    virtual void parse();

    std::int32_t line() const { return line_; }

    // ---- Configuration (single bytes; markers are ASCII strings) ----
    void setCommandMark(unsigned char c, bool on);
    void setLineCommandPrefix(unsigned char c, bool on);
    void clearLineCommandPrefixes();
    bool isLineCommandPrefix(unsigned char c) const { return prefix_[c]; }
    void setBracketPair(unsigned char open, unsigned char close);
    void setLineCommentMarkers(std::vector<std::string> markers);
    void setBlockCommentMarkers(std::vector<std::pair<std::string, std::string>> markers);
    void setBareLineCommands(bool on) { bareLineCommands_ = on; }
    bool bareLineCommands() const { return bareLineCommands_; }
    void setEscapeByte(unsigned char c);

protected:
    // ---- Hooks ----
    virtual void onCommandMark(char mark);
    virtual void onLineCommand(char prefix, std::string& name, Values& values);
    virtual void onTag(char open, char close, std::string& name, Attributes& attributes);
    virtual void onLineHead();
    virtual void onText(std::string& text);
    virtual void onLineEnd(std::string_view lastCharacter);
    virtual void onBlankLine();

    // ---- Scanning steps ----
    virtual void parseLineCommand(char prefix);
    virtual void parseTag(char open);
    virtual void parseText();
    // Skips tabs and carriage returns, spaces when `spaces`, line feeds when `newlines`, and
    // comments; true when anything was skipped.
    virtual bool skipBlanks(bool spaces, bool newlines);
    // Appends characters up to a delimiter byte (or the end) to `out`; the escape byte is
    // dropped and the character after it taken literally.
    virtual void readUntil(std::string_view delimiters, std::string& out);
    // readUntil that also stops (after consuming it) at what skipBlanks(false, false) skips.
    virtual void readToken(std::string_view delimiters, std::string& out);

    // ---- Cursor helpers ----
    bool atEnd() const { return cursor_ >= end_; }
    // The byte at the cursor, 0 at the end.
    unsigned char peek() const { return cursor_ < end_ ? static_cast<unsigned char>(*cursor_) : 0; }
    // Length of the character at the cursor, never reaching past the end.
    std::size_t charLengthAt(const char* p) const;
    // Consumes one character: a line feed counts a line and the newline run, anything else
    // clears the newline run.
    void advance();
    // Consumes one byte (an ASCII mark or bracket).
    void advanceByte();
    // True when one of the comment markers starts at the cursor; skips that comment.
    bool skipComment();

    // Saved scanner position, for running the main loop over other text (injection).
    struct Position {
        const char* start;
        const char* cursor;
        const char* end;
        std::int32_t newlineRun;
    };
    Position savePosition() const { return {start_, cursor_, end_, newlineRun_}; }
    void restorePosition(const Position& p);

    const char* start_ = nullptr;
    const char* cursor_ = nullptr;
    const char* end_ = nullptr;
    std::int32_t line_ = 1;
    std::int32_t newlineRun_ = 1;
    int charset_ = 0;

    // True when `marker` starts at `p` and fits before the end.
    bool matchAt(const char* p, std::string_view marker) const;
    unsigned char escapeByte() const { return escape_; }

private:
    using ByteSet = std::array<bool, 256>;

    void rebuildTables();
    // The bytes where a read with these delimiters must stop to look: the delimiters, the
    // escape byte, line feeds (counted) and, for tokens, what skipBlanks skips. Cached.
    const ByteSet& stopTable(std::string_view delimiters, bool token);
    void readRun(std::string_view delimiters, std::string& out, bool token);

    ByteSet commandMark_{};
    ByteSet prefix_{};
    std::array<unsigned char, 256> bracketClose_{};  // 0 = not an opening bracket
    std::vector<std::string> lineComments_;
    std::vector<std::pair<std::string, std::string>> blockComments_;
    bool bareLineCommands_ = true;
    unsigned char escape_ = '\\';

    // Derived tables.
    std::array<std::uint8_t, 256> charLength_{};  // bytes of the character a byte starts
    ByteSet commentStart_{};                      // first bytes of comment markers
    ByteSet textStop_{};                          // bytes the text scan must look at

    std::string textBuffer_;  // reused by parseText
    struct StopTable {
        std::string delimiters;
        bool token = false;
        ByteSet stops{};
    };
    std::vector<StopTable> stopTables_;
};

}  // namespace velmira
