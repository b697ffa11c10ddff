/*
 * Serves the Lua engine API's calls that need more than one line of engine access, by reading and
 * changing the engine's caret, call stack, scenario loader, input and URL opener.
 * setScriptPosition and debugSkipTo return true when they refuse a request and false once they
 * have acted. In both cases every check runs before the caret or the skip target changes. openUrl
 * and writeClipboard also return true when they do nothing.
 */
#include "engine/lua_engine_host.h"

#include "engine/native_module.h"
#include "value/dynamic_variables.h"

namespace velmira {

std::string CVelmira::CLuaHost::gameFolder() {
    // Trailing slashes are trimmed but a lone "/" is kept because the loop stops at size 1, so
    // "data//" becomes "data" and "/" stays "/".
    std::string folder = CDynamicVariables::instance().getString("GameDataPath");
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string CVelmira::CLuaHost::evaluateToString(const std::string& expression) {
    return engine_.variables_.evaluateToString(expression);
}

void CVelmira::CLuaHost::setScriptStatus(std::int32_t status) {
    // The old state is kept in previousState before it is overwritten, so one earlier state is
    // always available.
    engine_.caret_.previousState = engine_.caret_.state;
    engine_.caret_.state = status;
}

CLuaWaitReason CVelmira::CLuaHost::waitReason() {
    const CCaret& caret = engine_.caret_;
    CLuaWaitReason reason;
    // A waitUntil of 0 means no timed wait, and then the reason's time stays unset.
    if (caret.waitUntil != 0) reason.time = caret.waitUntil;
    reason.textTween = caret.waitText;
    reason.textClearTween = caret.waitText2;
    // The sound channel and video name are reported only while the caret actually waits on them.
    if (caret.waitSe) reason.sound = caret.seChannelName;
    if (caret.waitVideo) reason.video = caret.videoName;
    return reason;
}

std::vector<CLuaScriptPosition> CVelmira::CLuaHost::scriptStack() {
    std::vector<CLuaScriptPosition> stack;
    auto add = [&stack](const CCaret& caret) {
        // Each position carries a copy of the caret's pending tag queue, so the result stays valid
        // when the engine's queue changes.
        stack.push_back({caret.file, caret.index,
                         std::vector<CScriptBlock>(caret.queue.begin(), caret.queue.end())});
    };
    // Entries follow callStack_ order and the current caret comes last.
    for (const CCaret& caret : engine_.callStack_)
        add(caret);
    add(engine_.caret_);
    return stack;
}

bool CVelmira::CLuaHost::setScriptPosition(const std::optional<std::string>& file,
                                           std::optional<std::int32_t> index) {
    // Everything is checked before anything changes: a bad position leaves the caret as it
    // was, so the executor never reads outside a file's blocks.
    std::string name = file ? *file : engine_.caret_.file;
    // An empty name fails at once. A non-zero result from loadScenario is treated as failure.
    if (name.empty() || engine_.loader_.loadScenario(name)) return true;
    const CScriptBlocks* blocks = engine_.loader_.blocks(name);
    if (!blocks) return true;
    // The index is the one given, else 0 when only a file is given, else the current index. So
    // file "b" alone gives ("b", 0), and nothing given reloads the current position.
    const std::int32_t target = index ? *index : (file ? 0 : engine_.caret_.index);
    // The accepted range is 0 to size inclusive. For a 10-block file, index 10 passes and 11
    // fails.
    if (target < 0 || static_cast<std::size_t>(target) > blocks->size()) return true;
    engine_.caret_.file = name;
    engine_.caret_.index = target;
    return false;
}

const CScriptBlock* CVelmira::CLuaHost::scriptBlock(const std::string& file, std::int32_t index) {
    const CScriptBlocks* blocks = engine_.loader_.blocks(file);
    // Unknown files and indices outside 0..size-1 give nullptr rather than a reference.
    if (!blocks || index < 0 || static_cast<std::size_t>(index) >= blocks->size()) return nullptr;
    return &(*blocks)[static_cast<std::size_t>(index)];
}

bool CVelmira::CLuaHost::debugSkipTo(std::optional<std::int32_t> index,
                                     std::optional<std::int32_t> line,
                                     const std::optional<std::string>& label) {
    // Every lookup works on the caret's current file only.
    const CScriptBlocks* blocks = engine_.loader_.blocks(engine_.caret_.file);
    if (!blocks) return true;
    std::int32_t target = -1;
    if (index) {
        // An index must lie in 1..size. Index 0 and anything past size leave the target at -1.
        if (*index > 0 && static_cast<std::size_t>(*index) <= blocks->size()) target = *index;
    } else if (line) {
        for (std::size_t i = 0; i < blocks->size(); ++i)
            if ((*blocks)[i].line >= *line) {
                target = static_cast<std::int32_t>(i);
                break;
            }
    } else if (label) {
        const CLabelTable* labels = engine_.loader_.labels(engine_.caret_.file);
        if (labels) {
            const auto it = labels->find(*label);
            if (it != labels->end()) target = it->second;
        }
    }
    // An unmatched search leaves -1, and a result of 0 is refused as well, so a skip never targets
    // the first block.
    if (target <= 0) return true;
    engine_.setDebugSkipTarget(target);
    return false;
}

void CVelmira::CLuaHost::mousePoint(std::int32_t& x, std::int32_t& y) {
    const StagePoint point = engine_.input_.mousePosition();
    // Stage coordinates are truncated toward zero.
    x = static_cast<std::int32_t>(point.x);
    y = static_cast<std::int32_t>(point.y);
}

bool CVelmira::CLuaHost::openUrl(const std::string& url) {
    // Anything that is not an http or https address is refused before the opener is consulted.
    // With no opener installed, the call reports true.
    if (!isWebAddress(url)) return true;
    return !engine_.urlOpener_ || engine_.urlOpener_(url);
}

bool CVelmira::CLuaHost::writeClipboard(const std::string&) {
    // No clipboard service reaches the engine yet.
    return true;
}

}  // namespace velmira
