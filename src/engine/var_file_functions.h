#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmira {

// The file queries of the `var` tag. They only read: names open through the engine's file
// layer (plain files, archive entries, magic paths), and nothing is ever written.

// The CRC-32 of zlib (reflected polynomial 0xEDB88320) continued over `size` more bytes;
// start with 0.
std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t size);

// Size of the pieces a checksummed file is read in.
constexpr std::uint32_t kCrcChunkSize = 1048576;

// The CRC-32 of the file `name` opened through the file layer, read in kCrcChunkSize
// pieces; std::nullopt when it does not open.
std::optional<std::uint32_t> fileCrc32(std::string_view name);

// Hexadecimal without leading zeros ("0" for 0), "0x" first with `zeroX`, digits A-F with
// `capitals`.
std::string formatCrc32(std::uint32_t crc, bool zeroX, bool capitals);

// A path with the charset it is written in.
struct CharsetPath {
    std::string path;
    int charset;
};

// The path that names `file` (a scenario name in `charset`) inside `saveFolder` (the save
// folder as the system names it), as if the save folder were the current folder: a relative
// name becomes the UTF-8 system path inside the folder; an absolute name (leading slash or
// backslash), a name that is not valid in `charset`, or any name when the save folder is
// unknown, stays as it is, in `charset`.
CharsetPath pathInSaveFolder(std::string_view saveFolder, std::string_view file, int charset);

}  // namespace velmira
