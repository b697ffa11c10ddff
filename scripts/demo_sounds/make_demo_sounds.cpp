// Writes the demo game's sounds: a music theme as an intro part and a loop part (Ogg Vorbis),
// a chime (WAVE) and a short voice line (Ogg Vorbis). Everything is synthesised here, so the
// demo ships no recordings. Build and run from the repository root:
//   g++ -O2 -std=c++20 scripts/demo_sounds/make_demo_sounds.cpp -lvorbisenc -lvorbis -logg
//       -o build/make_demo_sounds
//   build/make_demo_sounds demo
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Interleaved samples in -1 … 1.
struct Pcm {
    // Interleaved, so two seconds of stereo at 44100 Hz are 176400 samples and 88200 frames.
    int rate = 44100;
    int channels = 2;
    std::vector<float> samples;
    std::size_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

// Equal temperament with note 69 at 440 Hz: note 60 gives 440 × 2^(-9/12) ≈ 261.6 Hz.
double midiToHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// A soft plucked note: two partials under an exponential decay, with a short attack.
void addNote(Pcm& pcm, double start, double length, int note, double gain, double pan) {
    const double hz = midiToHz(note);
    const auto first = static_cast<std::size_t>(start * pcm.rate);
    const auto count = static_cast<std::size_t>(length * pcm.rate);
    // The frames() bound cuts a note that runs past the buffer's end instead of writing beyond it.
    for (std::size_t i = 0; i < count && first + i < pcm.frames(); ++i) {
        const double t = static_cast<double>(i) / pcm.rate;
        // A 10 ms linear attack times a decay that falls to e^-3, about 5 %, at the end of
        // `length`.
        const double envelope = std::min(1.0, t / 0.01) * std::exp(-3.0 * t / length);
        const double v =
            gain * envelope * (std::sin(2 * kPi * hz * t) + 0.3 * std::sin(4 * kPi * hz * t));
        float* frame = &pcm.samples[(first + i) * static_cast<std::size_t>(pcm.channels)];
        // Values are added, so overlapping notes sum and can leave -1 … 1; writeWave clamps them.
        if (pcm.channels == 1) {
            frame[0] += static_cast<float>(v);
        } else {
            // Pan runs from -1 (left) to 1 (right): pan 0 gives 0.7 on each side, and pan -0.4
            // gives 0.98 left and 0.42 right.
            frame[0] += static_cast<float>(v * (1.0 - pan) * 0.5 * 1.4);
            frame[1] += static_cast<float>(v * (1.0 + pan) * 0.5 * 1.4);
        }
    }
}

Pcm silence(double seconds, int rate, int channels) {
    Pcm pcm;
    pcm.rate = rate;
    pcm.channels = channels;
    pcm.samples.assign(static_cast<std::size_t>(seconds * rate) * channels, 0.0f);
    return pcm;
}

// True on success; false when the file can't be opened, the encoder rejects the settings or
// closing fails.
bool writeOgg(const std::string& path, const Pcm& pcm, float quality) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, pcm.channels, pcm.rate, quality) != 0) return false;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 20261214);
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // Flushing puts the header packets on their own pages, so audio begins on a new page.
    while (ogg_stream_flush(&stream, &page) != 0) {
        std::fwrite(page.header, 1, page.header_len, out);
        std::fwrite(page.body, 1, page.body_len, out);
    }
    const std::size_t frames = pcm.frames();
    std::size_t done = 0;
    bool eos = false;
    while (!eos) {
        // Up to 1024 frames go in each pass; once all are in, chunk is 0 and writing 0 frames
        // marks the end of input. The 88200 intro frames take 86 full chunks and one of 136. The
        // loop ends when the end-of-stream page has been written.
        const std::size_t chunk = std::min<std::size_t>(1024, frames - done);
        if (chunk == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            // The encoder's buffer is planar, one array per channel.
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
            for (std::size_t i = 0; i < chunk; ++i)
                for (int c = 0; c < pcm.channels; ++c)
                    buffer[c][i] = pcm.samples[(done + i) * pcm.channels + c];
            vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));
            done += chunk;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (!eos && ogg_stream_pageout(&stream, &page) != 0) {
                    std::fwrite(page.header, 1, page.header_len, out);
                    std::fwrite(page.body, 1, page.body_len, out);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return std::fclose(out) == 0;
}

void put16(std::FILE* out, std::uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, out);
}
void put32(std::FILE* out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

bool writeWave(const std::string& path, const Pcm& pcm) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    // Two bytes a sample, and the RIFF size counts 36 header bytes plus the data, so the chime's
    // 13230 samples give 26460 data bytes and a RIFF size of 26496.
    const auto bytes = static_cast<std::uint32_t>(pcm.samples.size() * 2);
    std::fwrite("RIFF", 1, 4, out);
    put32(out, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, out);
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<std::uint16_t>(pcm.channels));
    put32(out, static_cast<std::uint32_t>(pcm.rate));
    put32(out, static_cast<std::uint32_t>(pcm.rate * pcm.channels * 2));
    put16(out, static_cast<std::uint16_t>(pcm.channels * 2));
    put16(out, 16);
    std::fwrite("data", 1, 4, out);
    put32(out, bytes);
    for (float s : pcm.samples) {
        // Clamped, scaled by 32767 and rounded: 0.5 becomes 16384. The int16_t cast keeps the
        // two's-complement bits for put16.
        const double v = std::max(-1.0, std::min(1.0, static_cast<double>(s)));
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))));
    }
    return std::fclose(out) == 0;
}

// The theme: an intro that climbs a major arpeggio, then a four-chord loop of 4 seconds.
Pcm themeIntro() {
    // Notes a quarter second apart, panned alternately; the last, at 1.75 s, is cut by the 2 s
    // buffer.
    Pcm pcm = silence(2.0, 44100, 2);
    const int notes[] = {60, 64, 67, 72, 76, 79, 84, 79};
    for (int i = 0; i < 8; ++i)
        addNote(pcm, i * 0.25, 0.6, notes[i], 0.18, i % 2 ? 0.4 : -0.4);
    return pcm;
}

Pcm themeLoop() {
    Pcm pcm = silence(4.0, 44100, 2);
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    // Each one-second bar has four 0.45 s notes cycling through the chord an octave up (indices 0,
    // 1, 2, 0), over its root an octave down.
    for (int bar = 0; bar < 4; ++bar) {
        for (int beat = 0; beat < 4; ++beat) {
            const double t = bar * 1.0 + beat * 0.25;
            addNote(pcm, t, 0.45, chords[bar][beat % 3] + 12, 0.14, beat % 2 ? 0.5 : -0.5);
        }
        addNote(pcm, bar * 1.0, 0.95, chords[bar][0] - 12, 0.2, 0.0);
    }
    return pcm;
}

Pcm chime() {
    Pcm pcm = silence(0.6, 22050, 1);
    addNote(pcm, 0.0, 0.6, 88, 0.3, 0.0);
    addNote(pcm, 0.08, 0.5, 93, 0.25, 0.0);
    return pcm;
}

// A voice-like "ah-oh": a buzzing source through two moving formant resonances.
Pcm voiceLine() {
    Pcm pcm = silence(1.2, 22050, 1);
    double phase = 0, y1a = 0, y2a = 0, y1b = 0, y2b = 0;
    for (std::size_t i = 0; i < pcm.frames(); ++i) {
        const double t = static_cast<double>(i) / pcm.rate;
        // Pitch wobbles ±40 Hz around 210 Hz at 1.3 Hz and falls 30 Hz a second.
        const double pitch = 210 + 40 * std::sin(2 * kPi * 1.3 * t) - 30 * t;
        phase += pitch / pcm.rate;
        // The fractional part of the accumulated phase, mapped to -1 … 1, is a sawtooth that
        // follows the pitch without jumps.
        const double source = 2.0 * (phase - std::floor(phase)) - 1.0;
        const double mix = std::min(1.0, t / 0.9);
        // The resonances glide from 800 and 1200 Hz to 450 and 800 Hz over 0.9 s, then hold.
        const double f1 = 800 - 350 * mix, f2 = 1200 - 400 * mix;
        auto resonate = [&](double f, double& y1, double& y2) {
            // A two-pole resonator with poles of radius 0.97 at f; y1 and y2 carry its last two
            // outputs between samples.
            const double r = 0.97, c = 2 * r * std::cos(2 * kPi * f / pcm.rate);
            const double y = source * (1 - r) + c * y1 - r * r * y2;
            y2 = y1;
            y1 = y;
            return y;
        };
        // A 50 ms fade-in, and a 150 ms fade-out that reaches 0 at the 1.2 s end.
        const double envelope = std::min(1.0, t / 0.05) * std::min(1.0, (1.2 - t) / 0.15);
        pcm.samples[i] = static_cast<float>(
            0.9 * envelope * (resonate(f1, y1a, y2a) + 0.6 * resonate(f2, y1b, y2b)));
    }
    return pcm;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit 2 for wrong usage and 1 when any file failed. The bgm, se and voice folders must
    // already exist.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_sounds GAME_FOLDER\n");
        return 2;
    }
    const std::string game = argv[1];
    // Each write runs before `&& ok` is tested, so one failure doesn't skip the later files.
    bool ok = writeOgg(game + "/bgm/theme_a.ogg", themeIntro(), 0.1f);
    ok = writeOgg(game + "/bgm/theme_b.ogg", themeLoop(), 0.1f) && ok;
    ok = writeWave(game + "/se/chime.wav", chime()) && ok;
    ok = writeOgg(game + "/voice/hero001.ogg", voiceLine(), 0.1f) && ok;
    if (!ok) std::fprintf(stderr, "make_demo_sounds: could not write every file\n");
    return ok ? 0 : 1;
}
