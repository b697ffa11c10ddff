// The full-window movie player.
#include "video/video.h"

#include <cstring>

#include "sound/audio_mixer.h"
#include "sound/sound_levels.h"

namespace velmira {

CVideo::CVideo(std::shared_ptr<CAudioMixer> mixer)
    : mixer_(std::move(mixer)), picture_(std::make_shared<CMoviePicture>()) {}

CVideo::~CVideo() {
    stop();
}

bool CVideo::play(const std::string& path, std::int32_t volume, std::int32_t /*mode*/,
                  std::uint32_t now, std::string& error) {
    stop();
    const std::int32_t rate = mixer_ ? mixer_->outputRate() : 44100;
    if (decoder_.open(path, rate, error)) return true;
    if (decoder_.hasAudio() && mixer_) {
        const auto regionBytes = static_cast<std::uint32_t>(rate * kRegionMilliseconds / 1000) *
                                 static_cast<std::uint32_t>(decoder_.audioFrameBytes());
        if (!voice_.configure(rate, 16, decoder_.audioChannels(), regionBytes, kRegionCount,
                              true)) {
            voice_.setVolume(volumeLevel(volume));
            voice_.setPan(0);
            mixer_->attach(voice_);
            voiceAttached_ = true;
            nextRegion_ = 0;
        }
    }
    start_ = now;
    playing_ = true;
    // The first picture and the first half of the sound are ready before the frame is drawn.
    update(now);
    return false;
}

void CVideo::stop() {
    if (voiceAttached_) {
        if (voiceStarted_) mixer_->stop(voice_);
        mixer_->detach(voice_);
        voice_.resetRegions();
    }
    voiceAttached_ = false;
    voiceStarted_ = false;
    picture_->clear();
    decoder_.close();
    playing_ = false;
}

void CVideo::update(std::uint32_t now) {
    if (!playing_) return;
    const std::int64_t elapsed = static_cast<std::uint32_t>(now - start_);
    if (decoder_.advanceTo(elapsed)) picture_->setFrame(decoder_.picture());
    feedAudio();
    // The voice starts once its first region holds sound.
    if (voiceAttached_ && !voiceStarted_ && !voice_.isConsumed(0)) {
        mixer_->start(voice_, false, 0);
        voiceStarted_ = true;
    }
    if (decoder_.videoEnded(elapsed) && audioFinished()) stop();
}

void CVideo::feedAudio() {
    if (!voiceAttached_) return;
    for (std::int32_t i = 0; i < voice_.regionCount(); ++i) {
        if (!voice_.isConsumed(nextRegion_) || decoder_.audioEnded()) return;
        std::uint8_t* region = voice_.region(nextRegion_);
        const std::size_t bytes = voice_.regionBytes();
        const std::size_t got = decoder_.readAudio(region, bytes);
        if (got == 0 && decoder_.audioEnded()) return;
        // A short read (the end, or audio that the file holds far behind its pictures) is
        // made up with silence.
        if (got < bytes) std::memset(region + got, 0, bytes - got);
        voice_.markFilled(nextRegion_);
        nextRegion_ = (nextRegion_ + 1) % voice_.regionCount();
    }
}

bool CVideo::audioFinished() const {
    if (!voiceAttached_) return true;
    if (!decoder_.audioEnded()) return false;
    // Every filled region has been played.
    for (std::int32_t r = 0; r < voice_.regionCount(); ++r)
        if (!voice_.isConsumed(r)) return false;
    return true;
}

}  // namespace velmira
