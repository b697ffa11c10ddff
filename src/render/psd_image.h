#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fs/file.h"
#include "render/image_loader.h"

namespace velmira {

// Photoshop documents: the merged (flattened) image of an 8-bit RGB document with 3 or 4
// channels, stored raw or PackBits-packed. Layer records are not read.
class CPsdLoader : public IImageLoader {
public:
    // The largest width and height a document may declare.
    static constexpr int kMaxSide = 30000;

    // "psd", "PSD".
    void extensions(std::vector<std::string>& out) const override;
    // Reads the rest of the file and decodes its merged image: format 1 for 3 channels
    // (alpha byte 255), format 2 for 4.
    bool load(ISurface& surface, CFile& file) override;
    // The same from bytes in memory. Every size is checked against the data: the sides must
    // be 1 to kMaxSide, the sections must lie inside the data, raw planes must all be
    // present, and a packed row must unpack to exactly its width from exactly its bytes.
    bool decode(ISurface& surface, const std::uint8_t* data, std::size_t size);
};

}  // namespace velmira
