#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fs/file.h"
#include "render/image_loader.h"

namespace velmira {

// A growable block of bytes that an encoder appends to. A buffer made without a capacity
// has no storage: it only counts what is appended. A buffer with storage doubles its
// capacity (as often as needed) when a piece does not fit and moves its bytes to the
// larger block.
class COutputBuffer {
public:
    COutputBuffer() = default;
    // Storage of `capacity` bytes (at least 1).
    explicit COutputBuffer(std::size_t capacity);

    // Appends `count` bytes; true when the larger block cannot be allocated (nothing is
    // appended then).
    bool append(const void* data, std::size_t count);
    // Size back to 0; the storage is kept.
    void reset() { size_ = 0; }

    bool counting() const { return !data_; }
    const std::uint8_t* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }

private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

// PNG images: decoding (every colour type, see load), text comments, and encoding with
// text comments for screenshots.
class CPng : public IImageLoader {
public:
    using Comments = std::map<std::string, std::string>;

    // "png", "PNG".
    void extensions(std::vector<std::string>& out) const override;
    // Decodes the PNG at the file's position into blue, green, red, alpha rows:
    //   gray (1-16 bits)                -> format 0
    //   RGB (8, 16 bits)                -> format 1, alpha byte 255
    //   palette with a tRNS chunk       -> format 2, else format 1
    //   gray + alpha, RGBA              -> format 2 (gray copied to the three colours)
    // 16-bit samples are rounded to 8 bits: v / 257 to the nearest, (v * 255 + 32895) >> 16.
    bool load(ISurface& surface, CFile& file) override;
    // The same from bytes in memory.
    bool decode(ISurface& surface, const std::uint8_t* data, std::size_t size);

    // Reads every "tEXt" chunk into `out` (key up to the first zero byte, value after it; a
    // repeated key keeps the last value) until "IEND". True when the file is not a PNG or
    // ends (or a chunk length runs) before "IEND".
    bool readComments(CFile& file, Comments& out);

    // Encodes `surface` (format 0 gray, 1 RGB, 2 RGBA; 8 bits, no interlace, no filter) at
    // zlib `compressionLevel` (0-9, -1 for zlib's default) into `out`, which is emptied first.
    // Every comment is written as an uncompressed "tEXt" chunk before the image data; keys must be
    // 1-79 bytes. True on failure (no pixels, invalid format or key, out of memory).
    bool save(ISurface& surface, COutputBuffer& out, int compressionLevel,
              const Comments& comments);
    bool save(ISurface& surface, COutputBuffer& out, int compressionLevel);

    // Whether load reads the whole file into memory before decoding (the default) or
    // streams it from the file.
    void setReadWholeFile(bool whole) { readWholeFile_ = whole; }
    bool readWholeFile() const { return readWholeFile_; }

private:
    bool readWholeFile_ = true;
};

}  // namespace velmira
