/*
 * Turns an input script into per-frame events. Each line is split into words, checked, and turned
 * into one or more pending events tagged with a frame. Once the whole text has parsed, the pending
 * events are stably sorted by frame into two parallel vectors. A frame's events are then found by
 * binary search over the sorted frame numbers. A failing line stops parsing and leaves the script
 * empty.
 */
#include "platform/headless/scripted_input.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace velmira {

namespace {

// Strict decimal integer: an optional '-' (when `min` is negative), then 1 to 10 digits,
// nothing else, within [min, max].
bool parseInteger(std::string_view word, std::int64_t min, std::int64_t max, std::int64_t& value) {
    bool negative = false;
    // A minus sign is taken only where the range allows negatives; otherwise "-1" fails at the
    // digit check.
    if (!word.empty() && word.front() == '-' && min < 0) {
        negative = true;
        word.remove_prefix(1);
    }
    // Ten digits at most keep n below 10^10, well inside int64, so the sum cannot overflow before
    // the range check. "-2147483648" has exactly ten digits after its sign, so it is accepted as a
    // coordinate.
    if (word.empty() || word.size() > 10) return false;
    std::int64_t n = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (negative) n = -n;
    if (n < min || n > max) return false;
    value = n;
    return true;
}

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    // Splits on spaces and tabs only. A run of them counts as one separator, and no empty word is
    // produced.
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Shows a word of the script in an error message: printable ASCII as is, other bytes as
// \xNN, cut after 40 bytes.
std::string quoted(std::string_view word) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (std::size_t i = 0; i < word.size() && i < 40; ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        // Quote and backslash are escaped as well as unprintable bytes; for example, a byte 0xC3
        // shows as \xC3.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (word.size() > 40) out += "...";
    out += '"';
    return out;
}

struct Pending {
    std::uint32_t frame;
    InputEvent event;
};

// Parses one non-empty line into `out`; returns an error text, empty on success.
std::string parseLine(const std::vector<std::string_view>& w, std::vector<Pending>& out) {
    constexpr std::int64_t kCoordMin = -2147483647 - 1;
    constexpr std::int64_t kCoordMax = 2147483647;
    std::int64_t frame = 0;
    // Frame 0 is refused because frames count from 1.
    if (!parseInteger(w[0], 1, CScriptedInput::kMaxFrame, frame))
        return "bad frame number " + quoted(w[0]) + " (expected 1 to " +
               std::to_string(CScriptedInput::kMaxFrame) + ")";
    if (w.size() < 2) return "missing event after the frame number";
    const auto f = static_cast<std::uint32_t>(frame);
    const std::string_view kind = w[1];
    const std::size_t args = w.size() - 2;
    // Builds the usage message, for example "wrong number of words for move (expected FRAME move X
    // Y)".
    auto wrongCount = [&](const char* usage) {
        return "wrong number of words for " + std::string(kind) + " (expected FRAME " + usage + ")";
    };

    if (kind == "key") {
        if (args != 2) return wrongCount("key CODE down|up");
        std::int64_t code = 0;
        if (!parseInteger(w[2], 0, 255, code))
            return "bad key code " + quoted(w[2]) + " (expected 0 to 255)";
        InputEvent e;
        if (w[3] == "down")
            e.type = InputEventType::KeyDown;
        else if (w[3] == "up")
            e.type = InputEventType::KeyUp;
        else
            return "bad key direction " + quoted(w[3]) + " (expected down or up)";
        e.code = static_cast<std::int32_t>(code);
        out.push_back({f, e});
        return {};
    }
    if (kind == "click" || kind == "move") {
        const bool click = kind == "click";
        // A click takes an optional button word, so two or three words after the event name are
        // both valid; move takes exactly two.
        if (click ? (args != 2 && args != 3) : args != 2)
            return wrongCount(click ? "click X Y [left|right|middle]" : "move X Y");
        std::int64_t x = 0, y = 0;
        if (!parseInteger(w[2], kCoordMin, kCoordMax, x)) return "bad x coordinate " + quoted(w[2]);
        if (!parseInteger(w[3], kCoordMin, kCoordMax, y)) return "bad y coordinate " + quoted(w[3]);
        InputEvent move;
        move.type = InputEventType::PointerMove;
        move.x = static_cast<std::int32_t>(x);
        move.y = static_cast<std::int32_t>(y);
        if (!click) {
            out.push_back({f, move});
            return {};
        }
        std::int32_t button = kVkLeftButton;
        if (args == 3) {
            if (w[4] == "left")
                button = kVkLeftButton;
            else if (w[4] == "right")
                button = kVkRightButton;
            else if (w[4] == "middle")
                button = kVkMiddleButton;
            else
                return "bad button " + quoted(w[4]) + " (expected left, right or middle)";
        }
        // The button events are copies of the move, so they carry the same position as the pointer
        // move before them.
        InputEvent down = move;
        down.type = InputEventType::ButtonDown;
        down.code = button;
        InputEvent up = down;
        up.type = InputEventType::ButtonUp;
        out.push_back({f, move});
        out.push_back({f, down});
        // The release lands in the next frame. kMaxFrame is below the largest 32-bit signed value,
        // so f + 1 cannot overflow.
        out.push_back({f + 1, up});
        return {};
    }
    if (kind == "wheel") {
        if (args != 1) return wrongCount("wheel up|down");
        InputEvent e;
        e.type = InputEventType::Wheel;
        // One notch is +120 up and −120 down.
        if (w[2] == "up")
            e.code = kWheelNotch;
        else if (w[2] == "down")
            e.code = -kWheelNotch;
        else
            return "bad wheel direction " + quoted(w[2]) + " (expected up or down)";
        out.push_back({f, e});
        return {};
    }
    if (kind == "close") {
        if (args != 0) return wrongCount("close");
        InputEvent e;
        e.type = InputEventType::Close;
        out.push_back({f, e});
        return {};
    }
    return "unknown event " + quoted(kind) + " (expected key, click, move, wheel or close)";
}

}  // namespace

bool CScriptedInput::parse(std::string_view text, std::string& error) {
    // Cleared first so that any failure below leaves an empty script.
    frames_.clear();
    events_.clear();
    error.clear();
    std::vector<Pending> pending;
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        ++lineNumber;
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // pos moves past the newline. On a last line with no newline, pos passes text.size() and
        // the loop ends.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto words = splitWords(line);
        // words[0] is never empty because splitWords skips empty words, so front() is valid. A
        // line is a comment only when its first word starts with '#'.
        if (words.empty() || words[0].front() == '#') continue;
        const std::string message = parseLine(words, pending);
        if (!message.empty()) {
            // Line numbers count every line, blank and comment lines included, so they match the
            // file.
            error = "line " + std::to_string(lineNumber) + ": " + message;
            return true;
        }
    }
    // The stable sort keeps file order among the events of one frame. A click's release at f + 1
    // therefore sorts after earlier lines for frame f + 1 and before later ones.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending& a, const Pending& b) { return a.frame < b.frame; });
    frames_.reserve(pending.size());
    events_.reserve(pending.size());
    for (const auto& p : pending) {
        frames_.push_back(p.frame);
        events_.push_back(p.event);
    }
    return false;
}

bool CScriptedInput::load(const std::string& path, std::string& error) {
    // The file is opened in binary mode, so CR bytes reach parse, which strips a CR before LF
    // itself.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        frames_.clear();
        events_.clear();
        error = "cannot open input script " + path;
        return true;
    }
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) {
        frames_.clear();
        events_.clear();
        error = "cannot read input script " + path;
        return true;
    }
    if (parse(content.str(), error)) {
        error = path + ": " + error;
        return true;
    }
    return false;
}

std::span<const InputEvent> CScriptedInput::eventsFor(std::uint32_t frame) const {
    // equal_range relies on frames_ being ascending. A frame with no events gives an empty span.
    const auto [first, last] = std::equal_range(frames_.begin(), frames_.end(), frame);
    const auto begin = static_cast<std::size_t>(first - frames_.begin());
    const auto count = static_cast<std::size_t>(last - first);
    return std::span<const InputEvent>(events_).subspan(begin, count);
}

void CScriptedInput::pollEvents(std::uint32_t frame, std::vector<InputEvent>& out) {
    const auto events = eventsFor(frame);
    out.insert(out.end(), events.begin(), events.end());
}

std::uint32_t CScriptedInput::lastFrame() const {
    // frames_ is sorted, so its last entry is the largest frame.
    return frames_.empty() ? 0 : frames_.back();
}

}  // namespace velmira
