// Small movies encoded on the spot with libavcodec and libavformat.
#include "support/movie_fixtures.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

namespace velmira::test {
namespace {

struct Encoder {
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
};

// Sends `frame` (nullptr: flush) and writes every packet that comes out; true on failure.
bool encode(AVFormatContext* out, Encoder& encoder, AVFrame* frame) {
    if (avcodec_send_frame(encoder.context, frame) < 0) return true;
    AVPacket* packet = av_packet_alloc();
    bool failed = false;
    while (avcodec_receive_packet(encoder.context, packet) >= 0) {
        av_packet_rescale_ts(packet, encoder.context->time_base, encoder.stream->time_base);
        packet->stream_index = encoder.stream->index;
        if (av_interleaved_write_frame(out, packet) < 0) failed = true;
    }
    av_packet_free(&packet);
    return failed;
}

bool openEncoder(AVFormatContext* out, Encoder& encoder, const AVCodec* codec) {
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        encoder.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder.context, codec, nullptr) < 0) return true;
    encoder.stream = avformat_new_stream(out, nullptr);
    if (encoder.stream == nullptr) return true;
    encoder.stream->time_base = encoder.context->time_base;
    return avcodec_parameters_from_context(encoder.stream->codecpar, encoder.context) < 0;
}

// The BT.601 studio-range (16-235) luma and chroma of a 0xRRGGBB colour.
void yuvOf(std::uint32_t rgb, int& y, int& u, int& v) {
    const int r = static_cast<int>((rgb >> 16) & 0xFF);
    const int g = static_cast<int>((rgb >> 8) & 0xFF);
    const int b = static_cast<int>(rgb & 0xFF);
    y = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
    u = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
    v = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
}

}  // namespace

bool writeMovie(const std::string& path, const MovieSpec& spec) {
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, spec.container.c_str(), path.c_str()) < 0)
        return true;
    Encoder video, audio;
    bool failed = false;
    const AVCodec* videoCodec = nullptr;
    if (!spec.videoCodec.empty()) {
        videoCodec = avcodec_find_encoder_by_name(spec.videoCodec.c_str());
        video.context = videoCodec ? avcodec_alloc_context3(videoCodec) : nullptr;
        if (video.context == nullptr) {
            failed = true;
        } else {
            video.context->width = spec.width;
            video.context->height = spec.height;
            video.context->time_base = AVRational{1, spec.framesPerSecond};
            video.context->framerate = AVRational{spec.framesPerSecond, 1};
            video.context->pix_fmt = AV_PIX_FMT_YUV420P;
            video.context->gop_size = 1;
            video.context->max_b_frames = 0;
            video.context->bit_rate = 2000000;
            video.context->qmin = 1;
            video.context->qmax = 3;
            failed = openEncoder(out, video, videoCodec);
        }
    }
    const AVCodec* audioCodec = spec.audio ? avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE) : nullptr;
    if (!failed && spec.audio) {
        audio.context = audioCodec ? avcodec_alloc_context3(audioCodec) : nullptr;
        if (audio.context == nullptr) {
            failed = true;
        } else {
            audio.context->sample_fmt = AV_SAMPLE_FMT_S16;
            audio.context->sample_rate = spec.sampleRate;
            av_channel_layout_default(&audio.context->ch_layout, 1);
            audio.context->time_base = AVRational{1, spec.sampleRate};
            failed = openEncoder(out, audio, audioCodec);
        }
    }
    if (!failed) failed = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0;
    if (!failed) failed = avformat_write_header(out, nullptr) < 0;

    const auto pictures = static_cast<std::int64_t>(video.context ? spec.colours.size() : 0);
    const double seconds = spec.audioSeconds > 0
                               ? spec.audioSeconds
                               : static_cast<double>(pictures) / spec.framesPerSecond;
    const auto samples = static_cast<std::int64_t>(seconds * spec.sampleRate);
    constexpr int kChunk = 1024;
    AVFrame* frame = av_frame_alloc();
    std::int64_t picture = 0, sample = 0;
    while (!failed && (picture < pictures || (audio.context && sample < samples))) {
        // Whichever stream is behind in time goes next.
        const double pictureTime =
            picture < pictures ? static_cast<double>(picture) / spec.framesPerSecond : 1e30;
        const double sampleTime = audio.context && sample < samples
                                      ? static_cast<double>(sample) / spec.sampleRate
                                      : 1e30;
        av_frame_unref(frame);
        if (pictureTime <= sampleTime) {
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = spec.width;
            frame->height = spec.height;
            if (av_frame_get_buffer(frame, 0) < 0) {
                failed = true;
                break;
            }
            int y, u, v;
            yuvOf(spec.colours[static_cast<std::size_t>(picture)], y, u, v);
            for (int row = 0; row < spec.height; ++row)
                std::fill_n(frame->data[0] + row * frame->linesize[0], spec.width, y);
            for (int row = 0; row < (spec.height + 1) / 2; ++row) {
                std::fill_n(frame->data[1] + row * frame->linesize[1], (spec.width + 1) / 2, u);
                std::fill_n(frame->data[2] + row * frame->linesize[2], (spec.width + 1) / 2, v);
            }
            frame->pts = picture++;
            failed = encode(out, video, frame);
        } else {
            const int count = static_cast<int>(std::min<std::int64_t>(kChunk, samples - sample));
            frame->format = AV_SAMPLE_FMT_S16;
            frame->sample_rate = spec.sampleRate;
            frame->nb_samples = count;
            av_channel_layout_default(&frame->ch_layout, 1);
            if (av_frame_get_buffer(frame, 0) < 0) {
                failed = true;
                break;
            }
            auto* pcm = reinterpret_cast<std::int16_t*>(frame->data[0]);
            std::fill_n(pcm, count, spec.level);
            frame->pts = sample;
            sample += count;
            failed = encode(out, audio, frame);
        }
    }
    av_frame_free(&frame);
    if (!failed && video.context) failed = encode(out, video, nullptr);
    if (!failed && audio.context) failed = encode(out, audio, nullptr);
    if (out->pb != nullptr) {
        if (!failed) failed = av_write_trailer(out) < 0;
        avio_closep(&out->pb);
    }
    avcodec_free_context(&video.context);
    avcodec_free_context(&audio.context);
    avformat_free_context(out);
    return failed;
}

}  // namespace velmira::test
