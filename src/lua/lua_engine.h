#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_block.h"

namespace velmira {

class CSurfaceManager;
class CVelmiraInput;
class CVelmiraTouch;

// One position of the executor as Lua sees it (getScriptStack).
struct CLuaScriptPosition {
    std::string file;
    std::int32_t index = 0;
    std::vector<CScriptBlock> reservedCommands;
};

// The waits pending at the caret (getScriptWaitReason).
struct CLuaWaitReason {
    std::optional<std::uint32_t> time;
    bool textTween = false;
    bool textClearTween = false;
    std::optional<std::string> sound;
    std::optional<std::string> video;
};

// What the Lua engine API needs of the engine that owns the interpreter.
class ILuaEngine {
public:
    virtual ~ILuaEngine() = default;

    // A finished line for the engine's log at `level` (the log indents it by the call stack).
    virtual void writeLog(int level, std::string_view line) = 0;
    // Whether a line of `level` would be written at all.
    virtual bool wantsLog(int level) = 0;
    // The debug output mode (ini.DebugMode and the `debug` tag).
    virtual std::int32_t debugMode() = 0;
    // The game folder (GameDataPath), with no trailing slash.
    virtual std::string gameFolder() = 0;

    virtual std::string evaluateToString(const std::string& expression) = 0;
    // Runs the tag at once through tag dispatch.
    virtual void runTag(const CScriptBlock& tag) = 0;
    // Appends the tag to the queue of reserved tags.
    virtual void enqueueTag(CScriptBlock tag) = 0;
    virtual std::int32_t scriptStatus() = 0;
    virtual void setScriptStatus(std::int32_t status) = 0;
    virtual CLuaWaitReason waitReason() = 0;
    // The call stack, oldest first, then the current position.
    virtual std::vector<CLuaScriptPosition> scriptStack() = 0;
    // Moves the current position; a file that does not load or an index out of range
    // changes nothing and reports true.
    virtual bool setScriptPosition(const std::optional<std::string>& file,
                                   std::optional<std::int32_t> index) = 0;
    // The block, or null when the file is not loaded or the index is out of range.
    virtual const CScriptBlock* scriptBlock(const std::string& file, std::int32_t index) = 0;
    // Starts a debug skip to a block index, a line or a label of the current file; true when
    // the target does not exist.
    virtual bool debugSkipTo(std::optional<std::int32_t> index, std::optional<std::int32_t> line,
                             const std::optional<std::string>& label) = 0;
    virtual std::int32_t drawRandom() = 0;
    // True on failure.
    virtual bool restoreFontCache(const std::string& file) = 0;
    virtual CSurfaceManager* surfaces() = 0;
    virtual CVelmiraInput& input() = 0;
    // The mouse in game coordinates.
    virtual void mousePoint(std::int32_t& x, std::int32_t& y) = 0;
    // Touch points in game coordinates.
    virtual std::vector<std::pair<std::int32_t, std::int32_t>> touchPoints() = 0;
    virtual void setUseMultiTouch(bool on) = 0;
    virtual void setUseTouchHold(bool on) = 0;
    virtual void setFlickSensitivity(std::int32_t value) = 0;
    // Opens an http:// or https:// address with the engine's safe opener; true on failure.
    virtual bool openUrl(const std::string& url) = 0;
    // Puts UTF-8 text on the clipboard; true on failure.
    virtual bool writeClipboard(const std::string& text) = 0;
};

}  // namespace velmira
