#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/input_events.h"

namespace velmira {

// The headless runner's input: a script of events by frame number, one event a line.
//
//   FRAME key CODE down|up          virtual-key code 0-255
//   FRAME click X Y [left|right|middle]
//                                   pointer to X, Y (window pixels), button down in FRAME,
//                                   up in FRAME+1 (left when no button is named)
//   FRAME move X Y
//   FRAME wheel up|down             one notch
//   FRAME close                     the window's close button
//
// FRAME counts from 1. Words are separated by spaces or tabs; CR before LF is ignored;
// empty lines and lines starting with '#' are skipped. The events of one frame keep the
// order of their lines.
class CScriptedInput : public IInputEventSource {
public:
    static constexpr std::uint32_t kMaxFrame = 0x7FFFFFFE;

    // Replaces the script with `text`. True on failure, with `error` naming the line
    // ("line N: ..."); the script is then empty.
    bool parse(std::string_view text, std::string& error);
    // Reads and parses the file at `path` (a UTF-8 path). True on failure.
    bool load(const std::string& path, std::string& error);

    // The events of frame `frame`, in order.
    std::span<const InputEvent> eventsFor(std::uint32_t frame) const;
    void pollEvents(std::uint32_t frame, std::vector<InputEvent>& out) override;
    // The last frame with an event (0 when there are none).
    std::uint32_t lastFrame() const;
    bool empty() const { return events_.empty(); }

private:
    std::vector<std::uint32_t> frames_;  // parallel to events_, ascending
    std::vector<InputEvent> events_;
};

}  // namespace velmira
