/*
 * Builds and runs the process's sound output. create tries the device output first and falls back
 * to the null output, logging why the device failed. The constructor makes the mixer at
 * kSampleRate over the output. open hands the output a callback that renders through that mixer,
 * and close stops the output, the destructor included. Players from createPlayer share the mixer,
 * and pump drives an output that renders on the frame thread.
 */
#include "sound/audio_system.h"

#include <utility>

#include "platform/audio_output.h"
#include "platform/headless/null_audio_output.h"
#include "platform/sdl/sdl_audio_output.h"
#include "sound/audio_mixer.h"
#include "sound/streaming_player.h"

namespace velmira {

std::unique_ptr<CAudioSystem> CAudioSystem::create(Output choice, const LogLine& log) {
    std::string error;
    if (choice == Output::Device) {
        auto device = std::make_unique<CAudioSystem>(std::make_shared<CSdlAudioOutput>());
        // open returns false on success, so a device that opens is returned at once; on failure
        // this device system is dropped and only the error text survives, for the log line.
        if (!device->open(error)) return device;
        if (log) log("sound: " + error + "; sounds are mixed without being heard");
    }
    auto silent = std::make_unique<CAudioSystem>(std::make_shared<CNullAudioOutput>());
    if (silent->open(error)) return nullptr;
    return silent;
}

// mixer_ is built from output_ after the move, which works only because output_ is declared before
// mixer_ and so is already set.
CAudioSystem::CAudioSystem(std::shared_ptr<IAudioOutput> output)
    : output_(std::move(output)), mixer_(std::make_shared<CAudioMixer>(kSampleRate, output_)) {}

CAudioSystem::~CAudioSystem() {
    close();
}

bool CAudioSystem::open(std::string& error) {
    if (!output_) {
        error = "no output";
        return true;
    }
    // The mixer outlives the output's callbacks: `close` (at the latest in the destructor) stops
    // them before the system lets go of the mixer.
    CAudioMixer* mixer = mixer_.get();
    return output_->open(
        kSampleRate,
        [mixer](std::int16_t* frames, std::int32_t count) { mixer->render(frames, count); }, error);
}

void CAudioSystem::close() {
    if (output_) output_->close();
}

std::shared_ptr<ISoundPlayer> CAudioSystem::createPlayer() {
    return std::make_shared<CSoundPlayer>(mixer_);
}

void CAudioSystem::pump() {
    if (output_) output_->pump();
}

}  // namespace velmira
