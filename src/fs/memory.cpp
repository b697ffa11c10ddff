/*
 * Builds byte views over shared arrays; each sub-view is clamped to what it is cut from, so offset
 * plus size never passes the array's end.
 */
#include "fs/memory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velmira {

CMemory::CMemory(std::size_t size) : array_(std::make_shared<Array>(size)), size_(size) {}

CMemory::CMemory(Array&& bytes)
    : array_(std::make_shared<Array>(std::move(bytes))), size_(array_->size()) {}

CMemory::CMemory(std::shared_ptr<Array> array, std::size_t offset, std::size_t size)
    : array_(std::move(array)) {
    const std::size_t total = array_ ? array_->size() : 0;
    // A null array counts as 0 bytes. Example: a 10-byte array with offset 12 and size 5 gives
    // offset 10 and size 0.
    offset_ = std::min(offset, total);
    size_ = std::min(size, total - offset_);
}

CMemory::CMemory(const CMemory& other, std::size_t offset, std::size_t size)
    : array_(other.array_) {
    const std::size_t start = std::min(offset, other.size_);
    // Offsets add up: cutting at 3 from a view that starts at 4 gives a view starting at 7 of the
    // array.
    offset_ = other.offset_ + start;
    size_ = std::min(size, other.size_ - start);
}

CMemory::~CMemory() = default;

CMemory CMemory::copyOf(const void* data, std::size_t size) {
    CMemory m(size);
    if (size != 0) std::memcpy(m.data(), data, size);
    return m;
}

}  // namespace velmira
