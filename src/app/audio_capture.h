#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace velmira {

// Writes the frames a headless run mixes into a 16-bit stereo WAVE file, so authors (and
// tests) can listen to or inspect what the game played. The sizes in the header are filled
// in when the file is closed.
class CAudioCapture {
public:
    CAudioCapture() = default;
    ~CAudioCapture();
    CAudioCapture(const CAudioCapture&) = delete;
    CAudioCapture& operator=(const CAudioCapture&) = delete;

    // True on failure, with the reason in `error`.
    bool open(const std::string& path, std::int32_t sampleRate, std::string& error);
    void append(const std::int16_t* frames, std::int32_t frameCount);
    // Completes the header; true when anything could not be written.
    bool close();

private:
    std::FILE* file_ = nullptr;
    std::uint64_t dataBytes_ = 0;
    std::int32_t sampleRate_ = 0;
    bool failed_ = false;
};

}  // namespace velmira
