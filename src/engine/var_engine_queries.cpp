// The `var` commands that ask the running engine about itself.

#include "display/layer_info_query.h"
#include "engine/backlog_host.h"
#include "engine/message_host.h"
#include "engine/sound_host.h"
#include "engine/velmira.h"
#include "platform/window.h"
#include "render/stage.h"
#include "text/message_queries.h"

namespace velmira {

// Answers the engine-level `var` system queries and stores each result in the variable named by
// `name`. It returns false when `system` matches none of them and the message and backlog queries
// also decline it.
bool CVelmira::CEngineVarTagHost::runEngineQuery(std::string_view system, const CScriptBlock& tag) {
    const std::string& name = tag.attribute("name");
    if (system == "screen_width" || system == "screen_height") {
        const CStage& stage = *engine_.stage_;
        engine_.variables_.setInt(
            name, system == "screen_width" ? stage.stageWidth() : stage.stageHeight());
        return true;
    }
    if (system == "fullscreen" || system == "minimize") {
        const IWindow& window = engine_.stage_->window();
        const bool on = system == "fullscreen" ? window.isFullscreen() : window.isMinimized();
        // The flags are stored as the integers 1 or 0.
        engine_.variables_.setInt(name, on ? 1 : 0);
        return true;
    }
    if (system == "get_layer_info") {
        // Layer info is read starting from the stage's root layer.
        layerInfoQuery(tag, name, *engine_.stage_->root(), engine_.variables_);
        return true;
    }
    if (system == "get_sound_info") {
        soundInfoQuery(tag, name, *engine_.soundHost_);
        return true;
    }
    // The backlog host is asked only when the message queries return false.
    return runMessageQuery(system, tag, *engine_.messageHost_) ||
           engine_.backlogHost_->runQuery(system, tag);
}

}  // namespace velmira
