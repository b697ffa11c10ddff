#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velmira {

class CAudioMixer;
class IAudioOutput;
class ISoundPlayer;

// The sound output of the process: one output (the audio device, or the null output that
// consumes samples on the frame clock) with the mixer as its render callback, and the players
// made on that mixer. Frame thread only. Players may outlive the system (they keep the mixer;
// once the output is closed they are simply not heard) and may be destroyed at any time.
class CAudioSystem {
public:
    // The rate the mixer renders at.
    static constexpr std::int32_t kSampleRate = 44100;

    enum class Output {
        // The SDL audio device; without one the null output, with one log line.
        Device,
        // The null output always (headless runs).
        Null,
    };
    using LogLine = std::function<void(std::string_view line)>;

    // A running system on the chosen output; null only when not even the null output opens.
    static std::unique_ptr<CAudioSystem> create(Output choice, const LogLine& log);

    // Takes an output that is not yet open.
    explicit CAudioSystem(std::shared_ptr<IAudioOutput> output);
    ~CAudioSystem();
    CAudioSystem(const CAudioSystem&) = delete;
    CAudioSystem& operator=(const CAudioSystem&) = delete;

    // Opens the output with the mixer; true on failure, with the reason in `error`.
    bool open(std::string& error);
    void close();

    std::shared_ptr<ISoundPlayer> createPlayer();
    // Once per frame on the frame thread: the null output renders the frames due by now.
    void pump();

    const std::shared_ptr<IAudioOutput>& output() const { return output_; }
    const std::shared_ptr<CAudioMixer>& mixer() const { return mixer_; }

private:
    std::shared_ptr<IAudioOutput> output_;
    std::shared_ptr<CAudioMixer> mixer_;
};

}  // namespace velmira
