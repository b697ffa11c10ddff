#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fs/memory.h"

namespace velmira {

// A growable byte stream. Writes append to a list of chunks; finish() joins them into one
// buffer, which is also the buffer that reads take bytes from. attach() reads an existing
// buffer instead. Used for serialized records and archive indices.
class CBinaryStream {
public:
    static constexpr std::size_t kDefaultMinimumChunkSize = 1024;

    explicit CBinaryStream(std::size_t minimumChunkSize = kDefaultMinimumChunkSize);
    virtual ~CBinaryStream();

    // Appends `count` bytes. A full chunk is followed by a new one of the largest of: twice
    // the bytes written into the chunk before, the bytes still to write, and the minimum
    // chunk size. A write larger than the room left fills the chunk and goes on in a new one.
    void write(const void* bytes, std::size_t count);

    // All written bytes in order as one new buffer (the last chunk is cut to its used
    // length first); the buffer also becomes the read buffer. Empty when nothing was
    // written. The position is not changed.
    CMemory finish();

    // Drops every chunk and reads from `memory`, from position 0.
    void attach(const CMemory& memory);

    // Copies `count` bytes of the read buffer at the position and advances, only when they
    // all lie inside the buffer; otherwise copies nothing, leaves `dest` untouched and
    // keeps the position. Returns the bytes copied (`count` or 0).
    std::size_t readBytes(void* dest, std::size_t count);

    std::size_t position() const { return position_; }
    void setPosition(std::size_t position) { position_ = position; }

    // Drops chunks and read buffer; position 0.
    void reset();

    const CMemory& buffer() const { return buffer_; }
    std::size_t minimumChunkSize() const { return minimumChunkSize_; }
    void setMinimumChunkSize(std::size_t size) { minimumChunkSize_ = size == 0 ? 1 : size; }
    // Allocated sizes of the write chunks, in order (the last one cut by finish()).
    std::vector<std::size_t> chunkSizes() const;

private:
    std::vector<CMemory> chunks_;
    CMemory buffer_;
    std::size_t minimumChunkSize_;
    std::size_t position_ = 0;
    std::size_t chunkUsed_ = 0;
    std::size_t chunkRoom_ = 0;
};

}  // namespace velmira
