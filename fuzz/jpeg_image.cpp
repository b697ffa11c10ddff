// Feeds arbitrary bytes to the JPEG decoder as a file, and, when a second start-of-image
// marker follows, as a colour image (before it) with an alpha image (from it on).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fs/memory.h"
#include "render/jpeg_image.h"
#include "fs/memory_file.h"
#include "render/surface.h"

namespace {

// libjpeg allocates the image before decoding it: skip declared sizes whose allocation
// alone would dominate the run.
bool smallEnough(const std::uint8_t* data, std::size_t size) {
    int width = 0;
    int height = 0;
    return !velmira::CJpg::imageSize(data, size, width, height) &&
           std::int64_t{width} * height <= (1 << 22);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmira;
    CJpg jpg;
    if (smallEnough(data, size)) {
        CMemoryFile file(CMemory::copyOf(data, size), "fuzz.jpg");
        CSurface s;
        if (!jpg.load(s, file) && s.format() != kSurfaceFormatOpaque &&
            s.format() != kSurfaceFormatMask)
            std::abort();
    }
    for (std::size_t split = 2; split + 1 < size; ++split) {
        if (data[split] != 0xFF || data[split + 1] != 0xD8) continue;
        if (smallEnough(data, split) && smallEnough(data + split, size - split)) {
            CSurface s;
            if (!jpg.decode(s, data, split, data + split, size - split) &&
                s.format() != kSurfaceFormatAlpha)
                std::abort();
        }
        break;
    }
    return 0;
}
