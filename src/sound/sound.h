#pragma once

#include <cstdint>
#include <memory>

namespace velmira {

class CFile;

// A decoder: turns one sound file (and its optional loop part) into interleaved
// little-endian PCM, 8-bit unsigned or 16-bit signed, one or two channels.
//
// A file whose name without extension ends in "_a" may have a loop part: the file with the
// same folder and extension whose stem ends in "_b". The main part plays once, then the loop
// part; looping repeats only the loop part.
class ISound {
public:
    virtual ~ISound() = default;
    // Reads the header from an opened file and keeps the file; true on failure.
    virtual bool open(std::shared_ptr<CFile> file) = 0;
    virtual void close() = 0;
    // Writes at most `byteCount` PCM bytes (whole sample frames) to `destination`, moving from
    // the main part into the loop part within one call; the number written, 0 at the end,
    // -1 on a decoding error.
    virtual std::int32_t read(void* destination, std::int32_t byteCount) = 0;
    // Back to the loop start: in the loop part, its first sample (the main part is not heard
    // again); otherwise the first sample of the main part.
    virtual void rewind() = 0;
    // Back to the first sample of the main part, wherever the decoder is: a sound played
    // again from the start hears its intro again.
    virtual void restart() = 0;
    virtual std::int32_t sampleRate() const = 0;
    // 8 or 16.
    virtual std::int32_t bitsPerSample() const = 0;
    // 1 or 2.
    virtual std::int32_t channels() const = 0;
    // PCM bytes of the main part.
    virtual std::uint32_t size() const = 0;
    // PCM bytes of the loop part, 0 without one.
    virtual std::uint32_t loopSize() const = 0;
};

}  // namespace velmira
