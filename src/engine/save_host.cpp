// The engine's side of save data: its members into a saved game and back.

#include "engine/save_host.h"

#include "lua/lua_host.h"

#include "engine/backlog_host.h"
#include "engine/sound_host.h"

namespace velmira {

using namespace engine_state;

// The engine's own backlog accessor and CSaveHost::backlog both reach the same backlog through
// backlogHost_.
CBackLog& CVelmira::backlog() {
    return backlogHost_->backlog();
}

CBackLog& CVelmira::CSaveHost::backlog() {
    return engine_.backlogHost_->backlog();
}

CBacklogSettings& CVelmira::CSaveHost::backlogSettings() {
    return engine_.backlogHost_->backlogSettings();
}

CSoundState& CVelmira::CSaveHost::soundState() {
    return engine_.soundHost_->soundState();
}

// Each field copied here has its counterpart in restoreEngine. A saved member added to one needs
// the other, or a load will silently keep the current value.
void CVelmira::CSaveHost::captureEngine(CEngineSaveState& s) {
    const CVelmira& e = engine_;
    s.automodeAllowed = e.automodeAllowed_;
    s.luaHandlers = e.lua_->handlers();
    s.automode = e.automode_;
    s.skipAllowed = e.skipAllowed_;
    s.commandSkip = e.commandSkip_;
    s.controlSkip = e.controlSkip_;
    s.macroFiles = e.macroFiles_;
    s.alreadyReadTracking = e.alreadyReadTracking_;
    s.caret = e.caret_;
    s.callStack = e.callStack_;
    s.rclickAllowed = e.rclickAllowed_;
    s.rclickFile = e.rclickFile_;
    s.rclickActive = e.rclickActive_;
    s.rclickDepth = e.rclickDepth_;
    s.debugMode = e.log_.mode();
    s.debugLevel = e.log_.level();
    s.automodeStopByClick = e.automodeStopByClick_;
    s.automodeStopByStop = e.automodeStopByStop_;
    s.syncSeChannels = e.syncSeChannels_;
    s.unreadSkipAllowed = e.unreadSkipAllowed_;
    s.avoidFile = e.avoidFile_;
    s.avoidWindowButtonMode = e.avoidWindowButtonMode_;
    s.hideAllowed = e.hideAllowed_;
    s.hiddenLayers = e.hiddenLayers_;
    // The cursor delay is stored as int32 and cast back to uint32 in restoreEngine.
    s.cursorHideDelay = static_cast<std::int32_t>(e.cursor_.delay());
    s.events = e.events_;
}

void CVelmira::CSaveHost::beginRestore() {
    CVelmira& e = engine_;
    // The hidden check must read the state before it becomes kLoading, or hidden message layers
    // would stay hidden after the load.
    if (e.caret_.state == kHidden) e.messageLayers_->setHidden(false);
    // Nothing may change the state while the game is rebuilt.
    e.caret_.state = kLoading;
    e.deferredHandlers_.clear();
    e.backlogHost_->backlog().closeBacklog();
    e.messageLayers_->clear();
    // The layer tree goes whole; the saved history builds it again.
    std::vector<std::string> names;
    for (const auto& [name, layer] : e.stage_->root()->editChildMap())
        names.push_back(name);
    for (const std::string& name : names)
        e.deleteLayer(name, false, nullptr);
    e.layerHistory_.clear();
    e.tweens_.clear();
    // Every sound stops; the saved looping ones start again.
    CSoundState& sound = e.soundHost_->soundState();
    // Each playing sound is stopped by id with a second argument of 0. The whole sound state is
    // then reset to its defaults, so no stale channel ids remain.
    if (sound.currentBgm) e.soundHost_->bgm().stop(sound.currentBgm, 0);
    if (sound.partnerBgm) e.soundHost_->bgm().stop(sound.partnerBgm, 0);
    for (const auto& [channel, id] : sound.channels)
        e.soundHost_->se().stop(id, 0);
    sound = CSoundState();
}

void CVelmira::CSaveHost::restoreEngine(const CEngineSaveState& s) {
    CVelmira& e = engine_;
    e.automodeAllowed_ = s.automodeAllowed;
    e.lua_->handlers() = s.luaHandlers;
    e.automode_ = s.automode;
    e.messageLayers_->setAutomodeIndicatorOn(s.automode);
    e.skipAllowed_ = s.skipAllowed;
    e.commandSkip_ = s.commandSkip;
    e.controlSkip_ = s.controlSkip;
    e.macroFiles_ = s.macroFiles;
    e.alreadyReadTracking_ = s.alreadyReadTracking;
    // The caret's saved state is overwritten with kLoading. The real state is set only later, by
    // endRestore.
    e.caret_ = s.caret;
    e.caret_.state = kLoading;
    e.callStack_ = s.callStack;
    e.rclickAllowed_ = s.rclickAllowed;
    e.rclickFile_ = s.rclickFile;
    e.rclickActive_ = s.rclickActive;
    e.rclickDepth_ = s.rclickDepth;
    e.log_.setMode(s.debugMode);
    e.log_.setLevel(s.debugLevel);
    e.automodeStopByClick_ = s.automodeStopByClick;
    e.automodeStopByStop_ = s.automodeStopByStop;
    e.syncSeChannels_ = s.syncSeChannels;
    e.unreadSkipAllowed_ = s.unreadSkipAllowed;
    e.avoidFile_ = s.avoidFile;
    e.avoidWindowButtonMode_ = s.avoidWindowButtonMode;
    e.hideAllowed_ = s.hideAllowed;
    e.hiddenLayers_ = s.hiddenLayers;
    e.cursor_.setDelay(static_cast<std::uint32_t>(s.cursorHideDelay));
    e.events_ = s.events;
    // Pending rclick, hide and backlog requests from exec are dropped, so none fires in the loaded
    // game.
    e.rclickRequest_ = e.hideRequest_ = e.backlogRequest_ = false;
    // The scenario files the position and the call stack name.
    for (CCaret& entry : e.callStack_)
        e.loader_.loadScenario(entry.file);
    e.loader_.loadScenario(e.caret_.file);
}

void CVelmira::CSaveHost::endRestore(std::int32_t state, bool commitDisplay) {
    CVelmira& e = engine_;
    // The stage commits only when asked.
    if (commitDisplay) e.stage_->commit();
    e.caret_.state = state;
    // Click-wait repeat is enabled only for kClickWait. In that state the glyph shows the page-end
    // kind when the next block ends a page.
    e.input_.setClickWaitRepeat(state == kClickWait);
    if (state == kClickWait) e.messageLayers_->showGlyph(e.nextBlockIsPageEnd());
}

}  // namespace velmira

namespace velmira {

void CVelmira::CSaveHost::callLuaSaveHook(bool load, const std::string& fileName) {
    // Calls the Load or Save Lua handler with a table holding only the file name.
    engine_.lua_->callHandler(load ? LuaHandler::Load : LuaHandler::Save, {{"file", fileName}});
}

}  // namespace velmira
