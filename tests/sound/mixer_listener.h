#pragma once

#include <cstdint>
#include <vector>

#include "sound/audio_mixer.h"

namespace velmira::test {

// Stands in for the device: asks the mixer for frames and keeps what each side would play.
class CListener {
public:
    explicit CListener(CAudioMixer& mixer) : mixer_(mixer) {}

    void listen(std::int32_t frames) {
        std::vector<std::int16_t> block(static_cast<std::size_t>(frames) * 2);
        mixer_.render(block.data(), frames);
        for (std::int32_t i = 0; i < frames; ++i) {
            left.push_back(block[2 * static_cast<std::size_t>(i)]);
            right.push_back(block[2 * static_cast<std::size_t>(i) + 1]);
        }
    }

    // The samples heard so far with the silent ones left out.
    std::vector<std::int32_t> sounding() const {
        std::vector<std::int32_t> out;
        for (std::int32_t s : left)
            if (s != 0) out.push_back(s);
        return out;
    }

    std::vector<std::int32_t> left;
    std::vector<std::int32_t> right;

private:
    CAudioMixer& mixer_;
};

}  // namespace velmira::test
