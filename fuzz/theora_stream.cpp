// Feeds arbitrary bytes to the Ogg demultiplexer and the Theora decoder: the headers are read,
// a few packets decoded, and each picture converted through the picture window, as a video
// layer does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fs/memory.h"
#include "fs/memory_file.h"
#include "video/theora_stream.h"
#include "video/yuv_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmira;
    CTheoraStream stream;
    // Small frames only: the decoder allocates the whole frame before reading any of it.
    if (stream.open(std::make_shared<CMemoryFile>(CMemory::copyOf(data, size), "fuzz.ogv"),
                    std::int64_t{512} * 512))
        return 0;
    const th_info& info = stream.info();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(info.pic_width) * info.pic_height * 4);
    bool skip = false;
    for (int i = 0; i < 8; ++i) {
        const CTheoraStream::EPacket packet = stream.next(i % 2 == 1, skip);
        if (packet == CTheoraStream::EPacket::kEnd) break;
        if (packet != CTheoraStream::EPacket::kPicture) continue;
        const th_ycbcr_buffer& planes = stream.picture();
        const CYuvPicture picture = stream.yuvPicture();
        CMaskPicture mask{planes[0].data, planes[0].stride, planes[0].width / 2,
                          planes[0].height / 3};
        convertPicture(picture, &mask, out.data(), picture.width * 4, picture.width, picture.height,
                       yuvRowFunction());
    }
    return 0;
}
