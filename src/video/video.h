#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sound/audio_voice.h"
#include "video/movie_decoder.h"
#include "video/movie_picture.h"

namespace velmira {

class CAudioMixer;

// The full-window movie player: one movie at a time, its picture drawn over the game screen
// (the stage draws `picture()` last) and its sound played on a voice of the engine's mixer.
// The movie runs on the frame clock: every `update` shows the picture due at the time passed
// since `play`, and keeps the voice's buffer filled ahead. Frame thread only.
class CVideo {
public:
    // The voice streams the sound in two halves of this many milliseconds: the half the mixer
    // has played is refilled in the next frame, so up to this much is decoded ahead.
    static constexpr std::int32_t kRegionMilliseconds = 200;
    static constexpr std::int32_t kRegionCount = 2;

    // `mixer` (may be null: the movie is then silent) plays the sound.
    explicit CVideo(std::shared_ptr<CAudioMixer> mixer);
    ~CVideo();
    CVideo(const CVideo&) = delete;
    CVideo& operator=(const CVideo&) = delete;

    // Stops any movie and plays the file at the UTF-8 file-system path `path` from frame-clock
    // time `now`, its sound at `volume` (permille, the decibel law of the sound volumes).
    // `mode` chose a video renderer where there were several; every mode plays the same way
    // here. True on failure, with the reason in `error`; nothing plays then.
    bool play(const std::string& path, std::int32_t volume, std::int32_t mode, std::uint32_t now,
              std::string& error);
    // Ends playback and releases the file, the picture and the voice; safe while idle.
    void stop();
    // True from a successful play until the movie has ended (picture and sound) or stopped.
    bool isPlaying() const { return playing_; }
    // One frame at frame-clock time `now`: the picture due, the sound buffer refilled, and the
    // end noticed (playback then stops by itself).
    void update(std::uint32_t now);

    std::shared_ptr<IFullWindowPicture> picture() const { return picture_; }
    bool hasVideo() const { return decoder_.hasVideo(); }
    bool hasAudio() const { return voiceAttached_; }

private:
    void feedAudio();
    bool audioFinished() const;

    std::shared_ptr<CAudioMixer> mixer_;
    std::shared_ptr<CMoviePicture> picture_;
    CMovieDecoder decoder_;
    CAudioVoice voice_;
    bool voiceAttached_ = false;
    bool voiceStarted_ = false;
    std::int32_t nextRegion_ = 0;
    std::uint32_t start_ = 0;
    bool playing_ = false;
};

}  // namespace velmira
