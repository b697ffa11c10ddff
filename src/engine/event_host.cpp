// The engine's side of the event tags.
#include "engine/event_host.h"

#include "display/velmira_layer.h"
#include "engine/sound_host.h"
#include "sound/sound_manager.h"
#include "sound/sound_player.h"

namespace velmira {

void CVelmira::CEventHost::attachSoundFinish(const std::string& channel,
                                             const CScriptBlock* record) {
    CSoundHost& sounds = *engine_.soundHost_;
    const std::int32_t id = channelSound(sounds, channel);
    if (id == 0) return;
    // channelSound returned non-zero, and the player is then found without a null check, so this
    // relies on a non-zero id naming a live sound.
    ISoundPlayer& player = sounds.se().find(id)->player();
    if (!record) {
        player.clearFinishHandler();
        return;
    }
    // The player finishes in the frame's sound step, on the thread that runs frames.
    CVelmira& engine = engine_;
    // The handler holds its own copy of the record, so it outlives the caller's record, such as
    // setonTag's local. The engine is captured by reference, so the engine must outlive the
    // player's handler.
    player.setFinishHandler([&engine, copy = *record] { engine.callHandler(copy); });
}

std::shared_ptr<ILayer> CVelmira::CEventHost::layerAt(const std::string& path) {
    return engine_.stage_->root()->child(path);
}

bool CVelmira::CEventHost::isImageLayer(const ILayer& layer) {
    const auto* node = dynamic_cast<const CLayerSet*>(&layer);
    // Any layer that is not a CLayerSet counts as an image, as does a set in leaf mode.
    return !node || node->mode() == CLayerSet::kModeLeaf;
}

CLayerHandler CVelmira::CEventHost::layerEventHandler(int kind, bool penetration,
                                                      CScriptBlock record) {
    CVelmira& engine = engine_;
    // The record is moved into the handler, and each event runs onLayerEvent with that stored
    // copy.
    return [&engine, kind, penetration, record = std::move(record)] {
        engine.onLayerEvent(kind, penetration, record);
    };
}

}  // namespace velmira
