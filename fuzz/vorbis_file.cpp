// Feeds arbitrary bytes as an Ogg Vorbis file named "in_a.ogg", whose loop part "in_b.ogg"
// is the same bytes: libvorbisfile through the file callbacks, every read, the move into the
// loop part, rewinding inside it, and a restart.
#include <cstddef>
#include <cstdint>

#include "fuzz_sound_input.h"
#include "sound/vorbis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velmira::CVorbis vorbis;
    velmira::fuzz::readEverything(vorbis, data, size, "in_a.ogg");
    return 0;
}
