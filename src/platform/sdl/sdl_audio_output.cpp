#include "platform/sdl/sdl_audio_output.h"

#include <utility>

namespace velmira {

CSdlAudioOutput::~CSdlAudioOutput() {
    close();
}

bool CSdlAudioOutput::open(std::int32_t sampleRate, RenderCallback render, std::string& error) {
    close();
    if (sampleRate <= 0 || !render) {
        error = "no sample rate or no render callback";
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = "no audio driver: ";
        error += SDL_GetError();
        return true;
    }
    audioStarted_ = true;
    render_ = std::move(render);
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kCallbackFrames;
    want.callback = &CSdlAudioOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device really plays, so the mixer always
    // sees the format it asked for.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        error = "no audio device: ";
        error += SDL_GetError();
        close();
        return true;
    }
    sampleRate_ = sampleRate;
    // Devices open paused.
    SDL_PauseAudioDevice(device_, 0);
    return false;
}

void CSdlAudioOutput::close() {
    // Closing waits for a running callback to return.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted_ = false;
    render_ = nullptr;
    sampleRate_ = 0;
}

void CSdlAudioOutput::lock() {
    if (device_ != 0) SDL_LockAudioDevice(device_);
}

void CSdlAudioOutput::unlock() {
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

void CSdlAudioOutput::callback(void* self, Uint8* stream, int length) {
    // Stereo 16-bit: four bytes a frame.
    static_cast<CSdlAudioOutput*>(self)->render_(reinterpret_cast<std::int16_t*>(stream),
                                                 length / 4);
}

}  // namespace velmira
