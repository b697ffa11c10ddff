/*
 * Serves reads, seeks and size queries from a CMemory held in the object, with its own 64-bit
 * position; assign() opens it (the constructor and clone() go through it), and close() drops the
 * bytes and the name.
 */
#include "fs/memory_file.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace velmira {

CMemoryFile::CMemoryFile(CMemory bytes, std::string name) {
    assign(std::move(bytes), std::move(name));
}

void CMemoryFile::assign(CMemory bytes, std::string name) {
    if (isOpen()) close();
    bytes_ = std::move(bytes);
    name_ = std::move(name);
    position_ = 0;
    markOpenWithoutStream();
}

std::shared_ptr<CFile> CMemoryFile::clone(bool copyState) {
    auto copy = std::make_shared<CMemoryFile>();
    copy->setEncoding(encoding());
    // With copyState the copy takes over the bytes, name and position, and this object is then
    // closed, so the state moves rather than being duplicated; the byte array itself stays shared,
    // not copied.
    if (copyState && isOpen()) {
        copy->assign(bytes_, name_);
        copy->position_ = position_;
        close();
    }
    return copy;
}

bool CMemoryFile::open(std::string_view) {
    if (isOpen()) close();
    return true;
}

std::uint32_t CMemoryFile::read(void* dst, std::uint32_t count) {
    if (!isOpen() || count == 0) return 0;
    const auto total = static_cast<std::int64_t>(bytes_.size());
    // A position past the end, left there by a seek, reads nothing rather than failing.
    if (position_ >= total) return 0;
    // Example: 10 bytes, position 7, count 5 copies 3 bytes and leaves position 10.
    const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(count, total - position_));
    std::memcpy(dst, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

int CMemoryFile::seek(std::int32_t offset, int origin) {
    if (!isOpen()) return -1;
    std::int64_t base;
    switch (origin) {
        case 0:
            base = 0;
            break;
        case 1:
            base = position_;
            break;
        case 2:
            base = static_cast<std::int64_t>(bytes_.size());
            break;
        default:
            return -1;
    }
    const std::int64_t target = base + offset;
    // Targets may pass the end of the bytes, but must fit the int32 that tell() returns.
    if (target < 0 || target > INT32_MAX) return -1;
    position_ = target;
    return 0;
}

std::int32_t CMemoryFile::tell() {
    return isOpen() ? static_cast<std::int32_t>(position_) : -1;
}

std::int32_t CMemoryFile::size() {
    if (!isOpen() || bytes_.size() > static_cast<std::size_t>(INT32_MAX)) return -1;
    return static_cast<std::int32_t>(bytes_.size());
}

int CMemoryFile::close() {
    if (!isOpen()) return -1;
    CFile::close();  // clears the open mark; there is no stream
    bytes_ = CMemory();
    name_.clear();
    position_ = 0;
    return 0;
}

std::string CMemoryFile::fileName() const {
    return name_;
}

}  // namespace velmira
