// Feeds arbitrary bytes to the PSD merged-image decoder. Declared sizes are checked
// against the data by the decoder itself, so no input is skipped here.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fs/memory.h"
#include "fs/memory_file.h"
#include "render/psd_image.h"
#include "render/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmira;
    CMemoryFile file(CMemory::copyOf(data, size), "fuzz.psd");
    CPsdLoader psd;
    CSurface s;
    if (!psd.load(s, file)) {
        // A decoded image can never be larger than the data can describe.
        if (s.width() < 1 || s.height() < 1 || s.width() > CPsdLoader::kMaxSide ||
            s.height() > CPsdLoader::kMaxSide)
            std::abort();
    }
    return 0;
}
