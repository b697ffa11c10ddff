// Feeds arbitrary bytes as a WAVE file named "in_a.wav", whose loop part "in_b.wav" is the
// same bytes: the header walk, every read (in odd pieces, whole frames only), the move into
// the loop part, rewinding inside it, and a restart.
#include <cstddef>
#include <cstdint>

#include "fuzz_sound_input.h"
#include "sound/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velmira::CWave wave;
    velmira::fuzz::readEverything(wave, data, size, "in_a.wav");
    return 0;
}
