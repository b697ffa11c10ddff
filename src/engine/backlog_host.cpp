/*
 * Connects the engine to the backlog. The constructor gives the backlog its four named tween sets,
 * a voice replayer and a visible-area callback that is evaluated on each use. Binding puts the
 * backlog into the root as a single-page leaf. Opening and closing mirror each other: open sets
 * the backlog state, hides the message layers, fades out the hide-list layers and fades in the
 * current layer's icon, and close restores the state and reverses each of those steps.
 */
#include "engine/backlog_host.h"

#include "common/charset.h"
#include "display/layer_fades.h"
#include "display/velmira_layer.h"
#include "engine/sound_host.h"

namespace velmira {

CVelmira::CBacklogHost::CBacklogHost(CVelmira& engine)
    : engine_(engine), backlog_(std::make_shared<CBackLog>()) {
    CMessageLayers& layers = *engine_.messageLayers_;
    CBackLog::CTweens tweens;
    tweens.downIn = layers.backlogTweens("backlog_down_in");
    tweens.downOut = layers.backlogTweens("backlog_down_out");
    tweens.upIn = layers.backlogTweens("backlog_up_in");
    tweens.upOut = layers.backlogTweens("backlog_up_out");
    backlog_->setTweens(tweens);
    // A voice line's link plays the voice again, recording nothing.
    backlog_->setVoicePlayer(
        [this](const CScriptBlock& voice) { replayVoice(voice, *engine_.soundHost_); });
    // For example, a 1280x720 renderer with offsets (40, 0) gives the area (40, 0, 1200, 720).
    backlog_->setVisibleArea([this] {
        const CStage& stage = *engine_.stage_;
        const float width = static_cast<float>(stage.renderer()->width());
        const float height = static_cast<float>(stage.renderer()->height());
        return TRectF(stage.offsetX(), stage.offsetY(), width - 2 * stage.offsetX(),
                      height - 2 * stage.offsetY());
    });
}

void CVelmira::CBacklogHost::resetSettings() {
    CBacklogSettings fresh;
    // Only the icons survive a reset; every other setting returns to its default.
    fresh.icons = std::move(settings_.icons);
    settings_ = std::move(fresh);
}

void CVelmira::CBacklogHost::bindBacklog(const std::string& name) {
    CVelmiraLayer& root = *engine_.stage_->root();
    auto node = std::make_shared<CVelmiraLayer>(backlog_, root.encoding());
    // Layer tags edit the backlog itself: it cannot be copied as a back page.
    node->setSinglePage(true);
    root.setChild(name, node);
}

void CVelmira::CBacklogHost::unbindBacklog(const std::string& name) {
    engine_.stage_->root()->setChild(name, nullptr);
}

bool CVelmira::CBacklogHost::open() {
    CMessageLayers& layers = *engine_.messageLayers_;
    CMessageLayer* live = layers.find(settings_.layerName);
    // When this fails, the state and the layers are left untouched.
    if (!live || !backlog_->openPageMode(live->layer)) return false;
    engine_.setState(engine_state::kBacklog);
    // The other message layers go as in the hide mode; the backlog's own shows the page.
    layers.setHidden(true);
    live->layer->setVisible(true);
    CVelmiraLayer& root = *engine_.stage_->root();
    for (const std::string& path : engine_.hiddenLayers_)
        fadeOutLayer(root, path, engine_.tweens_);
    // An icon is faded only when the current message layer has an entry that is switched on and
    // names a layer.
    const auto icon = settings_.icons.find(layers.currentName());
    if (icon != settings_.icons.end() && icon->second.on && !icon->second.layer.empty())
        fadeInLayer(root, icon->second.layer, engine_.tweens_);
    return true;
}

void CVelmira::CBacklogHost::close() {
    // The state is restored first, before the layers are faded back.
    engine_.restoreState();
    CMessageLayers& layers = *engine_.messageLayers_;
    layers.setHidden(false);
    CVelmiraLayer& root = *engine_.stage_->root();
    for (const std::string& path : engine_.hiddenLayers_)
        fadeInLayer(root, path, engine_.tweens_);
    const auto icon = settings_.icons.find(layers.currentName());
    if (icon != settings_.icons.end() && icon->second.on && !icon->second.layer.empty())
        fadeOutLayer(root, icon->second.layer, engine_.tweens_);
    // Page mode ends last, after the layers have been restored.
    backlog_->closeBacklog();
}

bool CVelmira::CBacklogHost::runQuery(std::string_view system, const CScriptBlock& tag) {
    return runBacklogQuery(system, tag, *this, processCharset());
}

}  // namespace velmira
