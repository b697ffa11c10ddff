#pragma once

#include <memory>
#include <vector>

#include "engine/velmira.h"
#include "sound/sound_manager.h"
#include "sound/sound_tags.h"

namespace velmira {

class CAudioSystem;
class CFileFactory;

// The engine's sounds: the two managers, the channel state, the audio output they play
// through, and the sound tags' view of the engine.
class CVelmira::CSoundHost : public ISoundTagHost {
public:
    // Without `audio` the engine plays into a null output of its own that consumes samples
    // on the engine's clock.
    CSoundHost(CVelmira& engine, CAudioSystem* audio);
    ~CSoundHost() override;

    ITagLog& tagLog() override { return engine_.log_; }
    CVariables& variables() override { return engine_.variables_; }
    CSoundManager& bgm() override { return *bgm_; }
    CSoundManager& se() override { return *se_; }
    CSoundState& soundState() override { return state_; }
    bool isSkipping() override { return engine_.isSkipping(); }
    bool isDebugSkipping() override { return engine_.debugSkipTarget_ != 0; }
    void recordVoice(const CScriptBlock& tag) override;

    // Frame step 4: the output takes the samples due, every player streams.
    void update();
    // Frame step 9: the volume variables.
    void applyVolumes() { applySoundVolumes(*this); }
    // Avoid mode.
    void setMuted(bool muted);
    // The output the sounds play through.
    CAudioSystem* audio() const { return audio_; }
    // The sound on an SE channel still playing once or looped; 0 when none.
    std::int32_t channelStatus(const std::string& channel);

private:
    CVelmira& engine_;
    std::unique_ptr<CAudioSystem> ownAudio_;
    CAudioSystem* audio_;
    std::shared_ptr<CFileFactory> files_;
    std::vector<CSoundManager*> group_;
    std::unique_ptr<CSoundManager> bgm_;
    std::unique_ptr<CSoundManager> se_;
    CSoundState state_;
};

}  // namespace velmira
