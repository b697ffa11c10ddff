#include "support/theora_fixtures.h"

#include <cstring>
#include <vector>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

namespace velmira::test {

namespace {

void appendPage(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header),
               static_cast<std::size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
}

void flushAll(std::string& out, ogg_stream_state& stream) {
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) > 0)
        appendPage(out, page);
}

// One packet of the extra stream on a page of its own.
void extraPacket(std::string& out, ogg_stream_state& stream, std::int64_t number, bool bos) {
    std::string body = "extra stream packet " + std::to_string(number);
    ogg_packet packet{};
    packet.packet = reinterpret_cast<unsigned char*>(body.data());
    packet.bytes = static_cast<long>(body.size());
    packet.b_o_s = bos ? 1 : 0;
    packet.granulepos = number;
    packet.packetno = number;
    ogg_stream_packetin(&stream, &packet);
    flushAll(out, stream);
}

}  // namespace

std::function<Yuv(int, int, int)> solidFrames(std::vector<Yuv> colours) {
    return [colours = std::move(colours)](int frame, int, int) {
        return colours[static_cast<std::size_t>(frame) % colours.size()];
    };
}

std::string encodeTheora(const TheoraClip& clip) {
    th_info info;
    th_info_init(&info);
    const int frameWidth = clip.frameWidth ? clip.frameWidth : (clip.picX + clip.width + 15) & ~15;
    const int frameHeight =
        clip.frameHeight ? clip.frameHeight : (clip.picY + clip.height + 15) & ~15;
    info.frame_width = static_cast<ogg_uint32_t>(frameWidth);
    info.frame_height = static_cast<ogg_uint32_t>(frameHeight);
    info.pic_width = static_cast<ogg_uint32_t>(clip.width);
    info.pic_height = static_cast<ogg_uint32_t>(clip.height);
    info.pic_x = static_cast<ogg_uint32_t>(clip.picX);
    info.pic_y = static_cast<ogg_uint32_t>(clip.picY);
    info.fps_numerator = static_cast<ogg_uint32_t>(clip.fpsNumerator);
    info.fps_denominator = static_cast<ogg_uint32_t>(clip.fpsDenominator);
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = static_cast<th_pixel_fmt>(clip.pixelFormat);
    info.target_bitrate = 0;
    info.quality = clip.quality;
    int shift = 0;
    while ((1 << shift) < clip.keyframeInterval)
        ++shift;
    info.keyframe_granule_shift = shift < 1 ? 1 : shift;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    if (!encoder) return {};
    ogg_uint32_t interval = static_cast<ogg_uint32_t>(clip.keyframeInterval);
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &interval, sizeof(interval));

    std::string out;
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x7E0A);
    ogg_stream_state extra;
    ogg_stream_init(&extra, 0x0E47);
    std::int64_t extraNumber = 0;

    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    bool first = true;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        if (first) {
            // The identification header alone on the first page; the other streams' first
            // pages follow it before any other header page.
            flushAll(out, stream);
            if (clip.extraStream) extraPacket(out, extra, extraNumber++, true);
            first = false;
        }
    }
    flushAll(out, stream);
    th_comment_clear(&comment);

    const int hs = clip.pixelFormat == TH_PF_444 ? 0 : 1;
    const int vs = clip.pixelFormat == TH_PF_420 ? 1 : 0;
    std::vector<unsigned char> planes[3];
    planes[0].resize(static_cast<std::size_t>(frameWidth) * frameHeight);
    const int chromaWidth = frameWidth >> hs;
    const int chromaHeight = frameHeight >> vs;
    planes[1].resize(static_cast<std::size_t>(chromaWidth) * chromaHeight);
    planes[2].resize(planes[1].size());
    const auto colourAt = [&clip](int frame, int fx, int fy) {
        const int x = fx - clip.picX;
        const int y = fy - clip.picY;
        if (x < 0 || y < 0 || x >= clip.width || y >= clip.height) return clip.border;
        return clip.pixel ? clip.pixel(frame, x, y) : Yuv{128, 128, 128};
    };
    for (int f = 0; f < clip.frames; ++f) {
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < frameWidth; ++x)
                planes[0][static_cast<std::size_t>(y) * frameWidth + x] = colourAt(f, x, y).y;
        for (int y = 0; y < chromaHeight; ++y) {
            for (int x = 0; x < chromaWidth; ++x) {
                // A chroma sample takes the colour of a pixel of its block inside the picture,
                // so a picture at an odd offset keeps its own chroma at the edge.
                Yuv c = colourAt(f, x << hs, y << vs);
                for (int by = 0; by <= vs; ++by)
                    for (int bx = 0; bx <= hs; ++bx) {
                        const int px = (x << hs) + bx - clip.picX;
                        const int py = (y << vs) + by - clip.picY;
                        if (px >= 0 && py >= 0 && px < clip.width && py < clip.height)
                            c = colourAt(f, (x << hs) + bx, (y << vs) + by);
                    }
                planes[1][static_cast<std::size_t>(y) * chromaWidth + x] = c.cb;
                planes[2][static_cast<std::size_t>(y) * chromaWidth + x] = c.cr;
            }
        }
        th_ycbcr_buffer buffer;
        buffer[0] = {frameWidth, frameHeight, frameWidth, planes[0].data()};
        buffer[1] = {chromaWidth, chromaHeight, chromaWidth, planes[1].data()};
        buffer[2] = {chromaWidth, chromaHeight, chromaWidth, planes[2].data()};
        int dup = static_cast<std::size_t>(f) < clip.duplicates.size()
                      ? clip.duplicates[static_cast<std::size_t>(f)]
                      : 0;
        if (dup > 0) th_encode_ctl(encoder, TH_ENCCTL_SET_DUP_COUNT, &dup, sizeof(dup));
        th_encode_ycbcr_in(encoder, buffer);
        const int last = f + 1 == clip.frames ? 1 : 0;
        while (th_encode_packetout(encoder, last, &packet) > 0) {
            ogg_stream_packetin(&stream, &packet);
            flushAll(out, stream);
            if (clip.extraStream) extraPacket(out, extra, extraNumber++, false);
        }
    }
    flushAll(out, stream);
    ogg_stream_clear(&stream);
    ogg_stream_clear(&extra);
    th_encode_free(encoder);
    return out;
}

}  // namespace velmira::test

namespace velmira::test {

Yuv demoScreenBackground(int frame) {
    static const Yuv kColours[] = {{81, 90, 240},  {145, 54, 34},  {41, 240, 110},
                                   {210, 16, 146}, {170, 166, 16}, {106, 202, 222}};
    return kColours[(frame / 5) % 6];
}

TheoraClip demoScreenClip() {
    TheoraClip clip;
    clip.width = 96;
    clip.height = 64;
    clip.fpsNumerator = 15;
    clip.frames = 30;
    clip.keyframeInterval = 15;
    clip.pixel = [](int frame, int x, int) {
        const int bar = frame * 96 / 30;
        if (x >= bar && x < bar + 8) return Yuv{235, 128, 128};
        return demoScreenBackground(frame);
    };
    return clip;
}

}  // namespace velmira::test
