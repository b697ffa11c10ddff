// Movie files read through libavformat and decoded with libavcodec; audio resampled with
// libswresample.
#include "video/movie_decoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

namespace velmira {
namespace {

std::string errorText(int code) {
    // The buffer is zero-filled so the text stays terminated whatever av_strerror writes.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Every demuxer FFmpeg has but the concatenation list, which opens the files it names in
// demuxer contexts of its own (the nested-open guard below does not reach them).
const std::string& allowedDemuxers() {
    // The list is built once, on first use, from the demuxers linked into libavformat; later opens
    // reuse the same text.
    static const std::string names = [] {
        std::string list;
        void* state = nullptr;
        while (const AVInputFormat* format = av_demuxer_iterate(&state)) {
            if (std::strcmp(format->name, "concat") == 0) continue;
            if (!list.empty()) list += ',';
            list += format->name;
        }
        return list;
    }();
    return names;
}

// Opens the decoder of stream `index`; nullptr when it has none or it does not open.
AVCodecContext* openDecoder(AVFormatContext* format, int index) {
    // The index comes from av_find_best_stream, so it names a stream of this context.
    const AVStream* stream = format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr) return nullptr;
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
        avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    // Setting pkt_timebase gives the decoder the unit of packet timestamps, which queuePicture
    // then rescales from the stream's time base.
    context->pkt_timebase = stream->time_base;
    return context;
}

}  // namespace

CMovieDecoder::~CMovieDecoder() {
    close();
}

int CMovieDecoder::openNested(AVFormatContext* context, AVIOContext** io, const char* url,
                              int flags, AVDictionary** options) {
    // The movie itself is the only file a demuxer may open.
    auto* self = static_cast<CMovieDecoder*>(context->opaque);
    // The comparison with url_ ("file:" plus the path) lets only that one name through. Any other
    // name, such as a file a demuxer refers to, gets EPERM.
    if (self == nullptr || url == nullptr || self->url_ != url || self->defaultOpen_ == nullptr)
        return AVERROR(EPERM);
    return self->defaultOpen_(context, io, url, flags, options);
}

bool CMovieDecoder::open(const std::string& path, std::int32_t audioRate, std::string& error) {
    close();
    // FFmpeg's own messages would go to standard error, whatever the game's log settings say;
    // a movie that fails is reported in the game's log with FFmpeg's reason.
    static const bool quiet = [] {
        // This runs once per process, and the log level applies to all of FFmpeg.
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    audioRate_ = audioRate;
    // The file: prefix fits the protocol whitelist and is the exact text openNested compares
    // against.
    url_ = "file:" + path;
    format_ = avformat_alloc_context();
    if (format_ == nullptr) {
        error = "out of memory";
        return true;
    }
    // opaque carries this object into openNested, which is a static function.
    format_->opaque = this;
    // The default opener is saved before it is replaced, so openNested can hand the one allowed
    // open back to it.
    defaultOpen_ = format_->io_open;
    format_->io_open = &CMovieDecoder::openNested;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", allowedDemuxers().c_str(), 0);
    int result = avformat_open_input(&format_, url_.c_str(), nullptr, &options);
    // Options that avformat_open_input did not use stay in the dictionary and are freed here.
    av_dict_free(&options);
    if (result < 0) {
        // avformat_open_input frees the context on failure.
        format_ = nullptr;
        error = errorText(result);
        // close still runs to reset every other field.
        close();
        return true;
    }
    result = avformat_find_stream_info(format_, nullptr);
    if (result < 0) {
        error = errorText(result);
        close();
        return true;
    }
    videoStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoStream_ >= 0) {
        video_ = openDecoder(format_, videoStream_);
        // Video whose width or height is zero or above kMaximumSide is dropped; the movie may
        // still play with audio only.
        if (video_ != nullptr && (video_->width <= 0 || video_->height <= 0 ||
                                  video_->width > kMaximumSide || video_->height > kMaximumSide))
            avcodec_free_context(&video_);
    }
    if (video_ == nullptr) videoStream_ = -1;
    audioStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audioStream_ >= 0) {
        audio_ = openDecoder(format_, audioStream_);
        if (audio_ != nullptr) {
            AVChannelLayout in;
            // An unspecified or invalid layout is replaced by the default layout for its channel
            // count, with at least 1 channel.
            if (audio_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
                av_channel_layout_check(&audio_->ch_layout) == 0)
                av_channel_layout_default(&in, std::max(audio_->ch_layout.nb_channels, 1));
            else
                av_channel_layout_copy(&in, &audio_->ch_layout);
            // Mono stays mono (the mixer plays it on both sides at full level); anything else
            // is mixed down to stereo.
            audioChannels_ = in.nb_channels == 1 ? 1 : 2;
            AVChannelLayout out;
            av_channel_layout_default(&out, audioChannels_);
            // Output is signed 16-bit interleaved at audioRate_. A bad input rate, or a resampler
            // that cannot be set up, drops only the audio stream.
            if (audio_->sample_rate <= 0 ||
                swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, audioRate_, &in,
                                    audio_->sample_fmt, audio_->sample_rate, 0, nullptr) < 0 ||
                swr_init(resampler_) < 0) {
                swr_free(&resampler_);
                avcodec_free_context(&audio_);
            }
            // in was filled either by a default or by a copy, so it is released here in both
            // cases.
            av_channel_layout_uninit(&in);
        }
    }
    if (audio_ == nullptr) audioStream_ = -1;
    // Either stream alone is enough to play; only when both are gone does open fail.
    if (video_ == nullptr && audio_ == nullptr) {
        error = "no video or audio stream that can be decoded";
        close();
        return true;
    }
    if (video_ != nullptr) {
        const AVRational rate =
            av_guess_frame_rate(format_, format_->streams[videoStream_], nullptr);
        if (rate.num > 0 && rate.den > 0) {
            // For example, 30000/1001 frames per second gives 1000*1001/30000 = 33.37 ms.
            // Durations outside 1 ms to 10 s keep the 40 ms default that close set.
            const double ms = 1000.0 * rate.den / rate.num;
            if (ms >= 1.0 && ms <= 10000.0) frameMs_ = ms;
        }
    }
    // One packet and one frame are reused for every read; the decoders fill frame_ and
    // queuePicture moves its data out.
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (packet_ == nullptr || frame_ == nullptr) {
        error = "out of memory";
        close();
        return true;
    }
    return false;
}

void CMovieDecoder::close() {
    // Queued pictures own their frames, so each frame is freed before the list is cleared.
    for (Picture& picture : pictures_)
        av_frame_free(&picture.frame);
    pictures_.clear();
    av_frame_free(&current_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    swr_free(&resampler_);
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    // avformat_close_input also frees the context and sets format_ to null.
    if (format_ != nullptr) avformat_close_input(&format_);
    videoStream_ = audioStream_ = -1;
    origin_ = 0;
    originSet_ = false;
    frameMs_ = 40.0;
    nextGuessMs_ = 0;
    currentMs_ = 0;
    ended_ = false;
    audioBytes_.clear();
    audioRead_ = 0;
    audioChannels_ = 2;
    defaultOpen_ = nullptr;
}

int CMovieDecoder::width() const {
    return video_ != nullptr ? video_->width : 0;
}

int CMovieDecoder::height() const {
    return video_ != nullptr ? video_->height : 0;
}

bool CMovieDecoder::readPacket() {
    // After the end nothing more is read, so repeated calls at the end return false at once.
    if (ended_ || format_ == nullptr) return false;
    if (av_read_frame(format_, packet_) < 0) {
        // The end, or a read error: what the decoders still hold comes out.
        if (video_ != nullptr && avcodec_send_packet(video_, nullptr) >= 0) receiveVideo();
        if (audio_ != nullptr && avcodec_send_packet(audio_, nullptr) >= 0) receiveAudio();
        if (resampler_ != nullptr) convertAudio(nullptr);
        ended_ = true;
        return false;
    }
    // A packet the decoder rejects (damaged data) is passed over.
    if (packet_->stream_index == videoStream_) {
        // Packets of any other stream, such as subtitles, are only released.
        if (avcodec_send_packet(video_, packet_) >= 0) receiveVideo();
    } else if (packet_->stream_index == audioStream_) {
        if (avcodec_send_packet(audio_, packet_) >= 0) receiveAudio();
    }
    av_packet_unref(packet_);
    return true;
}

void CMovieDecoder::receiveVideo() {
    while (avcodec_receive_frame(video_, frame_) >= 0) {
        // Frames whose size is out of range or whose pixel format is unknown are dropped without
        // being queued.
        if (frame_->width > 0 && frame_->height > 0 && frame_->width <= kMaximumSide &&
            frame_->height <= kMaximumSide && frame_->format >= 0)
            queuePicture(frame_);
        av_frame_unref(frame_);
    }
}

void CMovieDecoder::queuePicture(AVFrame* frame) {
    Picture picture;
    const std::int64_t stamp = frame->best_effort_timestamp;
    if (stamp != AV_NOPTS_VALUE) {
        // For example, a stamp of 3003 in a 1/90000 time base becomes 33 ms.
        const std::int64_t ms =
            av_rescale_q(stamp, format_->streams[videoStream_]->time_base, AVRational{1, 1000});
        // The first picture is movie time zero.
        if (!originSet_) {
            origin_ = ms;
            originSet_ = true;
        }
        // Pictures stamped before the first one are clamped to 0.
        picture.ms = std::max<std::int64_t>(ms - origin_, 0);
    } else {
        // A picture without a timestamp follows the previous one by one frame duration.
        picture.ms = nextGuessMs_;
    }
    // A first picture without a stamp also fixes the origin at 0, so a later stamped picture
    // cannot move time zero.
    originSet_ = true;
    // The frame duration is rounded, so 33.37 ms adds 33.
    nextGuessMs_ = picture.ms + static_cast<std::int64_t>(frameMs_ + 0.5);
    picture.frame = av_frame_alloc();
    // When allocation fails the picture is dropped, and receiveVideo unrefs the frame.
    if (picture.frame == nullptr) return;
    // av_frame_move_ref leaves frame_ blank for the next receive.
    av_frame_move_ref(picture.frame, frame);
    pictures_.push_back(picture);
}

void CMovieDecoder::receiveAudio() {
    while (avcodec_receive_frame(audio_, frame_) >= 0) {
        convertAudio(frame_);
        av_frame_unref(frame_);
    }
}

void CMovieDecoder::convertAudio(const AVFrame* frame) {
    const int inSamples = frame != nullptr ? frame->nb_samples : 0;
    // swr_get_out_samples bounds the output for this input plus the samples the resampler still
    // holds.
    const int room = swr_get_out_samples(resampler_, inSamples);
    if (room <= 0) return;
    const std::size_t at = audioBytes_.size();
    const std::size_t frameBytes = audioFrameBytes();
    // The buffer grows by that bound and is cut back afterwards to what swr_convert actually
    // wrote.
    audioBytes_.resize(at + static_cast<std::size_t>(room) * frameBytes);
    std::uint8_t* out = audioBytes_.data() + at;
    const int got = swr_convert(
        resampler_, &out, room,
        frame != nullptr ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
        inSamples);
    audioBytes_.resize(at + static_cast<std::size_t>(std::max(got, 0)) * frameBytes);
}

bool CMovieDecoder::advanceTo(std::int64_t ms) {
    if (video_ == nullptr) return false;
    bool changed = false;
    while (true) {
        // With no picture shown yet, the first one is taken at once whatever its time. After that,
        // every picture due by ms is taken in turn, so a late call frees the older ones and ends
        // on the newest due picture.
        while (!pictures_.empty() && (current_ == nullptr || pictures_.front().ms <= ms)) {
            av_frame_free(&current_);
            current_ = pictures_.front().frame;
            currentMs_ = pictures_.front().ms;
            pictures_.pop_front();
            changed = true;
        }
        // The next picture is known and not yet due, or there is none.
        if (!pictures_.empty() || ended_) break;
        const std::size_t audioAhead = audioBytes_.size() - audioRead_;
        // Reading stops once more than kMaximumSecondsOfAudioAhead seconds of audio wait unread;
        // at 44100 Hz stereo, each second is 44100*4 = 176400 bytes.
        if (audio_ != nullptr && audioAhead > static_cast<std::size_t>(audioRate_) *
                                                  audioFrameBytes() * kMaximumSecondsOfAudioAhead)
            break;
        readPacket();
    }
    return changed;
}

bool CMovieDecoder::videoEnded(std::int64_t ms) const {
    if (video_ == nullptr) return true;
    // The last picture stays shown for one frame duration: with currentMs_ 5000 and frameMs_ 40,
    // the video ends at 5040 ms.
    return ended_ && pictures_.empty() &&
           (current_ == nullptr || static_cast<double>(ms) >= currentMs_ + frameMs_);
}

std::size_t CMovieDecoder::readAudio(std::uint8_t* out, std::size_t bytes) {
    if (audio_ == nullptr) return 0;
    // Only whole sample frames are copied: with 16-bit stereo (4 bytes per frame), 1023 bytes
    // become 1020.
    bytes -= bytes % audioFrameBytes();
    while (audioBytes_.size() - audioRead_ < bytes && !ended_) {
        // Decoding for audio stops once enough pictures are queued, so video frames do not pile up
        // without bound; the result may then be shorter than asked.
        if (video_ != nullptr && pictures_.size() >= kMaximumQueuedPictures) break;
        readPacket();
    }
    const std::size_t count = std::min(bytes, audioBytes_.size() - audioRead_);
    if (count > 0) std::memcpy(out, audioBytes_.data() + audioRead_, count);
    audioRead_ += count;
    // Read bytes are dropped once they are the larger part of the buffer.
    if (audioRead_ >= 65536 && audioRead_ * 2 >= audioBytes_.size()) {
        audioBytes_.erase(audioBytes_.begin(),
                          audioBytes_.begin() + static_cast<std::ptrdiff_t>(audioRead_));
        audioRead_ = 0;
    }
    return count;
}

bool CMovieDecoder::audioEnded() const {
    // Without an audio stream, audio counts as ended from the start.
    return audio_ == nullptr || (ended_ && audioRead_ == audioBytes_.size());
}

}  // namespace velmira
