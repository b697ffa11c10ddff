// The engine's sounds: managers, output and the sound tags' host.
#include "engine/sound_host.h"

#include "fs/file_factory.h"
#include "sound/audio_system.h"
#include "sound/sound_loaders.h"
#include "sound/sound_player.h"
#include "text/message_tags.h"

namespace velmira {

// Without a given audio system, a null-output one is created and owned here, logging at level 1.
// Either way audio_ is never null after construction.
CVelmira::CSoundHost::CSoundHost(CVelmira& engine, CAudioSystem* audio)
    : engine_(engine), files_(std::make_shared<CVelmiraPackFileFactory>()) {
    if (!audio) {
        ownAudio_ = CAudioSystem::create(CAudioSystem::Output::Null, [this](std::string_view line) {
            engine_.log_.log(1, line);
        });
        audio = ownAudio_.get();
    }
    audio_ = audio;
    CSoundManager::Services services;
    services.tweens = &engine_.tweens_;
    services.createPlayer = [this]() -> std::shared_ptr<ISoundPlayer> {
        return audio_ ? audio_->createPlayer() : nullptr;
    };
    services.openSound = [this](const std::string& name) -> std::shared_ptr<ISound> {
        std::shared_ptr<CFile> file = files_->create();
        // A file that fails to open gives a null sound rather than an error.
        if (file->open(name)) return nullptr;
        return soundLoaders().load(std::move(file));
    };
    // A loop part the decoders cannot use is reported in the game's log.
    soundLoaders().setLog(&engine_.log_);
    bgm_ = std::make_unique<CSoundManager>(services);
    // services is copied into bgm_ before being moved into se_, so both managers share the same
    // tweens and callbacks.
    se_ = std::make_unique<CSoundManager>(std::move(services));
    // Both managers join one group that each of them knows about.
    group_ = {bgm_.get(), se_.get()};
    bgm_->setGroup(&group_);
    se_->setGroup(&group_);
}

CVelmira::CSoundHost::~CSoundHost() {
    // Clears the loaders' pointer to the engine's log, so they hold no pointer to it after this
    // host is destroyed.
    soundLoaders().setLog(nullptr);
    // The players leave the mixer before the output they play through goes.
    se_.reset();
    bgm_.reset();
}

void CVelmira::CSoundHost::recordVoice(const CScriptBlock& tag) {
    CMessageLayers& layers = *engine_.messageLayers_;
    CMessageLayer* layer = layers.current();
    if (!layer) {
        // With no current layer the first message layer becomes current, and
        // s.current_message_layer is updated to match.
        layer = &layers.setCurrent(kFirstMessageLayer);
        engine_.variables_.setString("s.current_message_layer", kFirstMessageLayer);
    }
    layer->pageHistory.push_back(tag);
}

void CVelmira::CSoundHost::update() {
    if (audio_) audio_->pump();
    bgm_->update();
    se_->update();
}

void CVelmira::CSoundHost::setMuted(bool muted) {
    bgm_->setMuted(muted);
    se_->setMuted(muted);
}

std::int32_t CVelmira::CSoundHost::channelStatus(const std::string& channel) {
    const std::int32_t id = channelSound(*this, channel);
    // A channel with no sound reports 0. Otherwise se_->find(id) is dereferenced for its player's
    // status.
    if (id == 0) return 0;
    return se_->find(id)->player().status();
}

}  // namespace velmira
