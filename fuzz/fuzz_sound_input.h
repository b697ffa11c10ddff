// The input of the decoder fuzz targets: the fuzz bytes as a file, with the file's loop
// part made of the same bytes, and a decoder read through every path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fs/memory.h"
#include "fs/memory_file.h"
#include "sound/sound.h"

namespace velmira::fuzz {

// A memory file that opens any name ending in "_b" + extension on the same bytes, the way a
// game's file object opens the loop part beside the main file.
class CInputFile : public CMemoryFile {
public:
    CInputFile(CMemory bytes, std::string name)
        : CMemoryFile(bytes, std::move(name)), bytes_(bytes) {}
    explicit CInputFile(CMemory bytes) : bytes_(std::move(bytes)) {}
    std::shared_ptr<CFile> clone(bool) override { return std::make_shared<CInputFile>(bytes_); }
    bool open(std::string_view name) override {
        if (name.find("_b.") == std::string_view::npos) return CMemoryFile::open(name);
        assign(bytes_, std::string(name));
        return false;
    }

private:
    CMemory bytes_;
};

inline void readEverything(ISound& sound, const std::uint8_t* data, std::size_t size,
                           const char* name) {
    auto file = std::make_shared<CInputFile>(CMemory::copyOf(data, size), name);
    if (sound.open(file)) return;
    const std::int32_t frame = sound.channels() * sound.bitsPerSample() / 8;
    if (frame <= 0 || sound.sampleRate() <= 0) __builtin_trap();
    // Whole sound, main and loop part, in pieces of an odd size; then the loop part again
    // after a rewind, then part of the main part after a restart.
    std::uint8_t buffer[1021];
    std::uint64_t total = 0;
    for (int pass = 0; pass < 3; ++pass) {
        for (int reads = 0; reads < 4096; ++reads) {
            const std::int32_t n = sound.read(buffer, sizeof buffer);
            if (n <= 0) break;
            if (n > static_cast<std::int32_t>(sizeof buffer) || n % frame != 0) __builtin_trap();
            total += static_cast<std::uint32_t>(n);
        }
        if (pass == 0)
            sound.rewind();
        else
            sound.restart();
    }
    if (total == UINT64_MAX) __builtin_trap();
    sound.close();
}

}  // namespace velmira::fuzz
