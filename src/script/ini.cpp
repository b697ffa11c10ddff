/*
 * Parses INI text with a per-character state machine that steps over whole characters of the
 * current charset, so trail bytes of a multi-byte character are never taken for '[', '=', ';' or a
 * backslash. Keys are gathered into a pending map. That map is committed under the current section
 * name when the next '[' starts or the text ends. The getters then look values up by exact section
 * and key.
 */
#include "script/ini.h"

#include "common/charset.h"
#include "common/int32.h"

namespace velmira {

namespace {

std::string trimmed(const std::string& s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The length of the character at `pos` in `mode`. A line feed, carriage return or NUL always
// stands for itself: a lead byte right before one (a value ending in a Shift_JIS character
// read in UTF-8 mode, or a broken character) ends there instead of swallowing the line end.
std::size_t iniCharLength(std::string_view text, std::size_t pos, int mode) {
    const std::size_t length = charLength(text, pos, mode);
    for (std::size_t k = 1; k < length; ++k) {
        const char c = text[pos + k];
        if (c == '\n' || c == '\r' || c == '\0') return k;
    }
    return length;
}

}  // namespace

CIni::CIni() : charsetMode(processCharset()) {}

void CIni::read(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    // A byte-order mark (as Windows editors write) is not the start of a key.
    if (charsetMode == kCharsetUtf8 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    enum class State { LineStart, Section, Key, Value, Comment };
    State state = State::LineStart;
    sections_.clear();
    // Keys that come before any section header end up in the section named by the empty string.
    std::string section;
    std::string key;
    std::string value;
    bool keyPending = false;
    Keys pending;

    // Key and value are trimmed when stored, and a repeated key in one section keeps its last
    // value.
    const auto storePending = [&] {
        pending[trimmed(key)] = trimmed(value);
        key.clear();
        value.clear();
        keyPending = false;
    };

    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = iniCharLength(text, i, charsetMode);
        const std::string_view ch = text.substr(i, len);
        const char c = len == 1 ? text[i] : '\0';  // only single bytes are ever syntax
        i += len;
        switch (state) {
            case State::LineStart:
                if (c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
                // A ';' starts a comment only at the start of a line (after blanks); inside a
                // value it is kept as text.
                if (c == ';') {
                    state = State::Comment;
                } else if (c == '[') {
                    // Commits the keys gathered so far under the section just finished; assignment
                    // replaces any keys stored earlier under the same section name.
                    sections_[section] = std::move(pending);
                    pending.clear();
                    section.clear();
                    state = State::Section;
                } else {
                    key.assign(ch);
                    keyPending = true;
                    state = State::Key;
                }
                break;
            case State::Section:
            case State::Key: {
                std::string& target = state == State::Section ? section : key;
                // After ']' the rest of the line is read from LineStart, so text following the
                // header on the same line starts a key.
                if (state == State::Section && c == ']') {
                    state = State::LineStart;
                } else if (state == State::Key && c == '=') {
                    state = State::Value;
                } else if (c == '\r') {
                } else if (c == '\\') {
                    // The escaped character is taken whole, so a multi-byte character after
                    // the backslash is never split.
                    const std::size_t n = iniCharLength(text, i, charsetMode);
                    // The escaped character is appended without being tested, so a backslash lets
                    // '=' become part of a key or ']' part of a section name.
                    target.append(text.substr(i, n));
                    i += n;
                } else {
                    target.append(ch);
                }
                break;
            }
            case State::Value:
                if (c == '\n') {
                    storePending();
                    state = State::LineStart;
                } else if (c != '\r') {
                    // Only a line feed ends a value. CRs are dropped, so CRLF lines give the same
                    // value as LF lines.
                    value.append(ch);
                }
                break;
            case State::Comment:
                if (c == '\n') state = State::LineStart;
                break;
        }
    }
    // A key on the last line without a line feed is still stored, with an empty value when no '='
    // followed it.
    if (keyPending && !trimmed(key).empty()) storePending();
    // The final section is committed even when empty, so a header with no keys still appears in
    // sections().
    sections_[section] = std::move(pending);
}

const std::string* CIni::find(const std::string& section, const std::string& key) const {
    const auto s = sections_.find(section);
    if (s == sections_.end()) return nullptr;
    const auto k = s->second.find(key);
    return k == s->second.end() ? nullptr : &k->second;
}

std::string CIni::getString(const std::string& section, const std::string& key,
                            const std::string& fallback) const {
    const std::string* v = find(section, key);
    return v ? *v : fallback;
}

std::int32_t CIni::getInt(const std::string& section, const std::string& key,
                          std::int32_t fallback) const {
    const std::string* v = find(section, key);
    return v ? atoi32(*v) : fallback;
}

bool CIni::getBool(const std::string& section, const std::string& key, bool fallback) const {
    const std::string* v = find(section, key);
    // Any value that reads as a non-zero integer is true, so "1" and "-1" are true and "0" or an
    // empty value is false.
    return v ? atoi32(*v) != 0 : fallback;
}

int charsetOfSetting(std::string_view setting) {
    return setting == "UTF-8" ? kCharsetUtf8 : kCharsetShiftJis;
}

}  // namespace velmira
