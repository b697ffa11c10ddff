#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio_output.h"

namespace velmira {

// The output without a device: it consumes samples on the frame clock. Each `pump` renders,
// and throws away, exactly the frames that the process clock (`clock()`) has moved on by
// since the output was opened, less those already rendered; so sounds advance and end in step
// with time as they do on a device, and on the headless runner's virtual clock at the same
// frames in every run. Everything happens on the frame thread.
class CNullAudioOutput : public IAudioOutput {
public:
    // Frames rendered per call of the render callback at most.
    static constexpr std::int32_t kChunkFrames = 1024;

    bool open(std::int32_t sampleRate, RenderCallback render, std::string& error) override;
    void close() override;
    std::int32_t sampleRate() const override { return sampleRate_; }
    void pump() override;
    void lock() override { mutex_.lock(); }
    void unlock() override { mutex_.unlock(); }

    // Frames rendered since `open`.
    std::uint64_t framesRendered() const { return rendered_; }
    // Receives every block of frames rendered, in order (a recording of what would have been
    // heard); none by default.
    using Capture = std::function<void(const std::int16_t* frames, std::int32_t frameCount)>;
    void setCapture(Capture capture) { capture_ = std::move(capture); }

private:
    RenderCallback render_;
    Capture capture_;
    std::vector<std::int16_t> scratch_;
    std::mutex mutex_;
    std::int32_t sampleRate_ = 0;
    std::uint32_t lastTick_ = 0;
    // Milliseconds since `open`, summed from tick differences so that the 32-bit tick may wrap.
    std::uint64_t elapsedMs_ = 0;
    std::uint64_t rendered_ = 0;
};

}  // namespace velmira
