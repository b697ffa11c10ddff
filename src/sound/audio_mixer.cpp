/*
 * Implements the mixer declared in the header. renderBlock zeroes a 32-bit accumulator, lets
 * CVoiceMix add each playing voice into it through a template chosen by sample width and channel
 * count, and then saturates the result to 16 bits. A voice's buffer is split into regions of
 * regionFrames_ frames, each with a ready flag. Mixing reads only ready regions, clears the flag
 * of a region it leaves when refilled_ is set, and holds the voice when the next region is not
 * ready. The play position is a whole frame plus a 32-bit fraction, advanced by step_. attach,
 * detach, start and stop make their changes under CExclusion.
 */
#include "sound/audio_mixer.h"

#include <algorithm>

#include "platform/audio_output.h"

namespace velmira {

namespace {

template <int Bits>
inline std::int32_t sampleAt(const std::uint8_t* p) {
    if constexpr (Bits == 8) {
        // Unsigned 8-bit is centred on 128 and widened: 255 becomes 32512 and 0 becomes -32768.
        return (static_cast<std::int32_t>(p[0]) - 128) * 256;
    } else {
        // Little-endian 16-bit, sign-extended through int16_t.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
    }
}

// Frame `index` as a left and a right sample in the 16-bit range; mono on both sides.
template <int Bits, int Channels>
inline void frameAt(const std::uint8_t* data, std::uint32_t index, std::int32_t& left,
                    std::int32_t& right) {
    // The stride is the bytes per frame: 4 for 16-bit stereo and 1 for 8-bit mono.
    const std::uint8_t* p = data + static_cast<std::size_t>(index) * (Bits / 8 * Channels);
    left = sampleAt<Bits>(p);
    right = Channels == 2 ? sampleAt<Bits>(p + Bits / 8) : left;
}

// `sample` × Q16 `gain`, rounded.
inline std::int32_t scaled(std::int32_t sample, std::int32_t gain) {
    // A gain of 0x10000 is unity, and adding 0x8000 rounds. For example, 1000 at gain 0x8000 gives
    // 500.
    return (sample * gain + 0x8000) >> 16;
}

// step_ is Q32.32 source frames per output frame, so this value means equal rates.
constexpr std::uint64_t kUnitStep = std::uint64_t{1} << 32;

}  // namespace

// The per-voice work of the render callback, with access to the voice's mixer state.
class CAudioMixer::CVoiceMix {
public:
    template <int Bits, int Channels>
    static void mix(CAudioVoice& v, std::int32_t* sum, std::int32_t frameCount);

private:
    static std::uint32_t regionEnd(const CAudioVoice& v, std::uint32_t position) {
        // The first frame past the region holding position: with 4096-frame regions, position 5000
        // gives 8192.
        return (position / v.regionFrames_ + 1) * v.regionFrames_;
    }
    static bool ready(const CAudioVoice& v, std::uint32_t position) {
        // Acquire load, so region data written before a release store of this flag is visible
        // here.
        return v.ready_[position / v.regionFrames_].load(std::memory_order_acquire);
    }
    // The frame heard after the last frame of the region that ends at `end`, or -1 when there is
    // none yet (the end of a voice that does not loop, or a region not refilled).
    static std::int64_t following(const CAudioVoice& v, std::uint32_t end) {
        std::uint32_t next = end;
        // At the end of the buffer, the next frame is the loop start, or there is none when the
        // voice does not loop.
        if (next == v.bufferFrames_) {
            if (!v.looping_) return -1;
            next = v.loopStart_;
        }
        return ready(v, next) ? std::int64_t{next} : -1;
    }
    // The play position has reached `end`, the end of its region, with `carry` more frames to
    // skip: leaves the region (a streamed voice's region is then consumed), wraps or stops at the
    // end of the buffer, and enters the next region unless it is not ready, where the voice
    // holds. False when the voice stopped or holds.
    static bool cross(CAudioVoice& v, std::uint32_t& position, std::uint32_t& end,
                      std::uint64_t carry);
};

bool CAudioMixer::CVoiceMix::cross(CAudioVoice& v, std::uint32_t& position, std::uint32_t& end,
                                   std::uint64_t carry) {
    for (;;) {
        // Marks the region just left, the one that contains end - 1, as consumed so it can be
        // refilled.
        if (v.refilled_)
            v.ready_[(end - 1) / v.regionFrames_].store(false, std::memory_order_release);
        if (position == v.bufferFrames_) {
            if (!v.looping_) {
                v.playing_.store(false, std::memory_order_release);
                return false;
            }
            position = v.loopStart_;
        }
        // When holding, the fraction is reset to 0, so playback resumes exactly on the frame at
        // position.
        if (!ready(v, position)) {
            v.holding_ = true;
            v.fraction_ = 0;
            return false;
        }
        end = regionEnd(v, position);
        // A carry of several regions walks through them one by one, consuming each, until the
        // remaining carry fits inside one region.
        if (carry < end - position) {
            position += static_cast<std::uint32_t>(carry);
            return true;
        }
        carry -= end - position;
        position = end;
    }
}

template <int Bits, int Channels>
void CAudioMixer::CVoiceMix::mix(CAudioVoice& v, std::int32_t* sum, std::int32_t frameCount) {
    std::uint32_t position = v.position_;
    // A held voice adds nothing to this block until its region becomes ready, and then it resumes
    // at the same position.
    if (v.holding_) {
        if (!ready(v, position)) return;
        v.holding_ = false;
    }
    const std::int32_t leftGain = v.leftGain();
    const std::int32_t rightGain = v.rightGain();
    const std::uint8_t* data = v.data_.get();
    const std::uint64_t step = v.step_;
    std::uint32_t fraction = v.fraction_;
    std::uint32_t end = regionEnd(v, position);
    std::int32_t i = 0;
    bool going = true;
    // The fast path steps whole runs, each bounded by the region end and the frames left in the
    // block.
    if (step == kUnitStep && fraction == 0) {
        // Same rate: frame for frame.
        while (going && i < frameCount) {
            const auto count =
                static_cast<std::int32_t>(std::min<std::uint32_t>(end - position, frameCount - i));
            for (std::int32_t k = 0; k < count; ++k) {
                std::int32_t left, right;
                frameAt<Bits, Channels>(data, position + k, left, right);
                sum[2 * (i + k)] += scaled(left, leftGain);
                sum[2 * (i + k) + 1] += scaled(right, rightGain);
            }
            i += count;
            position += count;
            // Once cross stops or holds the voice, the rest of the block gets nothing from it.
            if (position == end) going = cross(v, position, end, 0);
        }
    } else {
        // Another rate: linear interpolation between the frame at the position and the next.
        while (going && i < frameCount) {
            std::int32_t left, right;
            frameAt<Bits, Channels>(data, position, left, right);
            if (fraction != 0) {
                // The next frame may lie in the following region; -1 there leaves the current
                // frame uninterpolated.
                const std::int64_t next = position + 1 < end ? position + 1 : following(v, end);
                if (next >= 0) {
                    std::int32_t nextLeft, nextRight;
                    frameAt<Bits, Channels>(data, static_cast<std::uint32_t>(next), nextLeft,
                                            nextRight);
                    // This reduces the fraction to a 15-bit weight. For example, 0x80000000 gives
                    // 16384, halfway between the two frames.
                    const auto weight = static_cast<std::int32_t>(fraction >> 17);
                    left += ((nextLeft - left) * weight) >> 15;
                    right += ((nextRight - right) * weight) >> 15;
                }
            }
            sum[2 * i] += scaled(left, leftGain);
            sum[2 * i + 1] += scaled(right, rightGain);
            ++i;
            const std::uint64_t moved = fraction + step;
            fraction = static_cast<std::uint32_t>(moved);
            // The high 32 bits are the whole frames advanced. With 22050 into 44100, the step is
            // 0x80000000, so the position advances one frame every second output frame.
            const std::uint64_t advance = moved >> 32;
            if (advance < end - position) {
                position += static_cast<std::uint32_t>(advance);
            } else {
                const std::uint64_t carry = advance - (end - position);
                position = end;
                // The fraction goes through v.fraction_ because cross resets it to 0 when the
                // voice holds.
                v.fraction_ = fraction;
                going = cross(v, position, end, carry);
                fraction = v.fraction_;
            }
        }
    }
    v.position_ = position;
    v.fraction_ = fraction;
    // Relaxed store: this only reports the position and orders nothing else.
    v.publishedPosition_.store(position, std::memory_order_relaxed);
}

CAudioMixer::CExclusion::CExclusion(IAudioOutput* output) : output_(output) {
    // With a null output, no exclusion takes place.
    if (output_) output_->lock();
}

CAudioMixer::CExclusion::~CExclusion() {
    if (output_) output_->unlock();
}

CAudioMixer::CAudioMixer(std::int32_t outputRate, std::shared_ptr<IAudioOutput> output)
    : outputRate_(outputRate), output_(std::move(output)) {
    // Room for 64 voices, so the first attaches do not reallocate the list.
    voices_.reserve(64);
}

void CAudioMixer::attach(CAudioVoice& voice) {
    const CExclusion exclusion(output_.get());
    // A voice attached twice is left as it is.
    if (std::find(voices_.begin(), voices_.end(), &voice) != voices_.end()) return;
    voice.playing_.store(false, std::memory_order_release);
    // The step is fixed from the voice's sample rate at attach time; 22050 into 44100 gives
    // 0x80000000.
    voice.step_ = (static_cast<std::uint64_t>(voice.sampleRate_) << 32) /
                  static_cast<std::uint64_t>(outputRate_);
    voices_.push_back(&voice);
}

void CAudioMixer::detach(CAudioVoice& voice) {
    const CExclusion exclusion(output_.get());
    voices_.erase(std::remove(voices_.begin(), voices_.end(), &voice), voices_.end());
    voice.playing_.store(false, std::memory_order_release);
}

void CAudioMixer::start(CAudioVoice& voice, bool loop, std::uint32_t loopStartFrame) {
    const CExclusion exclusion(output_.get());
    voice.position_ = 0;
    voice.fraction_ = 0;
    // The first block checks that the first region is ready.
    voice.holding_ = true;
    // A voice with refilled_ set always loops and always restarts at frame 0. A loop start past
    // the buffer is also replaced by 0.
    voice.looping_ = loop || voice.refilled_;
    voice.loopStart_ =
        loopStartFrame < voice.bufferFrames_ && !voice.refilled_ ? loopStartFrame : 0;
    voice.publishedPosition_.store(0, std::memory_order_relaxed);
    voice.playing_.store(true, std::memory_order_release);
}

void CAudioMixer::stop(CAudioVoice& voice) {
    const CExclusion exclusion(output_.get());
    voice.playing_.store(false, std::memory_order_release);
}

void CAudioMixer::render(std::int16_t* frames, std::int32_t frameCount) {
    while (frameCount > 0) {
        // Mixing is done in pieces of at most kBlockFrames, because sum_ holds only that many
        // stereo frames.
        const std::int32_t count = std::min(frameCount, kBlockFrames);
        renderBlock(frames, count);
        // The frames are interleaved stereo, so each frame takes two samples.
        frames += 2 * count;
        frameCount -= count;
    }
}

void CAudioMixer::renderBlock(std::int16_t* frames, std::int32_t frameCount) {
    std::int32_t* sum = sum_.data();
    std::fill_n(sum, 2 * frameCount, 0);
    for (CAudioVoice* voice : voices_) {
        if (!voice->playing_.load(std::memory_order_acquire)) continue;
        // The key is bits × 10 + channels: 81, 82 and 161 select the 8-bit and 16-bit mono forms,
        // and every other combination is mixed as 16-bit stereo.
        switch (voice->bits_ * 10 + voice->channels_) {
            case 81:
                CVoiceMix::mix<8, 1>(*voice, sum, frameCount);
                break;
            case 82:
                CVoiceMix::mix<8, 2>(*voice, sum, frameCount);
                break;
            case 161:
                CVoiceMix::mix<16, 1>(*voice, sum, frameCount);
                break;
            default:
                CVoiceMix::mix<16, 2>(*voice, sum, frameCount);
                break;
        }
    }
    // Saturates each summed sample to the 16-bit range instead of letting it wrap.
    for (std::int32_t k = 0; k < 2 * frameCount; ++k)
        frames[k] = static_cast<std::int16_t>(std::clamp(sum[k], -32768, 32767));
}

}  // namespace velmira
