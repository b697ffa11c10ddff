#pragma once

#include <cstdint>
#include <memory>

#include "sound/loop_part.h"

namespace velmira {

// A RIFF/WAVE file of uncompressed PCM: 8-bit unsigned or 16-bit signed samples, one or two
// channels. The samples are read straight from the file's "data" chunk.
class CWave : public CSoundWithLoopPart {
public:
    CWave();
    ~CWave() override;

    // Reads the "fmt " and "data" chunks (skipping any others, with the pad byte after a
    // chunk of odd length) and keeps the file; true when it is not a WAVE file of the
    // accepted kind. A "data" chunk longer than the file is cut to what the file holds, and
    // its length to whole frames.
    bool open(std::shared_ptr<CFile> file) override;
    void close() override;
    std::int32_t sampleRate() const override { return sampleRate_; }
    std::int32_t bitsPerSample() const override { return bitsPerSample_; }
    std::int32_t channels() const override { return channels_; }
    std::uint32_t size() const override { return dataSize_; }

protected:
    std::int32_t readPart(std::uint8_t* destination, std::int32_t byteCount) override;
    void rewindPart() override;
    std::shared_ptr<CSoundWithLoopPart> makeLoopPart() const override;

private:
    std::shared_ptr<CFile> file_;
    std::int32_t sampleRate_ = 0;
    std::int16_t bitsPerSample_ = 0;
    std::int16_t channels_ = 0;
    std::uint32_t dataSize_ = 0;
    std::uint32_t dataOffset_ = 0;
    std::uint32_t bytesRead_ = 0;
};

}  // namespace velmira
