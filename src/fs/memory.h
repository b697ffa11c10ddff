#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmira {

// A view on a shared, reference-counted byte array: the array, an offset into it and a
// size. Copies share the array; the array is freed with its last holder. A default-made
// view holds no array and has size 0.
class CMemory {
public:
    using Array = std::vector<std::uint8_t>;

    CMemory() = default;
    // Allocates a new zero-filled array of `size` bytes, viewed whole.
    explicit CMemory(std::size_t size);
    // Takes over `bytes` as a new array, viewed whole.
    explicit CMemory(Array&& bytes);
    // Shares `array`. The view is clamped to the array, so it never reaches past its end.
    CMemory(std::shared_ptr<Array> array, std::size_t offset, std::size_t size);
    // A part of another view (clamped to that view), sharing its array.
    CMemory(const CMemory& other, std::size_t offset, std::size_t size);

    CMemory(const CMemory&) = default;
    CMemory(CMemory&&) = default;
    CMemory& operator=(const CMemory&) = default;
    CMemory& operator=(CMemory&&) = default;
    virtual ~CMemory();

    // A new array holding a copy of `size` bytes at `data`.
    static CMemory copyOf(const void* data, std::size_t size);

    std::uint8_t* data() { return array_ ? array_->data() + offset_ : nullptr; }
    const std::uint8_t* data() const { return array_ ? array_->data() + offset_ : nullptr; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    const std::shared_ptr<Array>& array() const { return array_; }
    std::size_t offset() const { return offset_; }

private:
    std::shared_ptr<Array> array_;
    std::size_t offset_ = 0;
    std::size_t size_ = 0;
};

}  // namespace velmira
