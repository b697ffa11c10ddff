/*
 * Presents a CVelmira to the Lua engine API through a single engine reference, forwarding most
 * overrides inline to engine members. The longer calls are implemented in lua_engine_host.cpp. The
 * touch settings are accepted and ignored, touchPoints is always empty, and restoreFontCache
 * always returns true.
 */
#pragma once

#include "engine/velmira.h"
#include "lua/lua_engine.h"

namespace velmira {

// The engine as the Lua engine API sees it.
class CVelmira::CLuaHost : public ILuaEngine {
public:
    // The host holds a reference only, so the engine must outlive it.
    explicit CLuaHost(CVelmira& engine) : engine_(engine) {}

    void writeLog(int level, std::string_view line) override { engine_.log_.log(level, line); }
    bool wantsLog(int level) override { return engine_.log_.wants(level); }
    std::int32_t debugMode() override { return engine_.log_.mode(); }
    std::string gameFolder() override;
    std::string evaluateToString(const std::string& expression) override;
    // Runs the tag immediately with execTag's second argument false. CSaveHost::replayTag passes
    // true for the same call.
    void runTag(const CScriptBlock& tag) override { engine_.execTag(tag, false); }
    void enqueueTag(CScriptBlock tag) override { engine_.enqueueTag(std::move(tag)); }
    std::int32_t scriptStatus() override { return engine_.caret_.state; }
    void setScriptStatus(std::int32_t status) override;
    CLuaWaitReason waitReason() override;
    std::vector<CLuaScriptPosition> scriptStack() override;
    bool setScriptPosition(const std::optional<std::string>& file,
                           std::optional<std::int32_t> index) override;
    const CScriptBlock* scriptBlock(const std::string& file, std::int32_t index) override;
    bool debugSkipTo(std::optional<std::int32_t> index, std::optional<std::int32_t> line,
                     const std::optional<std::string>& label) override;
    // Lua and the message tags draw from the same engine random source, so draws from either
    // advance it.
    std::int32_t drawRandom() override { return engine_.random_.draw(); }
    bool restoreFontCache(const std::string&) override { return true; }
    // Dereferences stage_, so this must not be called before the stage exists.
    CSurfaceManager* surfaces() override { return engine_.stage_->surfaceManager().get(); }
    CVelmiraInput& input() override { return engine_.input_; }
    // The position arrives as int32 out-parameters.
    void mousePoint(std::int32_t& x, std::int32_t& y) override;
    std::vector<std::pair<std::int32_t, std::int32_t>> touchPoints() override { return {}; }
    void setUseMultiTouch(bool) override {}
    void setUseTouchHold(bool) override {}
    void setFlickSensitivity(std::int32_t) override {}
    bool openUrl(const std::string& url) override;
    bool writeClipboard(const std::string& text) override;

private:
    CVelmira& engine_;
};

}  // namespace velmira
