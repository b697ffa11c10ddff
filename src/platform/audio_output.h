#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velmira {

// Where mixed sound goes: a device that asks for samples on a thread of its own, or a stand-in
// that consumes them on the frame clock. Samples are interleaved signed 16-bit stereo frames
// at the output's sample rate.
class IAudioOutput {
public:
    // Fills `frameCount` frames (2 × `frameCount` samples) at `frames`. Called by the output,
    // possibly on an audio thread: it must not block, allocate or log.
    using RenderCallback = std::function<void(std::int16_t* frames, std::int32_t frameCount)>;

    virtual ~IAudioOutput() = default;
    // Opens the output at `sampleRate` frames per second and starts asking `render` for
    // samples. True on failure, with the reason in `error`.
    virtual bool open(std::int32_t sampleRate, RenderCallback render, std::string& error) = 0;
    // Stops asking for samples; when it returns, the render callback is not running and will
    // not run again.
    virtual void close() = 0;
    // The rate `open` was given; 0 when closed.
    virtual std::int32_t sampleRate() const = 0;
    // Frame thread, once per frame. An output without a device renders here the frames its
    // clock has moved on by since the last call; a device output does nothing.
    virtual void pump() = 0;
    // Excludes the render callback: between `lock` and `unlock` it is not running and does not
    // start. For short changes to what the callback reads (a voice added or removed, a voice
    // started or stopped). Not reentrant.
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

}  // namespace velmira
