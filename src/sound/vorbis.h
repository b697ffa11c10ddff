#pragma once

#include <cstdint>
#include <memory>

#include "sound/loop_part.h"

namespace velmira {

// An Ogg Vorbis stream, decoded by libvorbisfile into 16-bit signed little-endian
// interleaved samples, one or two channels.
class CVorbis : public CSoundWithLoopPart {
public:
    CVorbis();
    ~CVorbis() override;

    // Opens the stream and keeps the file; true when it is not an Ogg Vorbis stream, or has
    // more than two channels, or links of different rates or channel counts.
    bool open(std::shared_ptr<CFile> file) override;
    void close() override;
    std::int32_t sampleRate() const override { return sampleRate_; }
    std::int32_t bitsPerSample() const override { return 16; }
    std::int32_t channels() const override { return channels_; }
    std::uint32_t size() const override { return totalBytes_; }

protected:
    // A decoding error is kept: every later read gives -1 until the part is rewound, so a
    // damaged stream is never heard from some other point as if nothing had happened.
    std::int32_t readPart(std::uint8_t* destination, std::int32_t byteCount) override;
    void rewindPart() override;
    std::shared_ptr<CSoundWithLoopPart> makeLoopPart() const override;

private:
    struct CState;
    // The library's decoder on `file` from its first byte; none when it is no Ogg Vorbis
    // stream.
    static std::unique_ptr<CState> openStream(CFile& file);

    std::shared_ptr<CFile> file_;
    std::unique_ptr<CState> state_;
    std::int32_t sampleRate_ = 0;
    std::int32_t channels_ = 0;
    std::uint32_t totalBytes_ = 0;
    bool failed_ = false;
};

}  // namespace velmira
