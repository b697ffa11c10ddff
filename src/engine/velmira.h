#pragma once

#include <cstdarg>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "display/tween_registry.h"
#include "engine/caret.h"
#include "engine/engine_log.h"
#include "engine/event_records.h"
#include "engine/layer_history.h"
#include "engine/native_module.h"
#include "engine/tag_table.h"
#include "engine/var_random.h"
#include "engine/var_tag.h"
#include "input/cursor.h"
#include "input/key_config.h"
#include "input/velmira_input.h"
#include "render/stage.h"
#include "save/save_data.h"
#include "script/scenario_loader.h"
#include "text/message_layers.h"
#include "value/velmira_variables.h"

namespace velmira {

class CAudioSystem;
class IMessageBox;
class IWindow;
class CHeadlessWindow;
class CLayerPointer;
class CLua;

// The engine object: it owns the running game's subsystems, keeps the execution position and
// the call stack, and runs the scenario one frame at a time.
class CVelmira {
public:
    using CCaret = velmira::CCaret;
    // Receives every finished log line (no line feed) in the scenario charset.
    using LogSink = CEngineLog::Sink;
    // Opens a web address (UTF-8) in the user's browser; true on failure.
    using UrlOpener = std::function<bool(const std::string& url)>;
    // Carries out `exec command="fullscreen"` or `"minimize"` on the main window.
    using WindowCommandHandler = std::function<void(const std::string& command)>;

    // What the engine needs from the program around it. Null members get harmless stand-ins
    // (no messages shown, no input, no cursor).
    struct Services {
        LogSink logSink;
        IMessageBox* messageBox = nullptr;
        IInputDevice* inputDevice = nullptr;
        ICursorControl* cursorControl = nullptr;
        // The window the stage draws into; without one the engine draws into a headless
        // window of the game's size.
        IWindow* window = nullptr;
        // The audio output sounds play through; without one the engine plays into a null
        // output that consumes samples on the engine's clock (headless runs, no device).
        CAudioSystem* audio = nullptr;
    };

    explicit CVelmira(Services services);
    ~CVelmira();
    CVelmira(const CVelmira&) = delete;
    CVelmira& operator=(const CVelmira&) = delete;

    // ---- The runner's interface ----
    // Resets the scenario state and loads the boot file (ini.Boot). `reset` false is the first
    // start (it also sets the volume defaults and loads the save files). True on failure.
    bool start(bool reset);
    // One frame at engine time `now` (milliseconds).
    void update(std::uint32_t now);
    // The frame's draw (skipped by the runner for late frames); false when power saving
    // found nothing to draw, so nothing was presented.
    bool draw();
    // The window's client area changed size (or fullscreen was switched): the stage gets a
    // new frame and is fitted again.
    void onResized();
    // The window lost its content (exposed, restored): the next frame is drawn in full.
    void onWindowExposed();
    CStage& stage() { return *stage_; }
    int state() const { return caret_.state; }
    CVelmiraVariables& variables() { return variables_; }
    // Skipping is allowed and command or control skip is on, or a debug skip runs.
    bool isSkipping() const;
    // The window's button `button` (0 close, 1 maximise, 2 minimise) was pressed; true when
    // the scenario handled it.
    bool onWindowButton(int button);
    // The close button: the window-button path first; when nothing handles it, the game
    // ends (state 14).
    void onCloseButton();
    // The window is being destroyed (the quit path): unless the scenario has ended, the game
    // is saved, to "autosave.dat" when the autosave mode is on.
    void onWindowDestroyed();
    // Log lines up to `level` always go to the sink, whatever the debug settings say (-1:
    // follow the debug settings).
    void setLogLevelOverride(int level) { log_.setLevelOverride(level); }

    // ---- Execution ----
    void setState(std::int32_t state);
    void restoreState();
    void execTag(const CScriptBlock& tag, bool skipFilter);
    // True on failure; the position is unchanged then.
    bool jumpTo(const std::string& label, const std::string& file);
    bool callTo(const std::string& file, const std::string& label, bool keepOnFailure);
    // True when the call stack was empty.
    bool returnFromCall();
    // Runs an event record (attributes file, label, call, handler); true when nothing moved.
    bool callHandler(const CScriptBlock& record);
    void enqueueTag(CScriptBlock tag) { caret_.queue.push_back(std::move(tag)); }
    // Runs `callback` once at the start of the next frame.
    void queueFrameCallback(std::function<void()> callback);

    // ---- Log ----
    void log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void logTag(int level, const CScriptBlock& tag, std::string_view message) {
        log_.logTag(level, tag, message);
    }
    CEngineLog& engineLog() { return log_; }

    // ---- Modes ----
    void setAutomode(bool on, bool force);
    void setCommandSkip(bool on, bool force);
    void setControlSkip(bool on);
    void setAvoid(bool on);
    bool isAutomode() const { return automode_; }
    bool isCommandSkip() const { return commandSkip_; }
    bool isControlSkip() const { return controlSkip_; }
    bool isAvoid() const { return avoid_; }
    bool isRightClickActive() const { return rclickActive_; }
    // A debug skip runs to a position: layers are made without images, commits and
    // transitions are left out and waits end at once.
    bool isDebugSkip() const;
    // Starts a debug skip that ends when the position reaches block `index` of the current
    // file (0 ends it).
    void setDebugSkipTarget(std::int32_t index) { debugSkipTarget_ = index; }

    // ---- Inspection (the window, the tests) ----
    const CCaret& caret() const { return caret_; }
    const std::deque<CCaret>& callStack() const { return callStack_; }
    const std::vector<std::string>& macroFiles() const { return macroFiles_; }
    const CTagTable& tagTable() const { return tags_; }
    // The message layers, the current one and the font and ruby state of the text tags.
    CMessageLayers& messageLayers() { return *messageLayers_; }
    CVelmiraInput& input() { return input_; }
    CVelmiraKeyConfig& keyConfig() { return keyConfig_; }
    CCursorAutoHide& cursor() { return cursor_; }
    CScenarioLoader& scenarios() { return loader_; }
    // The save files and the autosave mode.
    CSaveData& saveData() { return *saveData_; }
    // The finished message pages.
    CBackLog& backlog();
    // For every layer path, the tags that built the layer (saved games replay it).
    CLayerHistory& layerHistory() { return layerHistory_; }
    // The running tweens, advanced at the start of every frame.
    CTweenRegistry& tweens() { return tweens_; }
    // The Lua interpreter with the handler names and the filters.
    CLua& lua() { return *lua_; }
    // Runs an event record as layer events do: at once in the states 0, 1, 3 and 4; during a
    // transition or a mode (states 2, 5-14) after the state ends.
    void runEventRecord(const CScriptBlock& record);
    // A pointer event of a layer configured by `lyevent`: nothing while avoid is on; without
    // penetration only the first click and the first rollover of a frame run (the topmost
    // layer's); the record runs as runEventRecord says.
    void onLayerEvent(int kind, bool penetration, const CScriptBlock& record);
    // The handler records of the engine events (`seton…`).
    const CEventRecords& eventRecords() const { return events_; }
    // The screen's direction as the platform reports it; a change is published and runs
    // the `dirchg` record in the next frame of a wait.
    void setScreenDirection(std::int32_t direction) { reportedDirection_ = direction; }
    // The window title set by `caption` (scenario charset).
    const std::string& caption() const { return caption_; }
    std::uint32_t now() const { return now_; }
    void setUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }
    void setWindowCommandHandler(WindowCommandHandler handler) {
        windowCommand_ = std::move(handler);
    }

private:
    // The engine queries of the `var` tag (var_engine_queries.cpp).
    class CEngineVarTagHost : public CSystemVarTagHost {
    public:
        explicit CEngineVarTagHost(CVelmira& engine) : engine_(engine) {}
        bool runEngineQuery(std::string_view system, const CScriptBlock& tag) override;

    private:
        CVelmira& engine_;
    };
    class CTweenHost;
    class CMessageHost;
    class CBacklogHost;
    class CSoundHost;
    class CVideoHost;
    class CSaveHost;
    class CEventHost;
    class CLuaHost;

    void buildTagTable();
    void makeStage(IWindow* window);
    void makeMessageLayers();
    // The sound tags' handlers in the tag table.
    void addSoundTags(std::map<std::string, CTagTable::SharedHandler>& handlers);
    CTagTable::SharedHandler standInHandler();

    // Frame parts.
    bool runStateStep(bool& waited);
    bool waitingStep();
    bool modeStep();
    // The key records of `setonpush`; true when one moved the position.
    bool pushStep();
    // A changed screen direction; true when its record moved the position.
    bool directionStep();
    // Runs the record of an engine event (none: nothing); true when it moved the position.
    bool fireEvent(EngineEvent event);
    // The block that runs next (queued first, else the file's) is an `rp`.
    bool nextBlockIsPageEnd();
    void trackAlreadyRead(const std::string& file, std::int32_t index, const CScriptBlock& block);
    void reloadScenarios();
    // The automatic save of a click wait or a stop: not while skipping; the game goes to
    // "autosave.dat" in autosave mode 2, otherwise only the global and system files.
    void autosaveAtWait();

    // Tag handlers.
    void tagGoto(const CScriptBlock& tag);
    void tagTag(const CScriptBlock& tag, bool skipFilter);
    void tagStop(const CScriptBlock& tag);
    void tagJump(const CScriptBlock& tag);
    void tagCall(const CScriptBlock& tag);
    void tagReturn(const CScriptBlock& tag);
    void tagExit(const CScriptBlock& tag);
    void tagCallNative(const CScriptBlock& tag);
    void tagDebug(const CScriptBlock& tag);
    void tagDebugPrint(const CScriptBlock& tag);
    void tagDebugReload(const CScriptBlock& tag);
    void tagCaption(const CScriptBlock& tag);
    void tagOpenBrowser(const CScriptBlock& tag);
    void tagRclick(const CScriptBlock& tag);
    void tagAvoid(const CScriptBlock& tag);
    void tagReset(const CScriptBlock& tag);
    void tagClickWait(const CScriptBlock& tag);
    void tagWait(const CScriptBlock& tag);
    void tagAutomode(const CScriptBlock& tag);
    void tagSkip(const CScriptBlock& tag);
    void tagAlreadyRead(const CScriptBlock& tag);
    void tagHide(const CScriptBlock& tag);
    void tagExec(const CScriptBlock& tag);
    void tagCondition(const CScriptBlock& tag);
    void tagMacroAdd(const CScriptBlock& tag);
    void tagMacroDel(const CScriptBlock& tag);
    void tagFile(const CScriptBlock& tag);
    void tagKeyconfig(const CScriptBlock& tag);
    void tagMouse(const CScriptBlock& tag);
    void tagCallLua(const CScriptBlock& tag);
    // Layer tags (layer_tags.cpp).
    void deleteLayer(const std::string& path, bool keepHistory, std::vector<std::string>* listed);
    void tagLyc(const CScriptBlock& tag, bool skipFilter);
    void tagLydel(const CScriptBlock& tag, bool skipFilter);
    void tagLyrename(const CScriptBlock& tag, bool skipFilter);
    void tagLyprop(const CScriptBlock& tag, bool skipFilter);
    void tagLyshader(const CScriptBlock& tag);
    void tagLydrag(const CScriptBlock& tag);
    void tagLyedit(const CScriptBlock& tag, bool skipFilter);
    void tagLysave(const CScriptBlock& tag);
    void tagFlip(const CScriptBlock& tag);
    void tagTrans(const CScriptBlock& tag);
    // Animation layers (animation_tags.cpp).
    void tagAnime(const CScriptBlock& tag, bool skipFilter);
    void tagVideo(const CScriptBlock& tag, bool skipFilter);
    // Whether the layer at `path` exists and its attached video still plays.
    bool videoLayerPlaying(const std::string& path) const;
    // Screenshots (screen_capture_tags.cpp).
    void tagTakess(const CScriptBlock& tag);
    void tagSavess(const CScriptBlock& tag);

    // Services.
    IMessageBox* messageBox_;
    std::unique_ptr<IInputDevice> ownDevice_;
    std::unique_ptr<ICursorControl> ownCursorControl_;
    ICursorControl* cursorControl_;

    CEngineLog log_;
    CVelmiraVariables variables_;
    CScenarioLoader loader_;
    CVelmiraInput input_;
    CVelmiraKeyConfig keyConfig_;
    CCursorAutoHide cursor_;
    CRandomGenerator random_;
    CEngineVarTagHost varHost_;
    CVarTag varTag_;
    CNativeModules nativeModules_;
    std::unique_ptr<CHeadlessWindow> ownWindow_;
    std::shared_ptr<CLayerPointer> layerPointer_;
    std::unique_ptr<CStage> stage_;
    // After the stage: tweens that act on layers and the stage go first.
    CTweenRegistry tweens_;
    std::unique_ptr<CTweenHost> tweenHost_;
    // After the stage and the tweens: the layers are drawn by the one and animated by the
    // other.
    std::unique_ptr<CMessageLayers> messageLayers_;
    std::unique_ptr<CMessageHost> messageHost_;
    // The backlog, its switches and its tags' view of the engine.
    std::unique_ptr<CBacklogHost> backlogHost_;
    // The sounds: after the tweens (fades) and the message layers (voices are recorded in
    // their pages).
    std::unique_ptr<CSoundHost> soundHost_;
    // The full-window movie: its sound plays through the sounds' output.
    std::unique_ptr<CVideoHost> videoHost_;
    // Save data: after everything it saves and restores.
    std::unique_ptr<CSaveHost> saveHost_;
    std::unique_ptr<CSaveData> saveData_;
    std::unique_ptr<CEventHost> eventHost_;
    CEventRecords events_;
    CTagTable tags_;
    std::set<std::string> standInLogged_;
    CLayerHistory layerHistory_;
    UrlOpener urlOpener_;
    WindowCommandHandler windowCommand_;

    // Position.
    CCaret caret_;
    std::deque<CCaret> callStack_;
    std::vector<std::string> macroFiles_;
    std::vector<std::function<void()>> frameCallbacks_;
    std::deque<CScriptBlock> deferredHandlers_;
    std::unordered_map<std::string, std::set<std::int32_t>> alreadyReadSets_;

    // Modes.
    bool automode_ = false;
    bool automodeAllowed_ = true;
    bool automodeStopByClick_ = false;
    bool automodeStopByStop_ = false;
    std::vector<std::string> syncSeChannels_;
    bool skipAllowed_ = true;
    bool commandSkip_ = false;
    bool controlSkip_ = false;
    bool unreadSkipAllowed_ = false;
    bool avoid_ = false;
    std::string avoidFile_;
    std::shared_ptr<ISurface> avoidImage_;  // shown while avoid is on
    std::int32_t avoidWindowButtonMode_ = 0;
    std::string rclickFile_ = "rclick.iet";
    bool rclickAllowed_ = true;
    bool rclickActive_ = false;
    std::int32_t rclickDepth_ = 0;
    bool rclickRequest_ = false;
    bool hideRequest_ = false;
    bool backlogRequest_ = false;
    bool hideAllowed_ = true;
    std::vector<std::string> hiddenLayers_;
    bool alreadyReadTracking_ = false;
    std::int32_t alreadyReadPublished_ = 0;
    std::int32_t debugSkipTarget_ = 0;
    // The close button asked the game to end (the quit path saves the game then).
    bool closeRequested_ = false;

    std::uint32_t now_ = 0;
    std::string caption_;
    bool clickTaken_ = false;
    bool rolloverTaken_ = false;
    // The screen direction as last published, and as the platform reports it now.
    std::int32_t screenDirection_ = 0;
    std::int32_t reportedDirection_ = 0;

    // Last, so they go first: scripts may reach every other member through the host.
    std::unique_ptr<CLuaHost> luaHost_;
    std::unique_ptr<CLua> lua_;
};

}  // namespace velmira
