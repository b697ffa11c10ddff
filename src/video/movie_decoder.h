#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVIOContext;
struct AVDictionary;
struct SwrContext;

namespace velmira {

// Reads a movie file through FFmpeg: the best video stream decoded into pictures, timed in
// milliseconds from the start of the movie, and the best audio stream decoded and resampled to
// 16-bit samples at the rate the caller asks for, mono when the stream is mono and stereo
// (interleaved, mixed down as needed) otherwise. Either stream may be missing, not
// both. Everything runs on the caller's thread, on demand: asking for the picture due at a time
// or for audio bytes reads and decodes as much of the file as that needs, so playback follows
// whatever clock the caller uses and is the same in every run.
//
// The file is opened only as a local file: the path goes to FFmpeg with a "file:" prefix and
// with only the file protocol allowed, and the demuxer may not open any other file or address
// (playlists, image sequences and concatenation lists that name further files fail to open).
class CMovieDecoder {
public:
    // Pictures decoded ahead of the one shown at most: reading for audio stops there, so a
    // badly interleaved file costs silence rather than memory.
    static constexpr std::size_t kMaximumQueuedPictures = 32;
    // Seconds of decoded sound held ahead at most: looking for the next picture stops there, so
    // a video stream whose packets all fail to decode does not pull the whole file's sound into
    // memory at once.
    static constexpr std::int32_t kMaximumSecondsOfAudioAhead = 10;
    // Largest picture side taken.
    static constexpr int kMaximumSide = 16384;

    CMovieDecoder() = default;
    ~CMovieDecoder();
    CMovieDecoder(const CMovieDecoder&) = delete;
    CMovieDecoder& operator=(const CMovieDecoder&) = delete;

    // Opens the file at the UTF-8 file-system path `path`; true on failure with the reason in
    // `error`. `audioRate` is the output rate of the decoded audio.
    bool open(const std::string& path, std::int32_t audioRate, std::string& error);
    void close();

    bool hasVideo() const { return video_ != nullptr; }
    bool hasAudio() const { return audio_ != nullptr; }
    int width() const;
    int height() const;

    // Makes the picture due at `ms` (the last one that starts at or before it) current,
    // decoding as far as that needs; true when the current picture changed.
    bool advanceTo(std::int64_t ms);
    // The current picture; nullptr before the first one.
    const AVFrame* picture() const { return current_; }
    // No picture is left to show at `ms`: the file is read to its end, every picture has been
    // current, and the last one has had its time (a movie without video is over at once).
    bool videoEnded(std::int64_t ms) const;

    // 1 or 2; the audio's sample frames are 2 or 4 bytes.
    int audioChannels() const { return audioChannels_; }
    std::size_t audioFrameBytes() const { return static_cast<std::size_t>(audioChannels_) * 2; }
    // Copies up to `bytes` bytes of audio (whole sample frames) to `out`, decoding as needed;
    // fewer only when the audio has ended.
    std::size_t readAudio(std::uint8_t* out, std::size_t bytes);
    // Every byte of audio has been read (always, without audio).
    bool audioEnded() const;

private:
    // Reads one packet and decodes it; false at the end of the file (after flushing the
    // decoders) or on a read error.
    bool readPacket();
    void receiveVideo();
    void receiveAudio();
    void queuePicture(AVFrame* frame);
    void convertAudio(const AVFrame* frame);

    static int openNested(AVFormatContext* context, AVIOContext** io, const char* url, int flags,
                          AVDictionary** options);

    struct Picture {
        AVFrame* frame = nullptr;
        std::int64_t ms = 0;
    };

    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    int videoStream_ = -1;
    int audioStream_ = -1;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwrContext* resampler_ = nullptr;
    std::int32_t audioRate_ = 0;
    int audioChannels_ = 2;
    std::string url_;
    int (*defaultOpen_)(AVFormatContext*, AVIOContext**, const char*, int,
                        AVDictionary**) = nullptr;

    // Movie time zero: the time stamp of the first picture, in milliseconds.
    std::int64_t origin_ = 0;
    bool originSet_ = false;
    double frameMs_ = 40.0;
    std::int64_t nextGuessMs_ = 0;
    std::deque<Picture> pictures_;
    AVFrame* current_ = nullptr;
    std::int64_t currentMs_ = 0;
    bool ended_ = false;

    std::vector<std::uint8_t> audioBytes_;
    std::size_t audioRead_ = 0;
};

}  // namespace velmira
