// FFmpeg on demand, for the velmira executable only: every FFmpeg function the program calls
// is defined here as a thin stub that loads the FFmpeg library holding it at the first call
// and forwards to the library's own function. FFmpeg's libraries pull in well over a hundred
// others (codecs, hardware decoders, network clients); a game that plays no full-window movie
// never maps any of them, so every start stays quick and small.
//
// The stubs are declared by FFmpeg's own headers, so a signature that differs from the
// library's does not compile. When a library cannot be loaded, or lacks a function, the stub
// gives the value by which that function reports failure (or does nothing), and the movie
// fails to open with a reason in the game's log. The test programs link FFmpeg itself; this
// file is kept out of the libraries they link.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/macros.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cstdio>
#include <string>
#include <type_traits>

#include "app/on_demand_library.h"

namespace {

using velmira::COnDemandLibrary;

// The names the libraries were built under: those of the headers compiled against.
COnDemandLibrary avUtil("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR));
COnDemandLibrary avCodec("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR));
COnDemandLibrary avFormat("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR));
COnDemandLibrary swScale("libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR));
COnDemandLibrary swResample("libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR));

}  // namespace

// The stub of NAME in library LIB: FAILURE is what it gives without the function (void()
// when it returns nothing).
#define VELMIRA_FFMPEG_FORWARD(LIB, RESULT, NAME, FAILURE, PARAMETERS, ARGUMENTS)                \
    extern "C" RESULT NAME PARAMETERS {                                                          \
        static auto* const function = LIB.symbol<std::remove_pointer_t<decltype(&NAME)>>(#NAME); \
        if (function == nullptr) return FAILURE;                                                 \
        return function ARGUMENTS;                                                               \
    }

// The stub of a function that frees what its pointer argument ARGUMENT points to (or, with
// DEREFERENCE `*`, what the pointer it points to points to): with nothing to free it returns
// without loading the library, so tearing down a player that never played loads nothing.
#define VELMIRA_FFMPEG_FREE(LIB, NAME, PARAMETER, ARGUMENT, DEREFERENCE)                         \
    extern "C" void NAME(PARAMETER) {                                                            \
        if (ARGUMENT == nullptr || DEREFERENCE ARGUMENT == nullptr) return;                      \
        static auto* const function = LIB.symbol<std::remove_pointer_t<decltype(&NAME)>>(#NAME); \
        if (function != nullptr) function(ARGUMENT);                                             \
    }

// libavutil
VELMIRA_FFMPEG_FORWARD(avUtil, void, av_log_set_level, void(), (int level), (level))
VELMIRA_FFMPEG_FORWARD(avUtil, int, av_channel_layout_check, 0,
                       (const AVChannelLayout* channel_layout), (channel_layout))
VELMIRA_FFMPEG_FORWARD(avUtil, int, av_channel_layout_copy, AVERROR(ENOSYS),
                       (AVChannelLayout * dst, const AVChannelLayout* src), (dst, src))
VELMIRA_FFMPEG_FORWARD(avUtil, void, av_channel_layout_default, void(),
                       (AVChannelLayout * ch_layout, int nb_channels), (ch_layout, nb_channels))
VELMIRA_FFMPEG_FORWARD(avUtil, void, av_channel_layout_uninit, void(),
                       (AVChannelLayout * channel_layout), (channel_layout))
VELMIRA_FFMPEG_FREE(avUtil, av_dict_free, AVDictionary** m, m, *)
VELMIRA_FFMPEG_FORWARD(avUtil, int, av_dict_set, AVERROR(ENOSYS),
                       (AVDictionary * *pm, const char* key, const char* value, int flags),
                       (pm, key, value, flags))
VELMIRA_FFMPEG_FORWARD(avUtil, AVFrame*, av_frame_alloc, nullptr, (void), ())
VELMIRA_FFMPEG_FREE(avUtil, av_frame_free, AVFrame** frame, frame, *)
VELMIRA_FFMPEG_FORWARD(avUtil, void, av_frame_move_ref, void(), (AVFrame * dst, AVFrame* src),
                       (dst, src))
VELMIRA_FFMPEG_FORWARD(avUtil, int, av_frame_ref, AVERROR(ENOSYS),
                       (AVFrame * dst, const AVFrame* src), (dst, src))
VELMIRA_FFMPEG_FREE(avUtil, av_frame_unref, AVFrame* frame, frame, )
VELMIRA_FFMPEG_FORWARD(avUtil, const AVPixFmtDescriptor*, av_pix_fmt_desc_get, nullptr,
                       (enum AVPixelFormat pix_fmt), (pix_fmt))
VELMIRA_FFMPEG_FORWARD(avUtil, int64_t, av_rescale_q, 0, (int64_t a, AVRational bq, AVRational cq),
                       (a, bq, cq))

// Without the library, the reason is why it could not be loaded.
extern "C" int av_strerror(int errnum, char* errbuf, size_t errbuf_size) {
    static auto* const function =
        avUtil.symbol<std::remove_pointer_t<decltype(&av_strerror)>>("av_strerror");
    if (function != nullptr) return function(errnum, errbuf, errbuf_size);
    if (errbuf != nullptr && errbuf_size > 0) {
        const std::string& why = avUtil.error();
        std::snprintf(errbuf, errbuf_size, "%s",
                      why.empty() ? "FFmpeg is not available" : why.c_str());
    }
    return -1;
}

// libavcodec
VELMIRA_FFMPEG_FORWARD(avCodec, AVPacket*, av_packet_alloc, nullptr, (void), ())
VELMIRA_FFMPEG_FREE(avCodec, av_packet_free, AVPacket** pkt, pkt, *)
VELMIRA_FFMPEG_FREE(avCodec, av_packet_unref, AVPacket* pkt, pkt, )
VELMIRA_FFMPEG_FORWARD(avCodec, AVCodecContext*, avcodec_alloc_context3, nullptr,
                       (const AVCodec* codec), (codec))
VELMIRA_FFMPEG_FORWARD(avCodec, const AVCodec*, avcodec_find_decoder, nullptr, (enum AVCodecID id),
                       (id))
VELMIRA_FFMPEG_FREE(avCodec, avcodec_free_context, AVCodecContext** avctx, avctx, *)
VELMIRA_FFMPEG_FORWARD(avCodec, int, avcodec_open2, AVERROR(ENOSYS),
                       (AVCodecContext * avctx, const AVCodec* codec, AVDictionary** options),
                       (avctx, codec, options))
VELMIRA_FFMPEG_FORWARD(avCodec, int, avcodec_parameters_to_context, AVERROR(ENOSYS),
                       (AVCodecContext * codec, const AVCodecParameters* par), (codec, par))
VELMIRA_FFMPEG_FORWARD(avCodec, int, avcodec_receive_frame, AVERROR(ENOSYS),
                       (AVCodecContext * avctx, AVFrame* frame), (avctx, frame))
VELMIRA_FFMPEG_FORWARD(avCodec, int, avcodec_send_packet, AVERROR(ENOSYS),
                       (AVCodecContext * avctx, const AVPacket* avpkt), (avctx, avpkt))

// libavformat
VELMIRA_FFMPEG_FORWARD(avFormat, const AVInputFormat*, av_demuxer_iterate, nullptr, (void** opaque),
                       (opaque))
VELMIRA_FFMPEG_FORWARD(avFormat, int, av_find_best_stream, AVERROR_STREAM_NOT_FOUND,
                       (AVFormatContext * ic, enum AVMediaType type, int wanted_stream_nb,
                        int related_stream, const AVCodec** decoder_ret, int flags),
                       (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
VELMIRA_FFMPEG_FORWARD(avFormat, AVRational, av_guess_frame_rate, (AVRational{0, 1}),
                       (AVFormatContext * ctx, AVStream* stream, AVFrame* frame),
                       (ctx, stream, frame))
VELMIRA_FFMPEG_FORWARD(avFormat, int, av_read_frame, AVERROR_EOF,
                       (AVFormatContext * s, AVPacket* pkt), (s, pkt))
VELMIRA_FFMPEG_FORWARD(avFormat, AVFormatContext*, avformat_alloc_context, nullptr, (void), ())
VELMIRA_FFMPEG_FREE(avFormat, avformat_close_input, AVFormatContext** s, s, *)
VELMIRA_FFMPEG_FORWARD(avFormat, int, avformat_find_stream_info, AVERROR(ENOSYS),
                       (AVFormatContext * ic, AVDictionary** options), (ic, options))
VELMIRA_FFMPEG_FORWARD(avFormat, int, avformat_open_input, AVERROR(ENOSYS),
                       (AVFormatContext * *ps, const char* url, const AVInputFormat* fmt,
                        AVDictionary** options),
                       (ps, url, fmt, options))

// libswscale
VELMIRA_FFMPEG_FORWARD(swScale, SwsContext*, sws_getCachedContext, nullptr,
                       (SwsContext * context, int srcW, int srcH, enum AVPixelFormat srcFormat,
                        int dstW, int dstH, enum AVPixelFormat dstFormat, int flags,
                        SwsFilter* srcFilter, SwsFilter* dstFilter, const double* param),
                       (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter,
                        dstFilter, param))
VELMIRA_FFMPEG_FREE(swScale, sws_freeContext, SwsContext* swsContext, swsContext, )
VELMIRA_FFMPEG_FORWARD(swScale, int, sws_scale, AVERROR(ENOSYS),
                       (SwsContext * c, const uint8_t* const srcSlice[], const int srcStride[],
                        int srcSliceY, int srcSliceH, uint8_t* const dst[], const int dstStride[]),
                       (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))

// libswresample
VELMIRA_FFMPEG_FORWARD(swResample, int, swr_alloc_set_opts2, AVERROR(ENOSYS),
                       (SwrContext * *ps, AVChannelLayout* out_ch_layout,
                        enum AVSampleFormat out_sample_fmt, int out_sample_rate,
                        AVChannelLayout* in_ch_layout, enum AVSampleFormat in_sample_fmt,
                        int in_sample_rate, int log_offset, void* log_ctx),
                       (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout,
                        in_sample_fmt, in_sample_rate, log_offset, log_ctx))
VELMIRA_FFMPEG_FORWARD(swResample, int, swr_convert, AVERROR(ENOSYS),
                       (SwrContext * s, uint8_t** out, int out_count, const uint8_t** in,
                        int in_count),
                       (s, out, out_count, in, in_count))
VELMIRA_FFMPEG_FREE(swResample, swr_free, SwrContext** s, s, *)
VELMIRA_FFMPEG_FORWARD(swResample, int, swr_get_out_samples, AVERROR(ENOSYS),
                       (SwrContext * s, int in_samples), (s, in_samples))
VELMIRA_FFMPEG_FORWARD(swResample, int, swr_init, AVERROR(ENOSYS), (SwrContext * s), (s))
