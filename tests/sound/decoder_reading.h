#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fs/memory.h"
#include "fs/memory_file.h"
#include "sound/sound.h"

namespace velmira::test {

// What a decoder delivers, read in pieces of `piece` bytes until it gives 0; `error` is set
// when it gives -1 (reading stops there). At most `limit` bytes, so a decoder that never
// ends cannot hang a test.
struct Decoded {
    std::string bytes;
    bool error = false;
    int calls = 0;
};

inline Decoded readAll(ISound& sound, std::int32_t piece = 4096, std::size_t limit = 64u << 20) {
    Decoded out;
    std::vector<char> buffer(static_cast<std::size_t>(piece));
    while (out.bytes.size() < limit) {
        const std::int32_t n = sound.read(buffer.data(), piece);
        ++out.calls;
        if (n < 0) {
            out.error = true;
            break;
        }
        if (n == 0) break;
        out.bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return out;
}

// An open in-memory file holding `bytes` under `name`.
inline std::shared_ptr<CFile> memoryFile(const std::string& bytes,
                                         const std::string& name = "sound") {
    return std::make_shared<CMemoryFile>(CMemory::copyOf(bytes.data(), bytes.size()), name);
}

// Little-endian 16-bit sample `index` of `bytes`.
inline std::int16_t sample16(const std::string& bytes, std::size_t index) {
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[index * 2]) |
                                     static_cast<std::uint8_t>(bytes[index * 2 + 1]) << 8);
}

// Equal byte strings; on a difference, the sizes and the first differing offset instead of
// the bytes themselves.
inline ::testing::AssertionResult sameBytes(const std::string& actual,
                                            const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return ::testing::AssertionFailure() << actual.size() << " bytes, expected " << expected.size()
                                         << "; first difference at byte " << at;
}

}  // namespace velmira::test
