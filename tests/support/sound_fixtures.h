#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Sound files made by the tests themselves: WAVE files with any header values and extra
// chunks, and Ogg Vorbis files encoded on the spot. Bytes are held in std::string, as the
// other fixture helpers do (writeFile in temp_dir.h writes them).
namespace velmira::test {

// 16-bit little-endian samples counting up from `first` (wrapping at 16 bits), one value per
// sample, channels interleaved: frame f of channel c holds first + f * channels + c. A test
// that reads them back knows exactly where in the sound it is.
std::string pcm16Ramp(std::uint32_t frames, int channels, std::int16_t first = 0);
// 8-bit unsigned samples counting up from `first` (wrapping at 8 bits) in the same way.
std::string pcm8Ramp(std::uint32_t frames, int channels, std::uint8_t first = 0);

// A RIFF chunk: tag and body. The body may have odd length; the pad byte is added.
struct WaveChunk {
    std::string tag;
    std::string body;
};

// A WAVE file's header values. Block align and bytes per second are derived from the
// others unless set; the "data" length field is the PCM's length unless set.
struct WaveFormat {
    int formatTag = 1;
    int channels = 1;
    std::uint32_t sampleRate = 22050;
    int bitsPerSample = 16;
    int blockAlign = -1;
    std::int64_t bytesPerSecond = -1;
    std::int64_t dataLength = -1;
    // Extra bytes at the end of the "fmt " chunk body (a format chunk longer than 16).
    std::string formatExtra;
    std::vector<WaveChunk> beforeFormat;
    std::vector<WaveChunk> beforeData;
    std::vector<WaveChunk> afterData;
};

// A whole WAVE file holding `pcm` as its "data" chunk (a pad byte follows odd-length data).
std::string waveFile(const WaveFormat& format, const std::string& pcm);

// An Ogg Vorbis file of `frames` sample frames: a sine of `frequency` Hz at `amplitude`
// (0-1) in every channel, or silence when the amplitude is 0. Encoded with a fixed stream
// serial number, so the same arguments give the same bytes.
std::string oggVorbisFile(std::uint32_t frames, int channels = 1, int sampleRate = 22050,
                          double frequency = 440.0, double amplitude = 0.5);
// The samples oggVorbisFile() encodes, as 16-bit values: frame f of channel c at
// f * channels + c.
std::vector<std::int16_t> oggVorbisSource(std::uint32_t frames, int channels, int sampleRate,
                                          double frequency, double amplitude);

}  // namespace velmira::test
