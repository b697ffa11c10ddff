#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/tag_log.h"
#include "script/attribute_expressions.h"

namespace velmira {

// What attribute values look like in logs: values of secret-bearing attributes (passwords,
// keys, tokens, HTTP header values) are replaced by this text.
inline constexpr char kMaskedValue[] = "***";

// True for attribute names whose values must never appear in a log: pass, password, key,
// token (any letter case), and the HTTP header values (header, headers, header_valueN).
bool isSecretAttribute(std::string_view name);

// The attribute text of a trace line with secrets masked: for each attribute whose name does
// not start with the byte 0x0B, a space, the name, ="written value", and for a '$' value
// "(resolved)".
std::string maskedAttributeTraceText(const std::vector<ExpandedAttribute>& record);

// The tag as it appears in error lines, `[name attributes]`, secrets masked.
std::string tagText(const CScriptBlock& tag);

// The engine's log. Lines are kept only when the debug output mode is non-zero and their level
// is not above the debug level; mode 1 hands each finished line (without its line feed) to
// the sink, mode 2 keeps it, with its line feed, in the pending debug text that the debugger
// link sends. A level override (the headless runner's log) sends every line up to that level
// to the sink whatever the mode and level say.
class CEngineLog : public ITagLog {
public:
    using Sink = std::function<void(std::string_view line)>;
    // The number of call-stack entries (two spaces of indentation each) and the current file.
    using Context = std::function<void(std::size_t& depth, std::string& file)>;

    static constexpr std::size_t kLineBufferSize = 10240;
    // The pending debug text keeps at most this many bytes; older lines are dropped first.
    static constexpr std::size_t kMaxPendingDebugText = 1u << 20;

    CEngineLog() = default;

    void setSink(Sink sink) { sink_ = std::move(sink); }
    void setContext(Context context) { context_ = std::move(context); }
    // Sees every finished line (indented) first; true takes the line, which then goes
    // nowhere else.
    using Filter = std::function<bool(std::string_view line)>;
    void setFilter(Filter filter) { filter_ = std::move(filter); }
    void setMode(std::int32_t mode) { mode_ = mode; }
    std::int32_t mode() const { return mode_; }
    void setLevel(std::int32_t level) { level_ = level; }
    std::int32_t level() const { return level_; }
    // -1: none.
    void setLevelOverride(std::int32_t level) { override_ = level; }
    std::int32_t levelOverride() const { return override_; }

    // Whether a line of `level` would go anywhere.
    bool wants(int level) const;
    // Whether the trace of executed tags runs at all (mode non-zero or an override).
    bool tracing() const { return mode_ != 0 || override_ >= 0; }

    // printf-style; the formatted text is cut at kLineBufferSize bytes.
    void logf(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void vlogf(int level, const char* format, std::va_list args);

    // IScenarioLog / ITagLog.
    void log(int level, std::string_view text) override;
    // file(line): [name attributes] message, with the position of the tag.
    void logTag(int level, const CScriptBlock& tag, std::string_view message) override;

    const std::string& pendingDebugText() const { return pending_; }
    // Takes the pending text (the debugger link sends it).
    std::string takePendingDebugText();

private:
    void emit(int level, std::string_view text);

    Sink sink_;
    Context context_;
    Filter filter_;
    std::int32_t mode_ = 0;
    std::int32_t level_ = 0;
    std::int32_t override_ = -1;
    std::string pending_;
};

// A fixed message of the engine (written here in UTF-8) in the scenario charset.
std::string engineText(std::string_view utf8);

}  // namespace velmira
