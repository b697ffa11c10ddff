#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace velmira {

class CAudioMixer;

// One sound buffer as the mixer plays it: PCM bytes in the owner's format (8-bit unsigned or
// 16-bit signed little-endian, one or two channels, any rate), divided into regions of equal
// size. Each region is either ready (filled, not yet played) or consumed.
//
// - A streamed voice (several regions, refilled) plays its regions round and round. The mixer
//   marks a region consumed as soon as it has played past its end, and plays a region only
//   when it is ready: when the frame thread has not refilled the next region in time, the
//   voice holds (silence) at that region's start until it is refilled, so a region's samples
//   are heard once per fill and stale audio is never heard again.
// - A whole voice (one region, not refilled) holds the whole sound; it stops at its end, or
//   when looping goes on at the loop start.
//
// Threads: the owner (the frame thread) fills consumed regions and marks them ready, and sets
// volume and pan, without any lock; the region flags are the hand-over. Starting, stopping and
// attaching go through the mixer, which excludes the render callback for them.
class CAudioVoice {
public:
    // Q16 gain of unity.
    static constexpr std::int32_t kUnityGain = 1 << 16;
    // Silence, in hundredths of a decibel.
    static constexpr std::int32_t kMinimumLevel = -10000;
    // The formats a voice takes: the frequency range and the largest buffer of the sound
    // buffers that voices stand in for.
    static constexpr std::int32_t kMinimumSampleRate = 100;
    static constexpr std::int32_t kMaximumSampleRate = 200000;
    static constexpr std::uint64_t kMaximumBufferBytes = 0x0FFFFFFF;

    CAudioVoice() = default;
    CAudioVoice(const CAudioVoice&) = delete;
    CAudioVoice& operator=(const CAudioVoice&) = delete;

    // Frame thread, while the voice is not attached to a mixer: sets the format and makes the
    // buffer of `regionCount` regions of `regionBytes` bytes each (whole frames), all
    // consumed. True on failure (bad format, empty or oversized buffer).
    bool configure(std::int32_t sampleRate, std::int32_t bitsPerSample, std::int32_t channels,
                   std::uint32_t regionBytes, std::int32_t regionCount, bool refilled);

    std::int32_t sampleRate() const { return sampleRate_; }
    std::int32_t bitsPerSample() const { return bits_; }
    std::int32_t channels() const { return channels_; }
    std::int32_t blockAlign() const { return blockAlign_; }
    std::int32_t regionCount() const { return regionCount_; }
    std::uint32_t regionBytes() const { return regionFrames_ * blockAlign_; }
    std::uint32_t bufferBytes() const { return bufferFrames_ * blockAlign_; }

    // Frame thread. The bytes of region `r`; write them only while the region is consumed (or
    // the voice is stopped).
    std::uint8_t* region(std::int32_t r) { return data_.get() + regionBytes() * r; }
    bool isConsumed(std::int32_t r) const { return !ready_[r].load(std::memory_order_acquire); }
    // Hands a filled region to the mixer.
    void markFilled(std::int32_t r) { ready_[r].store(true, std::memory_order_release); }
    // Every region consumed; only while the voice is stopped.
    void resetRegions();

    // False once stopped, by the owner or by a whole voice reaching its end.
    bool isPlaying() const { return playing_.load(std::memory_order_acquire); }
    // The frame the mixer plays next.
    std::uint32_t position() const { return publishedPosition_.load(std::memory_order_relaxed); }

    // Volume 0 … -10000 and pan -10000 … 10000 in hundredths of a decibel: the volume
    // attenuates both sides, a positive pan the left side by its amount, a negative pan the
    // right side. Takes effect from the next block the mixer renders.
    void setVolume(std::int32_t level);
    void setPan(std::int32_t level);
    std::int32_t volume() const { return volume_; }
    std::int32_t pan() const { return pan_; }
    // Q16 left and right gains, for the mixer.
    std::int32_t leftGain() const;
    std::int32_t rightGain() const;

private:
    friend class CAudioMixer;

    void updateGains();

    // Format and buffer, fixed while attached.
    std::unique_ptr<std::uint8_t[]> data_;
    std::unique_ptr<std::atomic<bool>[]> ready_;
    std::int32_t sampleRate_ = 0;
    std::int32_t bits_ = 0;
    std::int32_t channels_ = 0;
    std::int32_t blockAlign_ = 0;
    std::int32_t regionCount_ = 0;
    std::uint32_t regionFrames_ = 0;
    std::uint32_t bufferFrames_ = 0;
    bool refilled_ = false;

    // Owner's levels and the gains made of them (left in the high half, right in the low).
    std::int32_t volume_ = 0;
    std::int32_t pan_ = 0;
    std::atomic<std::uint64_t> gains_{(static_cast<std::uint64_t>(kUnityGain) << 32) |
                                      static_cast<std::uint64_t>(kUnityGain)};

    std::atomic<bool> playing_{false};
    std::atomic<std::uint32_t> publishedPosition_{0};

    // The mixer's own state; the owner's side changes it only through the mixer, with the
    // render callback excluded.
    bool looping_ = false;
    bool holding_ = false;
    std::uint32_t loopStart_ = 0;
    std::uint32_t position_ = 0;
    std::uint32_t fraction_ = 0;
    // Source frames per output frame, 32.32 fixed point.
    std::uint64_t step_ = 0;
};

}  // namespace velmira
