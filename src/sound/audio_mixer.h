#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/audio_voice.h"

namespace velmira {

class IAudioOutput;

// Mixes the playing voices into the output's interleaved 16-bit stereo frames: each voice's
// samples (8-bit unsigned or 16-bit signed, mono played on both sides) converted to the output
// rate by linear interpolation, scaled by its left and right gains, summed, and the sum
// saturated to 16 bits.
//
// Threads: `render` runs on the output's thread and only mixes: it never blocks, allocates or
// logs. The voice list and a voice's start and stop are changed on the frame thread with the
// render callback briefly excluded (the output's lock, SDL's device lock on a device); a
// voice's region flags, volume and pan are atomics and need no lock.
class CAudioMixer {
public:
    // Output frames mixed at a time.
    static constexpr std::int32_t kBlockFrames = 256;

    // `output` (may be null) provides the exclusion; it need not be open yet.
    explicit CAudioMixer(std::int32_t outputRate, std::shared_ptr<IAudioOutput> output = {});
    CAudioMixer(const CAudioMixer&) = delete;
    CAudioMixer& operator=(const CAudioMixer&) = delete;

    std::int32_t outputRate() const { return outputRate_; }

    // Frame thread. Adds a configured voice (stopped) to the mix; removes it again. A voice
    // must be detached before it is configured again or destroyed.
    void attach(CAudioVoice& voice);
    void detach(CAudioVoice& voice);
    // Frame thread. Plays the voice from its first frame; the regions to be heard first must
    // be ready. A streamed voice goes round its regions for ever; a whole voice, after its last
    // frame, goes on at `loopStartFrame` when `loop` is set and stops otherwise.
    void start(CAudioVoice& voice, bool loop, std::uint32_t loopStartFrame);
    void stop(CAudioVoice& voice);

    // The render callback: fills `frameCount` stereo frames.
    void render(std::int16_t* frames, std::int32_t frameCount);

private:
    class CVoiceMix;

    // Excludes the render callback for the life of the guard.
    class CExclusion {
    public:
        explicit CExclusion(IAudioOutput* output);
        ~CExclusion();
        CExclusion(const CExclusion&) = delete;
        CExclusion& operator=(const CExclusion&) = delete;

    private:
        IAudioOutput* output_;
    };

    void renderBlock(std::int16_t* frames, std::int32_t frameCount);

    std::int32_t outputRate_;
    std::shared_ptr<IAudioOutput> output_;
    std::vector<CAudioVoice*> voices_;
    std::array<std::int32_t, kBlockFrames * 2> sum_{};
};

}  // namespace velmira
