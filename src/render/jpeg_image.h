#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fs/file.h"
#include "render/image_loader.h"

namespace velmira {

// JPEG images, and JPEG colour frames with a separate grayscale JPEG as their alpha (the
// frames of the engine's MJA movies).
class CJpg : public IImageLoader {
public:
    // "jpg", "jpeg", "JPG", "JPEG".
    void extensions(std::vector<std::string>& out) const override;
    // Reads the rest of the file and decodes it without alpha. Safe to call from several
    // threads at once.
    bool load(ISurface& surface, CFile& file) override;
    // Decodes the JPEG in `data` (which must start with 0xFF 0xD8) into `surface`: colour
    // makes format 1, or format 2 when `alphaData` is given; grayscale without alpha makes
    // format 0; anything else fails. With alpha, `alphaData` is decoded first as grayscale
    // into this object's scratch plane and must have the colour image's width and height;
    // it becomes the fourth byte of every pixel. A truncated image fails. With alpha, one
    // object decodes on one thread at a time (the scratch plane is its own).
    bool decode(ISurface& surface, const std::uint8_t* data, std::size_t size,
                const std::uint8_t* alphaData = nullptr, std::size_t alphaSize = 0);

    // The width and height that the JPEG in `data` declares, read from its header only.
    static bool imageSize(const std::uint8_t* data, std::size_t size, int& width, int& height);

private:
    std::vector<std::uint8_t> alphaPlane_;
};

}  // namespace velmira
