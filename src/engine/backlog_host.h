#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/velmira.h"
#include "text/backlog.h"
#include "text/backlog_tags.h"

namespace velmira {

// The engine as the backlog tags see it, and the engine's backlog: its switches, and the
// opening, stepping and closing of page mode in the backlog state.
class CVelmira::CBacklogHost : public IBacklogTagHost {
public:
    explicit CBacklogHost(CVelmira& engine);

    ITagLog& tagLog() override { return engine_.log_; }
    CVariables& variables() override { return engine_.variables_; }
    CMessageLayers& messageLayers() override { return *engine_.messageLayers_; }
    CBackLog& backlog() override { return *backlog_; }
    CBacklogSettings& backlogSettings() override { return settings_; }
    std::vector<std::string>& hideList() override { return engine_.hiddenLayers_; }
    void bindBacklog(const std::string& name) override;
    void unbindBacklog(const std::string& name) override;

    // The switches as a new engine has them (a reset).
    void resetSettings();
    // The backlog action: page mode opens on the newest page in the backlog's message layer
    // and the engine enters the backlog state. False when there is no such layer or no page.
    bool open();
    // Actions 7 and 8 in the backlog state; true when the backlog is to close.
    bool step(bool older, bool newer) { return backlog_->stepPage(older, newer); }
    // Leaves the backlog state and ends page mode.
    void close();
    bool runQuery(std::string_view system, const CScriptBlock& tag);

private:
    CVelmira& engine_;
    std::shared_ptr<CBackLog> backlog_;
    CBacklogSettings settings_;
};

}  // namespace velmira
