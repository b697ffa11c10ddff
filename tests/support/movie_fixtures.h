#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Movie files made by the tests themselves with FFmpeg's encoders: solid-colour pictures of
// known colours and a constant sound level, so a screenshot or a recording says which part of
// the movie was showing or heard.
namespace velmira::test {

struct MovieSpec {
    // The container, as FFmpeg names it ("avi", "matroska", "mpeg", "wav"...).
    std::string container = "avi";
    // The video encoder ("mpeg4", "mpeg1video"...); empty: no video stream.
    std::string videoCodec = "mpeg4";
    int width = 64;
    int height = 48;
    int framesPerSecond = 10;
    // One picture per entry, 0xRRGGBB; the movie lasts colours.size() / framesPerSecond
    // seconds.
    std::vector<std::uint32_t> colours = {0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF};
    // A mono pcm_s16le stream of this constant level over the movie's length; no audio stream
    // when false. `audioSeconds` > 0 sets the length of the sound instead (for a movie without
    // video).
    bool audio = true;
    std::int32_t sampleRate = 44100;
    std::int16_t level = 8000;
    double audioSeconds = 0;
};

// Writes the movie to `path`; true on failure.
bool writeMovie(const std::string& path, const MovieSpec& spec);

}  // namespace velmira::test
