#include "support/sound_fixtures.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmira::test {

namespace {

void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putChunk(std::string& out, const std::string& tag, const std::string& body,
              std::int64_t length = -1) {
    out += tag.substr(0, 4);
    put32(out, static_cast<std::uint32_t>(length >= 0 ? length : std::int64_t(body.size())));
    out += body;
    if (body.size() % 2) out += '\0';
}

void appendPage(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header),
               static_cast<std::size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
}

}  // namespace

std::string pcm16Ramp(std::uint32_t frames, int channels, std::int16_t first) {
    std::string out;
    out.reserve(std::size_t{frames} * channels * 2);
    for (std::uint32_t i = 0; i < frames * static_cast<std::uint32_t>(channels); ++i)
        put16(out, static_cast<std::uint16_t>(first + i));
    return out;
}

std::string pcm8Ramp(std::uint32_t frames, int channels, std::uint8_t first) {
    std::string out;
    for (std::uint32_t i = 0; i < frames * static_cast<std::uint32_t>(channels); ++i)
        out += static_cast<char>(static_cast<std::uint8_t>(first + i));
    return out;
}

std::string waveFile(const WaveFormat& f, const std::string& pcm) {
    const int blockAlign = f.blockAlign >= 0 ? f.blockAlign : f.channels * (f.bitsPerSample / 8);
    const std::int64_t bytesPerSecond =
        f.bytesPerSecond >= 0 ? f.bytesPerSecond : std::int64_t{blockAlign} * f.sampleRate;

    std::string format;
    put16(format, static_cast<std::uint32_t>(f.formatTag));
    put16(format, static_cast<std::uint32_t>(f.channels));
    put32(format, f.sampleRate);
    put32(format, static_cast<std::uint32_t>(bytesPerSecond));
    put16(format, static_cast<std::uint32_t>(blockAlign));
    put16(format, static_cast<std::uint32_t>(f.bitsPerSample));
    format += f.formatExtra;

    std::string body = "WAVE";
    for (const WaveChunk& c : f.beforeFormat)
        putChunk(body, c.tag, c.body);
    putChunk(body, "fmt ", format);
    for (const WaveChunk& c : f.beforeData)
        putChunk(body, c.tag, c.body);
    putChunk(body, "data", pcm, f.dataLength);
    for (const WaveChunk& c : f.afterData)
        putChunk(body, c.tag, c.body);

    std::string out = "RIFF";
    put32(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

std::vector<std::int16_t> oggVorbisSource(std::uint32_t frames, int channels, int sampleRate,
                                          double frequency, double amplitude) {
    std::vector<std::int16_t> out(std::size_t{frames} * channels);
    const double step = 2.0 * std::numbers::pi * frequency / sampleRate;
    for (std::uint32_t f = 0; f < frames; ++f) {
        const auto v =
            static_cast<std::int16_t>(std::lround(std::sin(step * f) * amplitude * 32767.0));
        for (int c = 0; c < channels; ++c)
            out[std::size_t{f} * channels + c] = v;
    }
    return out;
}

std::string oggVorbisFile(std::uint32_t frames, int channels, int sampleRate, double frequency,
                          double amplitude) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, sampleRate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x56454C4D);

    std::string out;
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage(out, page);

    const std::vector<std::int16_t> source =
        oggVorbisSource(frames, channels, sampleRate, frequency, amplitude);
    constexpr std::uint32_t kChunk = 1024;
    std::uint32_t done = 0;
    for (bool ended = false; !ended;) {
        const std::uint32_t n = std::min(kChunk, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
            ended = true;
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (std::uint32_t f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c)
                    buffer[c][f] = source[std::size_t{done + f} * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    appendPage(out, page);
            }
        }
        if (ended) {
            // Everything is analysed once the end is written: out with the last page.
            while (ogg_stream_flush(&stream, &page) != 0)
                appendPage(out, page);
        }
    }

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace velmira::test
