#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "script/script_block.h"

namespace velmira {

// The engine events that hold one record each. The order is the order of the game save's
// fields 40-49 (the mode events), with the screen-direction event after them.
enum class EngineEvent : int {
    AutomodeIn,
    AutomodeOut,
    CommandSkipIn,
    CommandSkipOut,
    ControlSkipIn,
    ControlSkipOut,
    HideIn,
    HideOut,
    BacklogIn,
    BacklogOut,
    DirectionChange,
};
inline constexpr int kEngineEventCount = 11;

// The handler records the `seton…` tags store for engine events. A record is the tag that made
// it (name and attributes); a record with an empty name is no record, which is also how a
// missing record is saved and read back.
struct CEventRecords {
    std::array<CScriptBlock, kEngineEventCount> single;
    // `windowbutton`: by button number (0 close, 1 maximise, 2 minimise), and the record of
    // a tag without `button`.
    std::map<std::int32_t, CScriptBlock> windowButtons;
    CScriptBlock windowButtonDefault;
    // `push`: by key code, the records that fire on the decide test and those that also fire
    // during auto-repeat (`keyrepeat` not 0). Maps keep key-code order, the order they run.
    std::map<std::int32_t, CScriptBlock> pushDecide;
    std::map<std::int32_t, CScriptBlock> pushRepeat;
    // `videofinish`: by video layer name; the record also runs as the layer's finish handler.
    std::map<std::string, CScriptBlock> videoFinish;

    const CScriptBlock& record(EngineEvent event) const {
        return single[static_cast<std::size_t>(event)];
    }
    CScriptBlock& record(EngineEvent event) { return single[static_cast<std::size_t>(event)]; }
    void clear() { *this = CEventRecords(); }
    bool operator==(const CEventRecords& other) const = default;
};

// The single-record event of an event name (the tag name without `seton`/`delon`), if it is
// one.
std::optional<EngineEvent> engineEventNamed(std::string_view name);

// Builds a handler record from a `seton…` or `lyevent` tag: a copy of the tag; a `label`
// without `file` gets `currentFile`, so the record names its file whenever it names a label.
CScriptBlock makeHandlerRecord(const CScriptBlock& tag, const std::string& currentFile);

}  // namespace velmira
