// Feeds arbitrary bytes to the MJA reader: every indexed frame must lie inside the input,
// and the first frames are decoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fs/memory.h"
#include "render/jpeg_image.h"
#include "fs/memory_file.h"
#include "render/mja_file.h"
#include "render/surface.h"

namespace {

// libjpeg allocates the image before decoding it: skip declared sizes whose allocation
// alone would dominate the run.
bool smallEnough(const std::uint8_t* data, std::size_t size) {
    int width = 0;
    int height = 0;
    return velmira::CJpg::imageSize(data, size, width, height) ||
           std::int64_t{width} * height <= (1 << 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmira;
    CMjaFile mja;
    if (mja.open(std::make_shared<CMemoryFile>(CMemory::copyOf(data, size), "fuzz.mja"))) return 0;
    if (mja.framesPerSecond() < 1 || mja.framesPerSecond() > CMjaFile::kMaxFramesPerSecond)
        std::abort();
    for (const CMjaFile::CFrame& f : mja.frames()) {
        if (std::uint64_t{f.colourOffset} + f.colourSize > size ||
            std::uint64_t{f.alphaOffset} + f.alphaSize > size)
            std::abort();
    }
    for (int i = 0; i < mja.frameCount() && i < 4; ++i) {
        const CMjaFile::CFrame& f = mja.frames()[static_cast<std::size_t>(i)];
        if (!smallEnough(data + f.colourOffset, f.colourSize) ||
            !smallEnough(data + f.alphaOffset, f.alphaSize))
            continue;
        CSurface s;
        mja.decodeFrame(i, s);
    }
    if (mja.frameForTime(0x7FFFFFFFu, 0) < 0) std::abort();
    return 0;
}
