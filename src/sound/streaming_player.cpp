/*
 * Implements the streaming player. `open` checks the decoder's format and configures the mixer
 * voice, either as two halves sized by `halfSize` or as one buffer holding the main and loop
 * parts. `play` restarts the decoder and fills the first region before the mixer starts. `update`
 * then refills whichever half the mixer has consumed, or for a whole-sound buffer notices the
 * voice has stopped. `fill` does every decoder read shown here, and `endCountdown_` carries the
 * end of a once-only stream across successive fills until `finish` runs the handler.
 */
#include "sound/streaming_player.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/clock.h"
#include "sound/audio_mixer.h"
#include "sound/sound_levels.h"

namespace velmira {

// Gives zeros for any positive count and never reports an end, so a fill from this decoder never
// goes short.
std::int32_t CSoundPlayer::CSilence::read(void* destination, std::int32_t byteCount) {
    if (byteCount <= 0) return 0;
    std::memset(destination, 0, static_cast<std::size_t>(byteCount));
    return byteCount;
}

CSoundPlayer::CSoundPlayer(std::shared_ptr<CAudioMixer> mixer) : mixer_(std::move(mixer)) {}

CSoundPlayer::~CSoundPlayer() {
    close();
}

// Works in 64 bits so that bytes per second times milliseconds cannot wrap; for example 22050 Hz
// 16-bit stereo at 7 ms gives 88200 × 7 / 1000 = 617, floored to 616, a multiple of the 4-byte
// frame.
std::uint64_t CSoundPlayer::halfSize(std::uint32_t bytesPerSecond, std::int32_t blockAlign,
                                     std::int32_t bufferMilliseconds) {
    const std::uint64_t milliseconds =
        bufferMilliseconds < 1 ? kDefaultHalfMilliseconds : std::uint64_t(bufferMilliseconds);
    const auto align = static_cast<std::uint64_t>(std::max(blockAlign, 1));
    std::uint64_t bytes = std::uint64_t{bytesPerSecond} * milliseconds / 1000u;
    bytes -= bytes % align;
    // Keeps at least one whole frame when the product floors to 0.
    return std::max(bytes, align);
}

bool CSoundPlayer::open(std::shared_ptr<ISound> sound, std::int32_t bufferMilliseconds) {
    // Closing first detaches any earlier voice, so reopening an open player is allowed.
    close();
    if (!sound || !mixer_) return true;
    const std::int32_t rate = sound->sampleRate();
    const std::int32_t bits = sound->bitsPerSample();
    const std::int32_t channels = sound->channels();
    // The mixer voice only takes 8- or 16-bit mono or stereo within its rate range; anything else
    // is a failure before any state changes.
    if (rate < CAudioVoice::kMinimumSampleRate || rate > CAudioVoice::kMaximumSampleRate ||
        (bits != 8 && bits != 16) || (channels != 1 && channels != 2))
        return true;
    const std::int32_t blockAlign = bits / 8 * channels;
    if (bufferMilliseconds == kWholeSound) {
        // Main and loop parts are summed in 64 bits and truncated to whole frames; for example
        // size 4000 plus loop 2000 at 4-byte frames gives 6000 bytes and a loop start at frame
        // 1000.
        std::uint64_t total = std::uint64_t{sound->size()} + sound->loopSize();
        total -= total % blockAlign;
        if (total > CAudioVoice::kMaximumBufferBytes ||
            voice_.configure(rate, bits, channels, static_cast<std::uint32_t>(total), 1, false))
            return true;
        // Looping repeats the loop part only, which starts where the main part ends.
        const std::uint32_t mainFrames = sound->size() / blockAlign;
        // Without a loop part, or when the main part fills the whole buffer, a looping sound
        // repeats from frame 0.
        loopStartFrame_ = sound->loopSize() > 0 && mainFrames * std::uint64_t(blockAlign) < total
                              ? mainFrames
                              : 0;
        wholeSound_ = true;
    } else {
        const std::uint64_t half =
            halfSize(static_cast<std::uint32_t>(rate) * blockAlign, blockAlign, bufferMilliseconds);
        if (half * 2 > CAudioVoice::kMaximumBufferBytes ||
            voice_.configure(rate, bits, channels, static_cast<std::uint32_t>(half), 2, true))
            return true;
        loopStartFrame_ = 0;
        wholeSound_ = false;
    }
    // Levels set while closed are carried into the new voice before the mixer sees it.
    voice_.setVolume(velmira::volumeLevel(volume_));
    voice_.setPan(velmira::panLevel(pan_));
    mixer_->attach(voice_);
    sound_ = std::move(sound);
    open_ = true;
    return false;
}

void CSoundPlayer::close() {
    // Only an open player has a voice attached to the mixer; the flags and decoder are reset in
    // every case.
    if (open_) {
        stop();
        mixer_->detach(voice_);
    }
    open_ = false;
    wholeSound_ = false;
    sound_.reset();
}

CSoundPlayer::Fill CSoundPlayer::fill(std::uint8_t* destination, std::uint32_t length, bool loop,
                                      std::uint64_t& delivered) {
    delivered = 0;
    std::uint32_t written = 0;
    bool rewound = false;
    while (written < length) {
        const std::uint32_t want = length - written;
        const std::int32_t got =
            sound_->read(destination + written, static_cast<std::int32_t>(want));
        // A negative count or more bytes than asked counts as a decoding error.
        if (got < 0 || static_cast<std::uint32_t>(got) > want) return Fill::Failed;
        if (got > 0) {
            written += static_cast<std::uint32_t>(got);
            delivered += static_cast<std::uint32_t>(got);
            // Clearing the flag after real data lets every end of a loop rewind once, while a
            // decoder that still gives nothing straight after a rewind falls through to silence.
            rewound = false;
            continue;
        }
        if (loop && !rewound) {
            sound_->rewind();
            rewound = true;
            continue;
        }
        // Unsigned 8-bit PCM is silent at 0x80 and signed 16-bit PCM at 0, so the rest of the
        // region is padded with the right midpoint.
        std::memset(destination + written, voice_.bitsPerSample() == 8 ? 0x80 : 0, want);
        return Fill::Short;
    }
    return Fill::Full;
}

bool CSoundPlayer::play(bool loop) {
    if (!open_) return true;
    // A second play while playing leaves the position where it is.
    if (status_ != 0) return false;
    // From the first sample of the main part, wherever an earlier play left the decoder.
    sound_->restart();
    voice_.resetRegions();
    std::uint64_t delivered = 0;
    const Fill result = fill(voice_.region(0), voice_.regionBytes(), loop, delivered);
    // A decoder that yields no bytes at all starts nothing and reports failure.
    if (result == Fill::Failed || delivered == 0) return true;
    // A once-only sound that already ends in the first region starts its end countdown at once.
    endCountdown_ = result == Fill::Short && !loop ? 2 : 0;
    voice_.markFilled(0);
    nextHalf_ = 1;
    mixer_->start(voice_, loop, loopStartFrame_);
    status_ = loop ? 2 : 1;
    playStartTick_ = clock().now();
    return false;
}

void CSoundPlayer::stop() {
    if (status_ == 0) return;
    status_ = 0;
    playStartTick_ = 0;
    mixer_->stop(voice_);
}

void CSoundPlayer::update() {
    if (!open_ || status_ == 0) return;
    if (wholeSound_) {
        // A whole-sound buffer has no refills: only the voice stopping matters, restarting from
        // the loop start or finishing.
        if (voice_.isPlaying()) return;
        if (status_ == 2) {
            mixer_->start(voice_, true, loopStartFrame_);
            return;
        }
        stop();
        finish();
        return;
    }
    // The half the mixer has played past since it was last filled, if it is the one due.
    if (!voice_.isConsumed(nextHalf_)) return;
    std::uint64_t delivered = 0;
    const Fill result =
        fill(voice_.region(nextHalf_), voice_.regionBytes(), status_ == 2, delivered);
    if (result == Fill::Failed) {
        failPlaying();
        return;
    }
    voice_.markFilled(nextHalf_);
    // The halves alternate 0, 1, 0, … in step with the mixer's play position.
    nextHalf_ ^= 1;
    // Looping sounds never count down, because fill rewinds them instead of going short.
    if (status_ != 1) return;
    // Once-only: the half after the one holding the last sample is filled with silence, and the
    // fill after that comes when the mixer has played past that last sample.
    if (endCountdown_ > 0) {
        // Traced: the short fill sets 2, the next fill (pure silence) leaves 1, and the fill after
        // that reaches 0 and stops, once the mixer has played past the last real sample.
        if (--endCountdown_ == 0) {
            stop();
            finish();
        }
    } else if (result == Fill::Short) {
        endCountdown_ = 2;
    }
}

void CSoundPlayer::failPlaying() {
    // Read before `stop`, which resets the status to 0.
    const bool once = status_ == 1;
    stop();
    close();
    if (once) finish();
}

void CSoundPlayer::finish() {
    // A copy: the handler may replace or clear the player's handler, or release the player.
    const FinishHandler handler = finishHandler_;
    if (handler) handler();
}

void CSoundPlayer::setVolume(std::int32_t volume) {
    // The value is kept so that a later `open` can apply it to the new voice.
    volume_ = volume;
    voice_.setVolume(velmira::volumeLevel(volume));
}

void CSoundPlayer::setPan(std::int32_t pan) {
    pan_ = pan;
    voice_.setPan(velmira::panLevel(pan));
}

}  // namespace velmira
