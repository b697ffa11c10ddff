#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "sound/sound.h"

namespace velmira::test {

// Mono 16-bit frames with the given values.
inline std::vector<std::uint8_t> pcm16(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> out(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto u = static_cast<std::uint16_t>(samples[i]);
        out[2 * i] = static_cast<std::uint8_t>(u & 0xFF);
        out[2 * i + 1] = static_cast<std::uint8_t>(u >> 8);
    }
    return out;
}

// Values first, first + 1, …, count of them.
inline std::vector<std::int16_t> ramp(std::int16_t first, std::int32_t count) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(first + i);
    return out;
}

// A decoder over PCM bytes in memory, with an optional loop part that follows the main part
// (as a decoder with a companion file does) and an optional decoding error once a number of
// bytes has been read.
class CFakeSound : public ISound {
public:
    CFakeSound(std::int32_t rate, std::int32_t bits, std::int32_t channels,
               std::vector<std::uint8_t> main, std::vector<std::uint8_t> loop = {})
        : rate_(rate),
          bits_(bits),
          channels_(channels),
          main_(std::move(main)),
          loop_(std::move(loop)) {}

    // read returns -1 once `bytes` bytes have been delivered since the last restart.
    void failAfter(std::uint64_t bytes) { failAfter_ = bytes; }
    // Sizes reported instead of the real ones.
    void reportSizes(std::uint32_t size, std::uint32_t loopSize) {
        reportedSize_ = size;
        reportedLoopSize_ = loopSize;
        reportSizes_ = true;
    }

    int restarts = 0;
    int rewinds = 0;

    bool open(std::shared_ptr<CFile>) override { return false; }
    void close() override {}
    std::int32_t read(void* destination, std::int32_t byteCount) override {
        auto* out = static_cast<std::uint8_t*>(destination);
        std::int32_t written = 0;
        while (written < byteCount) {
            if (delivered_ >= failAfter_) return written > 0 ? written : -1;
            const std::vector<std::uint8_t>& part = inLoop_ ? loop_ : main_;
            if (offset_ == part.size()) {
                if (inLoop_ || loop_.empty()) break;
                inLoop_ = true;
                offset_ = 0;
                continue;
            }
            std::uint64_t n = std::min<std::uint64_t>(part.size() - offset_, byteCount - written);
            n = std::min(n, failAfter_ - delivered_);
            std::memcpy(out + written, part.data() + offset_, n);
            offset_ += n;
            written += static_cast<std::int32_t>(n);
            delivered_ += n;
        }
        return written;
    }
    void rewind() override {
        ++rewinds;
        offset_ = 0;
    }
    void restart() override {
        ++restarts;
        inLoop_ = false;
        offset_ = 0;
        delivered_ = 0;
    }
    std::int32_t sampleRate() const override { return rate_; }
    std::int32_t bitsPerSample() const override { return bits_; }
    std::int32_t channels() const override { return channels_; }
    std::uint32_t size() const override {
        return reportSizes_ ? reportedSize_ : static_cast<std::uint32_t>(main_.size());
    }
    std::uint32_t loopSize() const override {
        return reportSizes_ ? reportedLoopSize_ : static_cast<std::uint32_t>(loop_.size());
    }

private:
    std::int32_t rate_, bits_, channels_;
    std::vector<std::uint8_t> main_, loop_;
    bool inLoop_ = false;
    std::size_t offset_ = 0;
    std::uint64_t delivered_ = 0;
    std::uint64_t failAfter_ = UINT64_MAX;
    bool reportSizes_ = false;
    std::uint32_t reportedSize_ = 0, reportedLoopSize_ = 0;
};

}  // namespace velmira::test
