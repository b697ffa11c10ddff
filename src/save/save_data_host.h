#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/caret.h"
#include "engine/event_records.h"
#include "lua/lua_handlers.h"
#include "script/script_block.h"

namespace velmira {

class CBackLog;
class CLayerHistory;
class CMessageLayers;
class CVelmiraKeyConfig;
class CVelmiraVariables;
class ITagLog;
struct CBacklogSettings;
struct CSoundState;

// The engine's own scenario state as a saved game holds it: the position, the call stack and
// the modes. The engine copies its members into it and back; save data writes and reads it.
struct CEngineSaveState {
    bool automodeAllowed = true;
    bool automode = false;
    bool skipAllowed = true;
    bool commandSkip = false;
    bool controlSkip = false;
    std::vector<std::string> macroFiles;
    bool alreadyReadTracking = false;
    CCaret caret;
    std::deque<CCaret> callStack;
    bool rclickAllowed = true;
    std::string rclickFile;
    bool rclickActive = false;
    std::int32_t rclickDepth = 0;
    std::int32_t debugMode = 0;
    std::int32_t debugLevel = 0;
    bool automodeStopByClick = false;
    bool automodeStopByStop = false;
    std::vector<std::string> syncSeChannels;
    bool unreadSkipAllowed = false;
    std::string avoidFile;
    std::int32_t avoidWindowButtonMode = 0;
    bool hideAllowed = true;
    // The layers the hide mode and the backlog hide (one list for both).
    std::vector<std::string> hiddenLayers;
    std::int32_t cursorHideDelay = 0;
    // The handler records of the engine events.
    CEventRecords events;
    // The names of the Lua event handlers.
    CLuaHandlerNames luaHandlers;
};

// Already-read marks: per scenario file, the indices of the blocks that have been shown.
using CAlreadyReadMarks = std::unordered_map<std::string, std::set<std::int32_t>>;

// What save data needs of the engine that owns it.
class ISaveDataHost {
public:
    virtual ~ISaveDataHost() = default;
    virtual ITagLog& tagLog() = 0;
    virtual CVelmiraVariables& variables() = 0;
    virtual CVelmiraKeyConfig& keyConfig() = 0;
    virtual CAlreadyReadMarks& alreadyRead() = 0;
    virtual CMessageLayers& messageLayers() = 0;
    virtual CBackLog& backlog() = 0;
    virtual CBacklogSettings& backlogSettings() = 0;
    virtual CLayerHistory& layerHistory() = 0;
    virtual CSoundState& soundState() = 0;

    // The engine's state as it stands.
    virtual void captureEngine(CEngineSaveState& state) = 0;
    // A saved game is about to be applied: the engine enters the loading state, and the
    // display, the sounds, the message layers and the layer history are emptied.
    virtual void beginRestore() = 0;
    // The position, call stack and modes become those saved; the scenario files they name
    // are loaded.
    virtual void restoreEngine(const CEngineSaveState& state) = 0;
    // Runs a recorded tag again, recording nothing.
    virtual void replayTag(const CScriptBlock& tag) = 0;
    // The restored game is complete: the engine leaves the loading state for `state` (the
    // saved caret's state). The rebuilt layer tree is shown at once when `commitDisplay`;
    // otherwise it waits on the back page for a transition.
    virtual void endRestore(std::int32_t state, bool commitDisplay) = 0;
    // Runs `tag` as a transition (`trans` with the tag's attributes).
    virtual void runTransition(const CScriptBlock& tag) = 0;
    // The Lua onSave hook before a game is written, or the onLoad hook after one was
    // loaded, with {file = fileName}.
    virtual void callLuaSaveHook(bool load, const std::string& fileName) {
        (void)load;
        (void)fileName;
    }
};

}  // namespace velmira
