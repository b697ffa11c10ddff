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

// The engine path that names `file` inside `saveFolder`, as if the save folder were the
// current folder: a relative name is appended after a backslash; an absolute name (leading
// slash or backslash), or any name when the save folder is unknown, stays as it is.
std::string pathInSaveFolder(std::string_view saveFolder, std::string_view file);

}  // namespace velmira
