#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fs/memory.h"

namespace velmira {

// The container every save file shares: "BOW", a kind byte, the format version, the body's
// length and the body as one zlib stream.
//
//   offset 0  "BOW"
//          3  kind: 'S' game save, 'G' global file, 'X' system file
//          4  version (32-bit little-endian), written as 1003
//          8  length of the uncompressed body (versions 1002 and later)
//         12  the zlib stream
//
// Versions 1000 and 1001 hold the body uncompressed from offset 8, with no length field.
namespace save_container {

inline constexpr char kGameKind = 'S';
inline constexpr char kGlobalKind = 'G';
inline constexpr char kSystemKind = 'X';
inline constexpr std::int32_t kVersion = 1003;
inline constexpr std::int32_t kOldestVersion = 1000;
inline constexpr std::int32_t kNewestVersion = 1099;
// Bodies are never larger than this, written or read: a length field claiming more is
// damage, not a reason to allocate.
inline constexpr std::size_t kMaxBodySize = 256u * 1024u * 1024u;
// The deflate level written. The format allows any level; readers inflate them all.
inline constexpr int kDefaultLevel = 1;

}  // namespace save_container

// A container read back: its kind, version, the read mode its body is in (the serializer's
// 0 trailer table, 1 inline table) and the body.
struct CSaveContainer {
    char kind = 0;
    std::int32_t version = 0;
    int readMode = 0;
    CMemory body;
};

// The whole file for `body` of `kind`, deflated at `level` (0-9). Empty only when deflate
// itself failed or the body is larger than the format allows.
std::string encodeSaveContainer(char kind, const CMemory& body,
                                int level = save_container::kDefaultLevel);

// Reads a whole file. True on failure, with `error` saying why in plain words; the file
// must be complete: for versions 1002 and later a 12-byte header and one zlib stream that
// ends exactly at the end of the file and inflates to exactly the stated length.
bool decodeSaveContainer(std::string_view bytes, CSaveContainer& out, std::string& error);

}  // namespace velmira
