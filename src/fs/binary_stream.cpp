/*
 * Collects written bytes in a list of growing chunks and, on finish(), joins them into one buffer
 * that later reads take bytes from. write() keeps chunkUsed_ and chunkRoom_ for the last chunk
 * only, finish() cuts that chunk and copies every chunk in order, and attach() puts a ready buffer
 * in place for reading instead. position_ is shared: writes advance it by the bytes written and
 * readBytes() advances it over the read buffer, so after writing and finish() a caller sets the
 * position back before reading.
 */
#include "fs/binary_stream.h"

#include <algorithm>
#include <cstring>

namespace velmira {

CBinaryStream::CBinaryStream(std::size_t minimumChunkSize)
    : minimumChunkSize_(minimumChunkSize == 0 ? 1 : minimumChunkSize) {}

CBinaryStream::~CBinaryStream() = default;

void CBinaryStream::write(const void* bytes, std::size_t count) {
    const auto* from = static_cast<const std::uint8_t*>(bytes);
    position_ += count;
    while (count != 0) {
        if (chunkRoom_ == 0) {
            // Example with minimum 1024: a first write of 10 bytes opens a 1024-byte chunk; once
            // those 1024 bytes are used, a write of 5 bytes opens max(2048, 5, 1024) = 2048 bytes,
            // so chunk sizes roughly double.
            const std::size_t size = std::max({chunkUsed_ * 2, count, minimumChunkSize_});
            chunks_.emplace_back(size);
            chunkUsed_ = 0;
            chunkRoom_ = size;
        }
        const std::size_t n = std::min(count, chunkRoom_);
        std::memcpy(chunks_.back().data() + chunkUsed_, from, n);
        chunkUsed_ += n;
        chunkRoom_ -= n;
        from += n;
        count -= n;
    }
}

CMemory CBinaryStream::finish() {
    if (chunks_.empty()) {
        buffer_ = CMemory();
        return buffer_;
    }
    // The room is set to 0 so that a later write opens a new chunk rather than writing past the
    // cut length.
    chunks_.back() = CMemory(chunks_.back(), 0, chunkUsed_);
    chunkRoom_ = 0;
    std::size_t total = 0;
    for (const CMemory& chunk : chunks_)
        total += chunk.size();
    CMemory joined(total);
    std::size_t at = 0;
    for (const CMemory& chunk : chunks_) {
        if (chunk.size() != 0) std::memcpy(joined.data() + at, chunk.data(), chunk.size());
        at += chunk.size();
    }
    buffer_ = joined;
    return joined;
}

void CBinaryStream::attach(const CMemory& memory) {
    chunks_.clear();
    chunkUsed_ = 0;
    chunkRoom_ = 0;
    buffer_ = memory;
    position_ = 0;
}

std::size_t CBinaryStream::readBytes(void* dest, std::size_t count) {
    const std::size_t size = buffer_.size();
    // Written as count > size - position_ so the sum cannot overflow; a position set past the end
    // reads nothing.
    if (position_ > size || count > size - position_) return 0;
    if (count != 0) std::memcpy(dest, buffer_.data() + position_, count);
    position_ += count;
    return count;
}

void CBinaryStream::reset() {
    chunks_.clear();
    buffer_ = CMemory();
    position_ = 0;
    chunkUsed_ = 0;
    chunkRoom_ = 0;
}

std::vector<std::size_t> CBinaryStream::chunkSizes() const {
    std::vector<std::size_t> sizes;
    sizes.reserve(chunks_.size());
    for (const CMemory& chunk : chunks_)
        sizes.push_back(chunk.size());
    return sizes;
}

}  // namespace velmira
