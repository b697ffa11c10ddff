#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/audio_output.h"

namespace velmira {

// The audio device through SDL: the default output device opened for signed 16-bit stereo at
// the asked rate (SDL converts when the device wants another format), with the render
// callback called on SDL's audio thread. `lock` is SDL's device lock, which SDL also holds
// around every callback.
class CSdlAudioOutput : public IAudioOutput {
public:
    // Frames per callback: about 23 ms at 44.1 kHz, the delay before a started sound is heard.
    static constexpr Uint16 kCallbackFrames = 1024;

    CSdlAudioOutput() = default;
    ~CSdlAudioOutput() override;
    CSdlAudioOutput(const CSdlAudioOutput&) = delete;
    CSdlAudioOutput& operator=(const CSdlAudioOutput&) = delete;

    bool open(std::int32_t sampleRate, RenderCallback render, std::string& error) override;
    void close() override;
    std::int32_t sampleRate() const override { return sampleRate_; }
    void pump() override {}
    void lock() override;
    void unlock() override;

private:
    static void callback(void* self, Uint8* stream, int length);

    RenderCallback render_;
    SDL_AudioDeviceID device_ = 0;
    std::int32_t sampleRate_ = 0;
    bool audioStarted_ = false;
};

}  // namespace velmira
