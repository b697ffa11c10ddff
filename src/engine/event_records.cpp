/*
 * Maps event names to their single-record slots and builds the handler records stored for events.
 */
#include "engine/event_records.h"

namespace velmira {

std::optional<EngineEvent> engineEventNamed(std::string_view name) {
    // The index in this array is the EngineEvent value, so the names must stay in the enum's
    // order.
    static constexpr std::array<std::string_view, kEngineEventCount> kNames = {
        "automodein",    "automodeout",    "commandskipin", "commandskipout",
        "controlskipin", "controlskipout", "hidein",        "hideout",
        "backlogin",     "backlogout",     "dirchg"};
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<EngineEvent>(i);
    return std::nullopt;
}

CScriptBlock makeHandlerRecord(const CScriptBlock& tag, const std::string& currentFile) {
    CScriptBlock record = tag;
    // A record with a label but no file gets the current file. A record that names a file, or has
    // no label, is an unchanged copy.
    if (record.hasAttribute("label") && !record.hasAttribute("file"))
        record.setAttribute("file", currentFile);
    return record;
}

}  // namespace velmira
