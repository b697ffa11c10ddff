/*
 * Formats the engine's log lines and decides where each goes. wants() gates every entry point on
 * mode, level and override, so text is built only for lines that will be kept. logf, vlogf, log
 * and logTag each cut their text to kLineBufferSize - 1 bytes and pass it to emit. emit indents
 * the line by call depth, lets the filter take it, then sends it to the sink, to the pending debug
 * text (capped at kMaxPendingDebugText bytes), or to both. Attribute values named by
 * isSecretAttribute are masked in both tag text and trace text.
 */
#include "engine/engine_log.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/charset.h"
#include "common/int32.h"
#include "platform/text_codec.h"

namespace velmira {

namespace {

// Only ASCII A-Z are folded; every other byte, including multibyte text, must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool startsWithIgnoringCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsIgnoringCase(s.substr(0, prefix.size()), prefix);
}

// Names starting with byte 0x0B are left out of both tag text and trace text.
bool isHidden(std::string_view name) {
    return !name.empty() && name.front() == '\x0b';
}

}  // namespace

// For example, "PASSWORD" and "Header_Value3" are secret, while "keys" is not.
bool isSecretAttribute(std::string_view name) {
    for (std::string_view secret : {"pass", "password", "key", "token", "header", "headers"})
        if (equalsIgnoringCase(name, secret)) return true;
    if (startsWithIgnoringCase(name, "header_value")) return true;
    return false;
}

std::string maskedAttributeTraceText(const std::vector<ExpandedAttribute>& record) {
    std::string text;
    for (const ExpandedAttribute& attribute : record) {
        if (isHidden(attribute.name)) continue;
        const bool secret = isSecretAttribute(attribute.name);
        text += ' ';
        text += attribute.name;
        text += "=\"";
        text += secret ? std::string_view(kMaskedValue) : std::string_view(attribute.unexpanded);
        text += '"';
        if (attribute.expression) {
            text += '(';
            // The resolved value is masked as well, since a secret may come from an expression.
            text += secret ? std::string_view(kMaskedValue) : std::string_view(attribute.resolved);
            text += ')';
        }
    }
    return text;
}

std::string tagText(const CScriptBlock& tag) {
    std::string text = "[" + tag.name;
    for (const auto& [name, value] : tag.attributes) {
        if (isHidden(name)) continue;
        text += ' ';
        text += name;
        text += "=\"";
        text += isSecretAttribute(name) ? std::string_view(kMaskedValue) : std::string_view(value);
        text += '"';
    }
    text += ']';
    return text;
}

bool CEngineLog::wants(int level) const {
    // With an override, the mode is ignored. For example, override 2 with mode 0 wants level 1 but
    // not level 3.
    if (override_ >= 0 && level <= override_) return true;
    return mode_ != 0 && level <= level_;
}

void CEngineLog::logf(int level, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    vlogf(level, format, args);
    va_end(args);
}

void CEngineLog::vlogf(int level, const char* format, std::va_list args) {
    if (!wants(level)) return;
    char buffer[kLineBufferSize];
    // vsnprintf returns the full length it wanted to write; min clamps it to what fits before the
    // terminator. A negative result drops the line.
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (written < 0) return;
    const std::size_t length = std::min(static_cast<std::size_t>(written), sizeof buffer - 1);
    emit(level, std::string_view(buffer, length));
}

void CEngineLog::log(int level, std::string_view text) {
    if (!wants(level)) return;
    emit(level, text.substr(0, kLineBufferSize - 1));
}

void CEngineLog::logTag(int level, const CScriptBlock& tag, std::string_view message) {
    if (!wants(level)) return;
    std::string line;
    if (tag.line > 0) {
        std::size_t depth = 0;
        std::string file;
        if (context_) context_(depth, file);
        line = file + "(" + int32ToString(tag.line) + "): ";
    } else if (tag.line < 0) {
        line = tag.source + "(" +
               int32ToString(static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(tag.line))) +
               "): ";
    }
    line += tagText(tag);
    line += ' ';
    line += message;
    emit(level, std::string_view(line).substr(0, kLineBufferSize - 1));
}

void CEngineLog::emit(int level, std::string_view text) {
    std::size_t depth = 0;
    std::string file;
    if (context_) context_(depth, file);
    // Two spaces per call-stack entry; for example, depth 3 gives six spaces.
    std::string line(depth * 2, ' ');
    line += text;
    if (filter_ && filter_(line)) return;
    // With no override, the sink gets lines only in mode 1. With an override, it gets every line
    // up to the override level in any mode, so mode 2 can feed both outputs.
    if (sink_ && ((override_ >= 0 && level <= override_) || (override_ < 0 && mode_ == 1)))
        sink_(line);
    if (mode_ == 2 && level <= level_) {
        pending_ += line;
        pending_ += '\n';
        if (pending_.size() > kMaxPendingDebugText) {
            // Drop the oldest lines; a single line longer than the cap keeps its newest part.
            std::size_t cut = pending_.size() - kMaxPendingDebugText;
            // Trace with an excess of 24: the search for a line feed starts at index 23. A feed at
            // 40 makes the cut 41, removing whole lines. If the only feed found is the last byte,
            // the cut stays at 24.
            const std::size_t lineEnd = pending_.find('\n', cut == 0 ? 0 : cut - 1);
            if (lineEnd != std::string::npos && lineEnd + 1 < pending_.size()) cut = lineEnd + 1;
            pending_.erase(0, cut);
        }
    }
}

std::string CEngineLog::takePendingDebugText() {
    std::string text;
    // The swap leaves pending_ empty and hands over the text without a copy.
    text.swap(pending_);
    return text;
}

std::string engineText(std::string_view utf8) {
    return fixedTextInProcessCharset(utf8);
}

}  // namespace velmira
