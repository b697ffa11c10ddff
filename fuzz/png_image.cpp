// Feeds arbitrary bytes to the PNG decoder (read whole and streamed, which must agree) and
// to the text-chunk walker. A decoded image must survive an encode / decode round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fs/memory.h"
#include "fs/memory_file.h"
#include "render/png_image.h"
#include "render/surface.h"

namespace {

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

bool samePixels(velmira::CSurface& a, velmira::CSurface& b) {
    return a.format() == b.format() && a.width() == b.width() && a.height() == b.height() &&
           (a.byteSize() == 0 || std::memcmp(a.row(0), b.row(0), a.byteSize()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmira;
    // The surface is allocated from the declared size before any image data is read: skip
    // declared sizes whose allocation alone would dominate the run.
    if (size >= 24 && std::uint64_t{bigEndian32(data + 16)} * bigEndian32(data + 20) > (1u << 22))
        return 0;
    CMemoryFile file(CMemory::copyOf(data, size), "fuzz.png");
    CPng png;
    CSurface whole;
    const bool failed = png.load(whole, file);

    png.setReadWholeFile(false);
    file.seek(0, 0);
    CSurface streamed;
    if (png.load(streamed, file) != failed) std::abort();
    if (!failed && !samePixels(whole, streamed)) std::abort();

    file.seek(0, 0);
    CPng::Comments comments;
    png.readComments(file, comments);

    if (!failed && whole.byteSize() <= (1 << 16)) {
        COutputBuffer out(1024);
        if (png.save(whole, out, 1)) std::abort();
        CSurface again;
        if (png.decode(again, out.data(), out.size()) || !samePixels(whole, again)) std::abort();
    }
    return 0;
}
