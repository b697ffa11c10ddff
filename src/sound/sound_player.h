#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace velmira {

class ISound;

// Plays one decoder's output through the mixer: the decoder's PCM is streamed into a buffer
// of two halves that the mixer plays round and round, and the frame thread refills the half
// the play position has left (`update`, once per frame). Volume and pan are in the
// engine's 0-1000 and -1000..1000 units.
class ISoundPlayer {
public:
    using FinishHandler = std::function<void()>;

    virtual ~ISoundPlayer() = default;
    // Takes the decoder and makes the buffer: two halves of `bufferMilliseconds` each (two
    // seconds each when below 1), or with -1 one buffer that holds the whole sound. True on
    // failure.
    virtual bool open(std::shared_ptr<ISound> sound, std::int32_t bufferMilliseconds) = 0;
    virtual void close() = 0;
    // Frame thread, once per frame while playing: refills, detects the end of a once-only
    // sound (stop, then the finish handler).
    virtual void update() = 0;
    // Starts from the first sample; already playing → success without change. True on
    // failure.
    virtual bool play(bool loop) = 0;
    virtual void stop() = 0;
    // 0 stopped, 1 playing once, 2 playing looped.
    virtual std::int32_t status() const = 0;
    // The clock tick at which playback started, 0 when stopped.
    virtual std::uint32_t playStartTick() const = 0;
    // True while the player is open and playing; a sound manager purges the sounds whose
    // players are no longer alive when it creates the next one.
    virtual bool isAlive() const = 0;
    virtual std::int32_t volume() const = 0;
    virtual std::int32_t pan() const = 0;
    virtual const FinishHandler& finishHandler() const = 0;
    virtual void setVolume(std::int32_t volume) = 0;
    virtual void setPan(std::int32_t pan) = 0;
    virtual void setFinishHandler(FinishHandler handler) = 0;
    virtual void clearFinishHandler() = 0;
};

}  // namespace velmira
