/*
 * Sets up a voice's format and PCM buffer, and turns the owner's volume and pan into the Q16 gains
 * the mixer reads. configure validates the format, allocates the bytes and one ready flag per
 * region, and resets all play state. The level setters clamp their input and recompute both gains,
 * which are stored together in one atomic 64-bit word.
 */
#include "sound/audio_voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "sound/sound_levels.h"

namespace velmira {

bool CAudioVoice::configure(std::int32_t sampleRate, std::int32_t bitsPerSample,
                            std::int32_t channels, std::uint32_t regionBytes,
                            std::int32_t regionCount, bool refilled) {
    if (sampleRate < kMinimumSampleRate || sampleRate > kMaximumSampleRate) return true;
    if ((bitsPerSample != 8 && bitsPerSample != 16) || (channels != 1 && channels != 2))
        return true;
    if (regionCount < 1 || regionCount > 2) return true;
    // Bytes per frame: 16-bit stereo gives 16 / 8 × 2 = 4, and 8-bit mono gives 1.
    const std::int32_t blockAlign = bitsPerSample / 8 * channels;
    // Widened to 64 bits so that regionBytes × regionCount cannot wrap before the size check.
    const std::uint64_t total = static_cast<std::uint64_t>(regionBytes) * regionCount;
    if (regionBytes == 0 || regionBytes % blockAlign != 0 || total > kMaximumBufferBytes)
        return true;
    // nothrow allocation, so an oversized or failed allocation leaves null pointers and configure
    // returns true instead of throwing.
    data_.reset(new (std::nothrow) std::uint8_t[total]);
    ready_.reset(new (std::nothrow) std::atomic<bool>[regionCount]);
    if (!data_ || !ready_) {
        data_.reset();
        ready_.reset();
        return true;
    }
    // Fills the buffer with silence: 0x80 is the midpoint of unsigned 8-bit samples, and 0 is the
    // midpoint of signed 16-bit samples.
    std::memset(data_.get(), bitsPerSample == 8 ? 0x80 : 0, total);
    sampleRate_ = sampleRate;
    bits_ = bitsPerSample;
    channels_ = channels;
    blockAlign_ = blockAlign;
    regionCount_ = regionCount;
    // Example: 8192 region bytes at blockAlign 4 give 2048 frames per region, and 4096 buffer
    // frames with two regions.
    regionFrames_ = regionBytes / blockAlign;
    bufferFrames_ = regionFrames_ * regionCount;
    refilled_ = refilled;
    resetRegions();
    playing_.store(false, std::memory_order_release);
    publishedPosition_.store(0, std::memory_order_relaxed);
    position_ = fraction_ = 0;
    holding_ = looping_ = false;
    loopStart_ = 0;
    return false;
}

void CAudioVoice::resetRegions() {
    for (std::int32_t r = 0; r < regionCount_; ++r)
        ready_[r].store(false, std::memory_order_release);
}

void CAudioVoice::setVolume(std::int32_t level) {
    // Volume only attenuates: anything above 0 becomes 0, and anything below -10000 becomes
    // -10000.
    volume_ = std::clamp(level, kMinimumLevel, 0);
    updateGains();
}

void CAudioVoice::setPan(std::int32_t level) {
    pan_ = std::clamp(level, kMinimumLevel, -kMinimumLevel);
    updateGains();
}

std::int32_t CAudioVoice::leftGain() const {
    return static_cast<std::int32_t>(gains_.load(std::memory_order_relaxed) >> 32);
}

std::int32_t CAudioVoice::rightGain() const {
    return static_cast<std::int32_t>(gains_.load(std::memory_order_relaxed) & 0xFFFFFFFFu);
}

void CAudioVoice::updateGains() {
    // The pan attenuates one side only: the left for a positive pan, the right for a negative.
    const std::uint64_t left = gainFromLevel(volume_ - std::max(pan_, 0));
    const std::uint64_t right = gainFromLevel(volume_ + std::min(pan_, 0));
    gains_.store((left << 32) | right, std::memory_order_relaxed);
}

}  // namespace velmira
