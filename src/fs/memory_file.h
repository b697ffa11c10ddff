#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fs/file.h"
#include "fs/memory.h"

namespace velmira {

// A read-only file object over bytes held in memory: decoders that take a CFile can read
// an image that is already in memory (a frame of a container, data from the network, test
// and fuzz input) without touching the file system. It behaves like an open plain file:
// reads stop at the end, seeks may go past the end (later reads return 0).
class CMemoryFile : public CFile {
public:
    CMemoryFile() = default;
    // Opened on `bytes` under `name`.
    explicit CMemoryFile(CMemory bytes, std::string name = {});

    // Opens this object on `bytes` under `name`, closing what was open.
    void assign(CMemory bytes, std::string name = {});

    std::shared_ptr<CFile> clone(bool copyState) override;
    // There is no file system behind this object: opening a name fails (and closes it).
    // Subclasses may look names up and call assign().
    bool open(std::string_view name) override;
    std::uint32_t read(void* dst, std::uint32_t count) override;
    int seek(std::int32_t offset, int origin) override;
    std::int32_t tell() override;
    std::int32_t size() override;
    int close() override;
    std::string fileName() const override;

private:
    CMemory bytes_;
    std::string name_;
    std::int64_t position_ = 0;
};

}  // namespace velmira
