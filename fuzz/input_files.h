// A file factory for fuzz targets whose reader opens its input by name through the file
// layer: the one name given opens the fuzz input, every other name opens as a memory file
// would (and fails).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "fs/file_factory.h"
#include "fs/memory.h"
#include "fs/memory_file.h"

namespace velmira::fuzz {

class CInputFiles : public CFileFactory {
public:
    CInputFiles(std::string name, const std::uint8_t* data, std::size_t size)
        : name_(std::move(name)), bytes_(CMemory::copyOf(data, size)) {}
    std::shared_ptr<CFile> create() override { return std::make_shared<File>(name_, bytes_); }

private:
    class File : public CMemoryFile {
    public:
        File(std::string name, CMemory bytes) : name_(std::move(name)), bytes_(std::move(bytes)) {}
        bool open(std::string_view name) override {
            if (name != name_) return CMemoryFile::open(name);
            assign(bytes_, std::string(name));
            return false;
        }

    private:
        std::string name_;
        CMemory bytes_;
    };
    std::string name_;
    CMemory bytes_;
};

}  // namespace velmira::fuzz
