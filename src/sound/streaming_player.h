#pragma once

#include <cstdint>
#include <memory>

#include "sound/audio_voice.h"
#include "sound/sound.h"
#include "sound/sound_player.h"

namespace velmira {

class CAudioMixer;

// Streams one decoder through one mixer voice. The voice is a buffer of two halves played
// round and round: `play` fills the first half, and `update` (once per frame) refills the half
// that the mixer has played past. A once-only sound pads its end with silence and stops two
// fills after the first short one, when its last sample has been heard. With -1 as the buffer
// length the whole sound is placed in the buffer at `play`.
class CSoundPlayer : public ISoundPlayer {
public:
    // An endless silence: zeros, 44100 Hz, 16-bit stereo, one second long, no loop part.
    class CSilence : public ISound {
    public:
        bool open(std::shared_ptr<CFile>) override { return false; }
        void close() override {}
        std::int32_t read(void* destination, std::int32_t byteCount) override;
        void rewind() override {}
        void restart() override {}
        std::int32_t sampleRate() const override { return 44100; }
        std::int32_t bitsPerSample() const override { return 16; }
        std::int32_t channels() const override { return 2; }
        std::uint32_t size() const override { return 176400; }
        std::uint32_t loopSize() const override { return 0; }
    };

    // Half length in milliseconds when `open` is given less than 1.
    static constexpr std::int32_t kDefaultHalfMilliseconds = 2000;
    // `open`'s buffer length for a buffer that holds the whole sound.
    static constexpr std::int32_t kWholeSound = -1;

    explicit CSoundPlayer(std::shared_ptr<CAudioMixer> mixer);
    ~CSoundPlayer() override;
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    bool open(std::shared_ptr<ISound> sound, std::int32_t bufferMilliseconds) override;
    void close() override;
    void update() override;
    bool play(bool loop) override;
    void stop() override;
    std::int32_t status() const override { return status_; }
    std::uint32_t playStartTick() const override { return playStartTick_; }
    bool isAlive() const override { return open_ && status_ != 0; }
    std::int32_t volume() const override { return volume_; }
    std::int32_t pan() const override { return pan_; }
    const FinishHandler& finishHandler() const override { return finishHandler_; }
    void setVolume(std::int32_t volume) override;
    void setPan(std::int32_t pan) override;
    void setFinishHandler(FinishHandler handler) override { finishHandler_ = std::move(handler); }
    void clearFinishHandler() override { finishHandler_ = nullptr; }

    // Bytes in one half (streaming) or in the whole buffer; 0 when closed.
    std::uint32_t halfBytes() const { return open_ ? voice_.regionBytes() : 0; }
    bool holdsWholeSound() const { return wholeSound_; }
    // The voice's levels in hundredths of a decibel, as the mixer applies them.
    std::int32_t bufferVolume() const { return voice_.volume(); }
    std::int32_t bufferPan() const { return voice_.pan(); }

    // The half length in bytes for `bytesPerSecond` and `bufferMilliseconds` (two seconds when
    // below 1): whole frames of `blockAlign` bytes, at least one, in 64 bits.
    static std::uint64_t halfSize(std::uint32_t bytesPerSecond, std::int32_t blockAlign,
                                  std::int32_t bufferMilliseconds);

private:
    enum class Fill { Full, Short, Failed };
    // Fills `length` bytes from the decoder. At the decoder's end a looping sound rewinds to its
    // loop start and goes on; a once-only sound, or a decoder that gives nothing even after a
    // rewind, is padded with silence (Short). Failed on a decoding error. `delivered` counts
    // the decoder's bytes.
    Fill fill(std::uint8_t* destination, std::uint32_t length, bool loop, std::uint64_t& delivered);
    // A decoding error during playback: the sound stops, the player closes, and a once-only
    // sound's finish handler runs (the sound has ended).
    void failPlaying();
    void finish();

    std::shared_ptr<CAudioMixer> mixer_;
    CAudioVoice voice_;
    std::shared_ptr<ISound> sound_;
    FinishHandler finishHandler_;
    bool open_ = false;
    bool wholeSound_ = false;
    std::uint32_t loopStartFrame_ = 0;
    std::int32_t status_ = 0;
    std::uint32_t playStartTick_ = 0;
    std::int32_t volume_ = 1000;
    std::int32_t pan_ = 0;
    // The half `update` fills next: 0 the first, 1 the second.
    std::int32_t nextHalf_ = 0;
    std::int32_t endCountdown_ = 0;
};

}  // namespace velmira
