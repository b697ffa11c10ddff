#include "engine/velmira.h"

#include <algorithm>
#include <cstdio>

#include "common/charset.h"
#include "common/int32.h"
#include "display/velmira_layer.h"
#include "engine/backlog_host.h"
#include "engine/event_host.h"
#include "engine/layer_filters.h"
#include "engine/layer_pointer.h"
#include "engine/lua_engine_host.h"
#include "engine/message_host.h"
#include "engine/save_host.h"
#include "engine/sound_host.h"
#include "engine/tween_host.h"
#include "engine/video_host.h"
#include "lua/lua_host.h"
#include "platform/headless/headless_window.h"
#include "platform/input_events.h"
#include "script/attribute_expressions.h"
#include "script/scenario.h"
#include "value/dynamic_variables.h"
#include "value/system_variables.h"

namespace velmira {

namespace {

using namespace engine_state;

// The virtual-key code of F5 (reloads the scenarios in debug mode).
constexpr std::int32_t kVkF5 = 116;

// `a` is at or past `b` on the wrapping 32-bit millisecond clock.
bool reached(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b) >= 0;
}

}  // namespace

CVelmira::CVelmira(Services services)
    : messageBox_(services.messageBox),
      ownDevice_(services.inputDevice ? nullptr : std::make_unique<CInputDeviceState>()),
      ownCursorControl_(services.cursorControl ? nullptr : std::make_unique<CNullCursorControl>()),
      cursorControl_(services.cursorControl ? services.cursorControl : ownCursorControl_.get()),
      loader_(&log_),
      input_(services.inputDevice ? *services.inputDevice : *ownDevice_),
      keyConfig_(input_),
      cursor_(*cursorControl_),
      varHost_(*this),
      varTag_(variables_, log_, random_, &varHost_),
      urlOpener_(openWebAddress) {
    log_.setSink(std::move(services.logSink));
    log_.setContext([this](std::size_t& depth, std::string& file) {
        depth = callStack_.size();
        file = caret_.file;
    });
    loader_.setCharset(processCharset());
    // Scenario expressions write their string literals between single quotes.
    variables_.quoteBytes().insert('\'');
    variables_.setScenarioCharset(processCharset());
    macroFiles_ = {"macro.iet"};
    makeStage(services.window);
    tweenHost_ = std::make_unique<CTweenHost>(*this);
    makeMessageLayers();
    backlogHost_ = std::make_unique<CBacklogHost>(*this);
    soundHost_ = std::make_unique<CSoundHost>(*this, services.audio);
    videoHost_ = std::make_unique<CVideoHost>(*this, soundHost_->audio());
    saveHost_ = std::make_unique<CSaveHost>(*this);
    saveData_ = std::make_unique<CSaveData>(*saveHost_,
                                            CDynamicVariables::instance().getBool("ini.NoSave"));
    eventHost_ = std::make_unique<CEventHost>(*this);
    buildTagTable();
    luaHost_ = std::make_unique<CLuaHost>(*this);
    lua_ = std::make_unique<CLua>(*luaHost_);
    loader_.setLuaRunner(
        [this](const std::string& chunk, const std::string&, std::int32_t, std::string& error) {
            if (!lua_->runChunk(chunk)) return false;
            error = lua_->lastError();
            return true;
        });
    log_.setFilter([this](std::string_view line) { return lua_ && lua_->filterLog(line); });
}

void CVelmira::makeStage(IWindow* window) {
    const CDynamicVariables& ini = CDynamicVariables::instance();
    CStage::Settings settings;
    settings.stageWidth = ini.getInt("ini.Width", 800);
    settings.stageHeight = ini.getInt("ini.Height", 600);
    settings.sideCut = ini.getBool("ini.SideCut");
    settings.powerSaving = ini.getInt("ini.PowerSaving");
    settings.encoding = processCharset();
    settings.surfaceCacheSize = ini.getInt("ini.SurfaceCacheSize");
    settings.sidePicture = ini.getString("ini.SidePicture");
    if (!window) {
        ownWindow_ = std::make_unique<CHeadlessWindow>(
            settings.stageWidth > 0 ? settings.stageWidth : 800,
            settings.stageHeight > 0 ? settings.stageHeight : 600);
        window = ownWindow_.get();
    }
    layerPointer_ = std::make_shared<CLayerPointer>(input_);
    stage_ = std::make_unique<CStage>(*window, settings, layerPointer_,
                                      [this](float scale, float offsetX, float offsetY) {
                                          input_.setStageTransform(scale, offsetX, offsetY);
                                      });
}

void CVelmira::makeMessageLayers() {
    CMessageLayers::Services services;
    services.renderer = stage_->renderer();
    services.loaders = stage_->imageLoaders();
    services.tweens = &tweens_;
    services.drawn = &stage_->messageLayers();
    services.log = &log_;
    services.encoding = processCharset();
    services.random = [this](std::uint32_t bound) {
        return static_cast<std::uint32_t>(random_.draw()) % bound;
    };
    services.root = [this] { return stage_->root().get(); };
    messageLayers_ = std::make_unique<CMessageLayers>(std::move(services));
    messageHost_ = std::make_unique<CMessageHost>(*this);
}

bool CVelmira::draw() {
    return stage_->draw();
}

void CVelmira::onResized() {
    stage_->onWindowResized();
}

void CVelmira::onWindowExposed() {
    stage_->requestRedraw();
}

CVelmira::~CVelmira() {
    // (The debugger link, when it exists, is sent "EXIT" here.)
}

void CVelmira::log(int level, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    log_.vlogf(level, format, args);
    va_end(args);
}

// ---- Start ----

bool CVelmira::start(bool reset) {
    CDynamicVariables& settings = CDynamicVariables::instance();
    std::string boot = CScenarioLoader::bootScenarioName(settings.getString("ini.Boot"));

    // All modes off, without their events.
    automode_ = false;
    commandSkip_ = false;
    controlSkip_ = false;
    setAvoid(false);
    debugSkipTarget_ = 0;
    rclickRequest_ = hideRequest_ = backlogRequest_ = false;
    messageLayers_->clear();
    backlogHost_->resetSettings();
    keyConfig_.reset();
    macroFiles_ = {"macro.iet"};
    caret_ = CCaret(boot, 0);
    callStack_.clear();
    while (variables_.localScopeCount() > 0)
        variables_.popLocalScope();
    rclickFile_ = "rclick.iet";
    rclickActive_ = false;
    rclickDepth_ = 0;
    log_.setMode(settings.getInt("ini.DebugMode"));
    log_.setLevel(settings.getInt("ini.DebugLevel"));
    deferredHandlers_.clear();
    events_.clear();
    input_.setClickWaitRepeat(false);

    if (!reset) {
        variables_.setInt("s.bgmvol", 1000);
        variables_.setInt("s.sevol", 1000);
        variables_.setInt("s.videovol", 1000);
        variables_.setInt("s.automodewait", 1000);
        // The global and system files, before the built-in system variables are published,
        // so those always show the running engine's values.
        saveData_->load(CSaveData::kGlobalFile, false);
        saveData_->load(CSaveData::kSystemFile, false);
    }

    setBuiltInSystemVariables(variables_, settings.getString("GameDataPath"),
                              settings.getString("SaveDataPath"), input_.device().hasTouch(),
                              kernelVersion());
    alreadyReadPublished_ = 0;

    std::string name = boot;
    const bool failed = loader_.loadScenario(name);
    caret_.file = name;
    return failed;
}

// ---- Frame ----

void CVelmira::queueFrameCallback(std::function<void()> callback) {
    frameCallbacks_.push_back(std::move(callback));
}

void CVelmira::update(std::uint32_t now) {
    // 1. Time; the tweens advance first, so a transition or a sync wait that ends now lets the
    // script go on in this frame.
    now_ = now;
    tweens_.advanceTweens(now);
    // 2. Input, unless a modal dialog owns the keyboard.
    if (caret_.state != kDialog) input_.update(now);
    // 3. The display's layer update runs the layers' pointer events.
    stage_->update();
    clickTaken_ = false;
    rolloverTaken_ = false;
    // 4. Sounds stream and notice their ends; the full-window movie shows the picture due
    // and refills its sound.
    soundHost_->update();
    videoHost_->update(now);
    // 5-6. (The debugger link and the debug server are served here.)
    // 7. Per-frame callbacks.
    if (!frameCallbacks_.empty()) {
        std::vector<std::function<void()>> callbacks;
        callbacks.swap(frameCallbacks_);
        for (auto& callback : callbacks) {
            if (callback)
                callback();
            else
                log_.log(1, "An empty per-frame callback was queued.");
        }
    }
    // 8. The Lua frame handler.
    lua_->callHandler(LuaHandler::EnterFrame);
    // 9. The volume variables.
    soundHost_->applyVolumes();
    // 10. Cursor auto-hide.
    cursor_.update(now);

    // 11. Mode keys.
    if (automode_) {
        const std::int32_t off =
            automodeStopByClick_ ? action::kAutomodeOffByClick : action::kAutomodeOff;
        if (keyConfig_.isTriggered(off)) {
            setAutomode(false, false);
            return;
        }
    }
    if (commandSkip_ && keyConfig_.isTriggered(action::kCommandSkipOff)) {
        setCommandSkip(false, false);
        return;
    }
    const bool held = keyConfig_.isHeld(action::kControlSkip);
    if (held != controlSkip_) setControlSkip(held);

    // 12. Avoid.
    if (!avoidFile_.empty()) {
        if (!avoid_) {
            if (keyConfig_.isTriggered(action::kAvoidOn)) {
                setAvoid(true);
                return;
            }
        } else if (keyConfig_.isTriggered(action::kAvoidOff)) {
            setAvoid(false);
        }
        if (avoid_) return;
    }

    // 13. The state loop.
    bool waited = false;
    while (true) {
        if (waited && debugSkipTarget_ == 0) return;
        if (!runStateStep(waited)) return;
    }
}

// One pass of the state loop; false ends the frame.
bool CVelmira::runStateStep(bool& waited) {
    switch (caret_.state) {
        case kRunning: {
            if (!caret_.queue.empty()) {
                caret_.block = std::move(caret_.queue.front());
                caret_.queue.pop_front();
                const CScriptBlock tag = caret_.block;
                execTag(tag, false);
            } else {
                const CScriptBlocks* blocks = loader_.blocks(caret_.file);
                if (blocks && caret_.index >= 0 &&
                    static_cast<std::size_t>(caret_.index) < blocks->size()) {
                    const std::int32_t index = caret_.index;
                    const CScriptBlock tag = (*blocks)[static_cast<std::size_t>(index)];
                    if (alreadyReadTracking_) trackAlreadyRead(caret_.file, index, tag);
                    caret_.block = tag;
                    ++caret_.index;
                    execTag(tag, false);
                } else {
                    // The end of the file: back to the caller, or the end of the game.
                    if (returnFromCall()) {
                        setState(kExit);
                        return false;
                    }
                    return true;
                }
            }
            if (caret_.state == kExit) return false;
            if (caret_.state != kRunning) waited = true;
            return true;
        }
        case kClickWait:
        case kStopped:
        case kWaiting:
            return waitingStep();
        case kTransition: {
            const bool cut = keyConfig_.isTriggered(action::kDecide) || isSkipping();
            // Cut short, the transition jumps to its end, which commits.
            if (cut) tweens_.finishTween(caret_.waitTween);
            if (!cut && tweens_.isRunning(caret_.waitTween)) return false;
            caret_.waitTween = 0;
            restoreState();
            if (cut) variables_.setInt("s.clickskip", 1);
            return true;
        }
        case kHidden:
            // The press that ends the mode ends the frame too: it must not also advance the
            // wait beneath or open the menu.
            if (keyConfig_.isTriggered(action::kEndHide)) {
                restoreState();
                messageLayers_->setHidden(false);
            } else {
                messageLayers_->updateHidden();
            }
            return false;
        case kBacklog: {
            // The press that closes the backlog ends its frame, like the end of hide mode.
            if (keyConfig_.isTriggered(action::kCloseBacklog)) {
                backlogHost_->close();
                return false;
            }
            const bool older = keyConfig_.isTriggered(action::kBacklogUp);
            const bool newer = keyConfig_.isTriggered(action::kBacklogDown);
            if ((older || newer) && backlogHost_->step(older, newer)) backlogHost_->close();
            return false;
        }
        case kVideo:
            return videoHost_->stateStep();
        case kHttp:
            // No HTTP request runs yet.
            restoreState();
            return true;
        default:
            // States 9-13 do nothing; state 14 waits for the window to quit.
            return false;
    }
}

// States 1, 3 and 4; false ends the frame.
bool CVelmira::waitingStep() {
    // 1. Debug skip.
    if (debugSkipTarget_ != 0) {
        if (caret_.index >= debugSkipTarget_ || caret_.state == kStopped) {
            debugSkipTarget_ = 0;
            // (The game is saved to memory and restored from it here and the display
            // refreshed, once save data can do that without a file.)
            lua_->callHandler(LuaHandler::DebugSkipOut);
        } else if (caret_.state == kWaiting) {
            setState(kRunning);
            return true;
        }
    }
    // 2. The key records. 3. The screen direction.
    if (pushStep() || directionStep()) return false;
    // 4. Right-click menu, hide, backlog, automode, command skip, debug reload.
    if (modeStep()) return false;

    const bool clickWait = caret_.state == kClickWait;
    // 5. Click wait.
    if (clickWait && (keyConfig_.isTriggered(action::kDecide) || isSkipping())) {
        if (messageLayers_->isTextComplete()) {
            if (caret_.anyWaitFlag()) variables_.setInt("s.clickskip", 1);
            setState(kRunning);
            return true;
        }
        messageLayers_->showAllText();
        variables_.setInt("s.clickskip", 1);
    }
    // 6. Automode delay.
    if (clickWait && !caret_.anyWaitFlag() && messageLayers_->isTextComplete() &&
        caret_.waitUntil == 0 && automode_) {
        caret_.waitUntil = now_ + static_cast<std::uint32_t>(variables_.getInt("s.automodewait"));
        if (caret_.waitUntil == 0) caret_.waitUntil = 1;
    }
    // 7. A timed wait or the automode delay has passed. With automode on, the syncse
    // channels hold it while they play once (a looping channel does not).
    if (caret_.waitUntil != 0 && reached(now_, caret_.waitUntil)) {
        const bool held =
            automode_ && std::any_of(syncSeChannels_.begin(), syncSeChannels_.end(),
                                     [this](const std::string& channel) {
                                         return soundHost_->channelStatus(channel) == 1;
                                     });
        if (!held) {
            setState(kRunning);
            return true;
        }
    }
    // 8. Wait conditions. A video wait ends when the layer is gone or its movie over. A tween
    // waited for (sync, a transition that clicks do not cut) has ended or been finished.
    if (caret_.state == kWaiting || (clickWait && caret_.anyWaitFlag())) {
        const bool met = (caret_.waitText && messageLayers_->isTextComplete()) ||
                         (caret_.waitText2 && messageLayers_->isClearComplete()) ||
                         (caret_.waitSe && !soundHost_->se().isAlive(caret_.seChannel)) ||
                         (caret_.waitVideo && !videoLayerPlaying(caret_.videoName)) ||
                         (caret_.waitTween != 0 && !tweens_.isRunning(caret_.waitTween));
        if (met) {
            setState(kRunning);
            return true;
        }
    }
    return false;
}

// The mode part of a wait; true when a mode took the frame.
bool CVelmira::modeStep() {
    if (!rclickActive_) {
        if (rclickAllowed_ && (rclickRequest_ || keyConfig_.isTriggered(action::kRightClick))) {
            rclickRequest_ = false;
            const std::int32_t before = caret_.state;
            if (!callTo(rclickFile_, "", false)) {
                rclickActive_ = true;
                rclickDepth_ = 0;
                // The menu runs at once; its return brings the interrupted wait back.
                if (before != kRunning) setState(kRunning);
            }
            return true;
        }
    } else if (rclickRequest_ || keyConfig_.isTriggered(action::kLeaveRightClick)) {
        rclickRequest_ = false;
        while (rclickDepth_ > 0 && !returnFromCall()) {
        }
        if (!jumpTo("leave", rclickFile_) && caret_.state != kRunning) setState(kRunning);
        return true;
    }
    if (!rclickActive_ && hideAllowed_ && (hideRequest_ || keyConfig_.isTriggered(action::kHide))) {
        hideRequest_ = false;
        setState(kHidden);
        messageLayers_->setHidden(true, hiddenLayers_);
        return true;
    }
    if (!rclickActive_ && backlogHost_->backlogSettings().allowed &&
        (backlogRequest_ || keyConfig_.isTriggered(action::kBacklog))) {
        backlogRequest_ = false;
        // Without a page (or the backlog's message layer) nothing opens.
        if (backlogHost_->open()) return true;
    }
    if (keyConfig_.isTriggered(action::kAutomodeOn)) {
        setAutomode(true, false);
        return true;
    }
    if (keyConfig_.isTriggered(action::kCommandSkipOn)) setCommandSkip(true, false);
    if (log_.mode() != 0 && input_.isDownEdge(kVkF5)) reloadScenarios();
    return false;
}

bool CVelmira::pushStep() {
    // Runs in every frame of a wait, so nothing is copied unless a key fires. A record that
    // runs may change the maps (loading a scenario runs code), so the walk goes on from the
    // next key of the map as it is then, and runs a copy of the record.
    const auto walk = [this](const std::map<std::int32_t, CScriptBlock>& records,
                             bool (CVelmiraInput::*pressed)(std::int32_t)) {
        for (auto it = records.begin(); it != records.end();) {
            const std::int32_t key = it->first;
            if ((input_.*pressed)(key)) {
                const CScriptBlock record = it->second;
                if (!callHandler(record)) return true;
            }
            it = records.upper_bound(key);
        }
        return false;
    };
    return walk(events_.pushDecide, &CVelmiraInput::isDecide) ||
           walk(events_.pushRepeat, &CVelmiraInput::isPush);
}

bool CVelmira::directionStep() {
    if (reportedDirection_ == screenDirection_) return false;
    const std::int32_t previous = screenDirection_;
    screenDirection_ = reportedDirection_;
    variables_.setInt("s.status.screendirection", screenDirection_);
    variables_.setInt("s.status.screendirectionprevious", previous);
    return fireEvent(EngineEvent::DirectionChange);
}

bool CVelmira::fireEvent(EngineEvent event) {
    const CScriptBlock record = events_.record(event);
    if (record.name.empty()) return false;
    return !callHandler(record);
}

void CVelmira::reloadScenarios() {
    loader_.clear();
    for (CCaret& entry : callStack_)
        loader_.loadScenario(entry.file);
    loader_.loadScenario(caret_.file);
    // (The display shows a reload notification here.)
}

void CVelmira::trackAlreadyRead(const std::string& file, std::int32_t index,
                                const CScriptBlock& block) {
    if (block.name == "alreadyread") return;
    std::set<std::int32_t>& read = alreadyReadSets_[file];
    if (read.insert(index).second) {
        if (!unreadSkipAllowed_) setCommandSkip(false, false);
        if (alreadyReadPublished_ == 1) {
            alreadyReadPublished_ = 0;
            variables_.setInt("s.status.alreadyread", 0);
        }
    } else if (alreadyReadPublished_ == 0) {
        alreadyReadPublished_ = 1;
        variables_.setInt("s.status.alreadyread", 1);
    }
}

// ---- States ----

void CVelmira::autosaveAtWait() {
    if (isSkipping()) return;
    saveData_->save(false, false,
                    saveData_->autosaveMode() == 2 ? CSaveData::kAutosaveFile : std::string());
}

void CVelmira::onWindowDestroyed() {
    // A scenario that ended has saved its system data already; a game closed or cut short
    // (the close button, the headless run out of frames) is saved now.
    if (caret_.state == kExit && !closeRequested_) return;
    saveData_->save(true, true,
                    saveData_->autosaveMode() != 0 ? CSaveData::kAutosaveFile : std::string());
}

void CVelmira::setState(std::int32_t state) {
    if (caret_.state == kLoading) return;
    caret_.previousState = caret_.state;
    caret_.state = state;
    input_.setClickWaitRepeat(state == kClickWait);
    switch (state) {
        case kRunning:
            // Handlers stay set after a call; a failing one is cleared (CLua::callHandler).
            if (caret_.previousState == kClickWait) lua_->callHandler(LuaHandler::ClickWaitOut);
            caret_.waitUntil = 0;
            caret_.clearWaitFlags();
            messageLayers_->hideGlyph();
            break;
        case kClickWait:
            lua_->callHandler(LuaHandler::ClickWaitIn);
            messageLayers_->showGlyph(nextBlockIsPageEnd());
            autosaveAtWait();
            break;
        case kStopped:
            autosaveAtWait();
            break;
        case kHidden:
            fireEvent(EngineEvent::HideIn);
            break;
        case kBacklog:
            fireEvent(EngineEvent::BacklogIn);
            break;
        case kExit:
            saveData_->save(false, true, "");
            break;
        default:
            break;
    }
}

void CVelmira::restoreState() {
    const std::int32_t leaving = caret_.state;
    caret_.state = caret_.previousState;
    input_.setClickWaitRepeat(caret_.state == kClickWait);
    // The pointer events that came during the transition or the mode, newest first.
    while (!deferredHandlers_.empty()) {
        CScriptBlock record = std::move(deferredHandlers_.back());
        deferredHandlers_.pop_back();
        callHandler(record);
    }
    if (leaving == kHidden) fireEvent(EngineEvent::HideOut);
    if (leaving == kBacklog) fireEvent(EngineEvent::BacklogOut);
}

// ---- Tags ----

void CVelmira::execTag(const CScriptBlock& original, bool skipFilter) {
    if (original.name.empty()) return;
    CScriptBlock tag = original;
    std::vector<ExpandedAttribute> record;
    expandAttributes(tag, variables_, log_.tracing() ? &record : nullptr);

    if (log_.tracing() && !skipFilter && tag.name.front() != '\x0b' && log_.wants(3)) {
        const std::string attributes = maskedAttributeTraceText(record);
        if (tag.line > 0)
            log(3, "%s(%d): [%s%s]", caret_.file.c_str(), tag.line, tag.name.c_str(),
                attributes.c_str());
        else if (tag.line == 0)
            log(3, "[%s%s]", tag.name.c_str(), attributes.c_str());
        else
            log(3, "%s(%d): [%s%s]", tag.source.c_str(),
                static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(tag.line)),
                tag.name.c_str(), attributes.c_str());
    }
    // The Lua tag filter may take a scenario tag; replayed tags are not offered.
    if (!skipFilter && tag.line >= 0 && lua_->hasTagFilter() && lua_->filterTag(tag)) return;

    if (const CTagTable::Handler* handler = tags_.find(tag.name)) {
        (*handler)(tag, skipFilter);
        return;
    }
    // A macro: the newest macro file that has the label wins.
    const std::vector<std::string> macroFiles = macroFiles_;
    for (auto it = macroFiles.rbegin(); it != macroFiles.rend(); ++it) {
        if (callTo(*it, tag.name, false)) continue;
        if (CVelmiraVariables* scope = variables_.topLocalScope())
            for (const auto& [name, value] : tag.attributes)
                scope->setString(name, value);
        return;
    }
    logTag(1, tag, engineText("未知のタグ、または未定義のマクロです。"));
}

// ---- Positions ----

bool CVelmira::jumpTo(const std::string& label, const std::string& file) {
    std::string name = file.empty() ? caret_.file : file;
    if (loader_.loadScenario(name)) return true;
    std::int32_t index = 0;
    if (!label.empty()) {
        const CLabelTable* labels = loader_.labels(name);
        if (!labels) return true;
        const auto it = labels->find(label);
        if (it == labels->end()) return true;
        index = it->second;
    }
    caret_.file = name;
    caret_.index = index;
    messageLayers_->hideGlyph();
    return false;
}

bool CVelmira::callTo(const std::string& file, const std::string& label, bool keepOnFailure) {
    // The tags queued at the caller's position belong to it: they move with the pushed copy
    // and come back on return, so none runs twice or inside the callee.
    callStack_.push_back(caret_);
    caret_.queue.clear();
    const bool failed = jumpTo(label, file);
    if (failed) {
        caret_.queue = std::move(callStack_.back().queue);
        callStack_.back().queue.clear();
        if (!keepOnFailure) {
            callStack_.pop_back();
            return true;
        }
    }
    if (rclickActive_) ++rclickDepth_;
    variables_.pushLocalScope();
    return failed;
}

bool CVelmira::returnFromCall() {
    if (callStack_.empty()) return true;
    caret_ = std::move(callStack_.back());
    callStack_.pop_back();
    input_.setClickWaitRepeat(caret_.state == kClickWait);
    if (rclickActive_) {
        if (rclickDepth_ > 0)
            --rclickDepth_;
        else
            rclickActive_ = false;
    }
    variables_.popLocalScope();
    return false;
}

void CVelmira::runEventRecord(const CScriptBlock& record) {
    const std::int32_t state = caret_.state;
    if (state == kRunning || state == kClickWait || state == kStopped || state == kWaiting) {
        callHandler(record);
    } else {
        deferredHandlers_.push_back(record);
    }
}

void CVelmira::onLayerEvent(int kind, bool penetration, const CScriptBlock& record) {
    if (avoid_) return;
    if (!penetration && (kind == ILayer::EVENT_CLICK || kind == ILayer::EVENT_ROLLOVER)) {
        bool& taken = kind == ILayer::EVENT_CLICK ? clickTaken_ : rolloverTaken_;
        if (taken) return;
        taken = true;
    }
    runEventRecord(record);
}

bool CVelmira::callHandler(const CScriptBlock& record) {
    if (record.name.empty()) return true;
    // The Lua event filter may take the event: 1 nothing moves, 2 the event counts as run.
    if (lua_->hasEventFilter()) {
        const std::int32_t taken = lua_->filterEvent(record);
        if (taken == 1) return true;
        if (taken == 2) return false;
    }
    if (record.hasAttribute("file") || record.hasAttribute("label")) {
        const std::int32_t before = caret_.state;
        const std::string& call = record.attribute("call");
        const bool failed =
            (call.empty() || call == "0")
                ? jumpTo(record.attribute("label"), record.attribute("file"))
                : callTo(record.attribute("file"), record.attribute("label"), false);
        if (failed) return true;
        // A position moved while the engine stood still must run from there; a call's
        // return brings the interrupted wait back.
        if (before == kClickWait || before == kStopped || before == kWaiting) setState(kRunning);
    }
    if (record.hasAttribute("handler")) {
        CScriptBlock handler(record.attribute("handler"));
        handler.attributes = record.attributes;
        caret_.queue.push_back(std::move(handler));
    }
    return false;
}

// ---- Window ----

bool CVelmira::onWindowButton(int button) {
    const auto it = events_.windowButtons.find(button);
    const CScriptBlock record =
        it != events_.windowButtons.end() ? it->second : events_.windowButtonDefault;
    // Without a record the window does what it always does.
    if (record.name.empty()) return false;
    if (avoid_) {
        // 1: as if there were no record; 2: avoid ends and the record runs; otherwise the
        // button is taken and nothing happens.
        if (avoidWindowButtonMode_ == 1) return false;
        if (avoidWindowButtonMode_ != 2) return true;
        setAvoid(false);
    }
    // A running mode ends first, its layers back as they were.
    switch (caret_.state) {
        case kHidden:
            restoreState();
            messageLayers_->setHidden(false);
            break;
        case kBacklog:
            backlogHost_->close();
            break;
        case kVideo:
            videoHost_->stop();
            restoreState();
            break;
        case kDialog:
            // (No dialog exists yet: ending the state is all there is to do.)
            restoreState();
            break;
        default:
            break;
    }
    variables_.setInt("s.status.windowbutton", button);
    return !callHandler(record);
}

void CVelmira::onCloseButton() {
    if (onWindowButton(0)) return;
    closeRequested_ = true;
    setState(kExit);
}

// ---- Modes ----

bool CVelmira::isSkipping() const {
    return (skipAllowed_ && (commandSkip_ || controlSkip_)) || debugSkipTarget_ != 0;
}

void CVelmira::setAutomode(bool on, bool force) {
    if (on && !automodeAllowed_ && !force) return;
    if (on == automode_) return;
    automode_ = on;
    messageLayers_->setAutomodeIndicatorOn(on);
    variables_.setInt("s.status.automode", on ? 1 : 0);
    if (!on && !caret_.anyWaitFlag()) caret_.waitUntil = 0;
    fireEvent(on ? EngineEvent::AutomodeIn : EngineEvent::AutomodeOut);
}

void CVelmira::setCommandSkip(bool on, bool force) {
    if (on && !skipAllowed_ && !force) return;
    if (on == commandSkip_) return;
    commandSkip_ = on;
    variables_.setInt("s.status.commandskip", on ? 1 : 0);
    fireEvent(on ? EngineEvent::CommandSkipIn : EngineEvent::CommandSkipOut);
}

void CVelmira::setControlSkip(bool on) {
    if (on == controlSkip_) return;
    controlSkip_ = on;
    variables_.setInt("s.status.controlskip", on ? 1 : 0);
    fireEvent(on ? EngineEvent::ControlSkipIn : EngineEvent::ControlSkipOut);
}

void CVelmira::setAvoid(bool on) {
    if (on == avoid_) return;
    avoid_ = on;
    // The avoid image covers the whole screen while avoid is on, and every sound is muted.
    soundHost_->setMuted(on);
    CSurfaceManager& surfaces = *stage_->surfaceManager();
    if (avoidImage_) {
        stage_->setCover(nullptr);
        surfaces.unbind(avoidImage_);
        avoidImage_.reset();
    }
    if (on) {
        avoidImage_ = surfaces.bind(avoidFile_);
        if (avoidImage_)
            stage_->setCover(avoidImage_);
        else
            log(1, "%s: %s", avoidFile_.c_str(), engineText(layer_messages::kFileNotFound).c_str());
    }
    variables_.setInt("s.status.avoid", on ? 1 : 0);
}

}  // namespace velmira
