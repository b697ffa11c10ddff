/*
 * Script tag handlers that pass a tag's attributes on to the save data: save and load by file
 * name, and the autosave mode from a single digit.
 */
#include "save/save_tags.h"

#include "save/save_data.h"
#include "script/script_block.h"

namespace velmira {

void saveTag(const CScriptBlock& tag, CSaveData& saveData) {
    saveData.save(true, true, tag.attribute("file"));
}

void loadTag(const CScriptBlock& tag, CSaveData& saveData, ISaveDataHost& host) {
    const bool transition = tag.hasAttribute("type");
    if (saveData.load(tag.attribute("file"), true, !transition)) return;
    if (transition) host.runTransition(tag);
}

void autosaveTag(const CScriptBlock& tag, CSaveData& saveData) {
    const std::string& allow = tag.attribute("allow");
    // Only the exact strings "0", "1" and "2" are taken. The character minus '0' gives the mode,
    // so allow="2" sets mode 2.
    if (allow == "0" || allow == "1" || allow == "2") saveData.setAutosaveMode(allow[0] - '0');
}

}  // namespace velmira
