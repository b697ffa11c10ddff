/*
 * Writes interleaved 16-bit stereo frames to a WAVE file. open writes the 44-byte header with zero
 * sizes, append turns each sample into little-endian bytes and counts them, and close seeks back
 * to rewrite the header with the final size. The destructor calls close, so a capture that is
 * never closed still gets its header. Failures after open are collected in failed_ and reported
 * only by close.
 */
#include "app/audio_capture.h"

#include <cerrno>
#include <cstring>

namespace velmira {

namespace {

void put16(unsigned char* at, std::uint32_t v) {
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* at, std::uint32_t v) {
    put16(at, v & 0xFFFFu);
    put16(at + 2, v >> 16);
}

// The 44-byte header of a PCM WAVE file of `dataBytes` 16-bit stereo bytes.
void makeHeader(unsigned char* header, std::int32_t sampleRate, std::uint32_t dataBytes) {
    std::memcpy(header, "RIFF", 4);
    put32(header + 4, 36 + dataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put32(header + 16, 16);
    put16(header + 20, 1);
    put16(header + 22, 2);
    put32(header + 24, static_cast<std::uint32_t>(sampleRate));
    // Four bytes a frame, so 44100 Hz gives 176400 bytes a second.
    put32(header + 28, static_cast<std::uint32_t>(sampleRate) * 4);
    put16(header + 32, 4);
    put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    put32(header + 40, dataBytes);
}

// A RIFF size field holds 32 bits; a longer capture keeps its samples but says the most it
// can (about six hours at 44100 Hz).
constexpr std::uint64_t kMaxData = 0xFFFFFFFFull - 36 - 3;

}  // namespace

CAudioCapture::~CAudioCapture() {
    close();
}

bool CAudioCapture::open(const std::string& path, std::int32_t sampleRate, std::string& error) {
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = std::strerror(errno);
        return true;
    }
    unsigned char header[44];
    makeHeader(header, sampleRate, 0);
    // A failed header write is kept for close to report; open itself still succeeds.
    failed_ = std::fwrite(header, 1, sizeof header, file_) != sizeof header;
    dataBytes_ = 0;
    sampleRate_ = sampleRate;
    return false;
}

void CAudioCapture::append(const std::int16_t* frames, std::int32_t frameCount) {
    if (!file_ || frameCount <= 0) return;
    // Each frame is two values, written in 4096-byte pieces of 1024 frames each, the last piece
    // shorter.
    unsigned char bytes[4096];
    std::size_t used = 0;
    for (std::int32_t i = 0; i < frameCount * 2; ++i) {
        put16(bytes + used, static_cast<std::uint16_t>(frames[i]));
        used += 2;
        if (used == sizeof bytes || i + 1 == frameCount * 2) {
            if (std::fwrite(bytes, 1, used, file_) != used) failed_ = true;
            dataBytes_ += used;
            used = 0;
        }
    }
}

bool CAudioCapture::close() {
    // False when nothing is open.
    if (!file_) return false;
    unsigned char header[44];
    // kMaxData is 4294967256, a multiple of 4, so a clamped header still claims whole frames.
    makeHeader(header, sampleRate_,
               static_cast<std::uint32_t>(dataBytes_ < kMaxData ? dataBytes_ : kMaxData));
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(header, 1, 44, file_) != 44)
        failed_ = true;
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return failed_;
}

}  // namespace velmira
