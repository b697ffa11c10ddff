#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmira {

// Shared facts of the `.pfs` pack archive format, used by the engine's archive lookup and
// by the archive builder.
//
// Layout: "pf", one ASCII version digit, then a 32-bit little-endian value (version 0: the
// entry count; versions 1-9: the index size). Version 0 follows with 268-byte records;
// versions 1-5 carry a serialized index in the inline table layout, versions 6-9 in the
// trailer table layout. Versions 3, 5, 7 and 9 XOR the index with the 20-byte index key;
// versions 4, 5, 8 and 9 XOR every entry's bytes with the SHA-1 digest of the plain index.

constexpr std::string_view kArchiveSuffix = ".pfs";
constexpr std::size_t kArchiveHeaderSize = 7;
constexpr std::size_t kArchiveV0RecordSize = 268;
constexpr std::size_t kArchiveV0PathSize = 260;
constexpr int kArchivePatchCount = 1000;  // NAME.000 to NAME.999

constexpr std::size_t kArchiveKeySize = 20;
using CArchiveKey = std::array<std::uint8_t, kArchiveKeySize>;

// The index key used unless a setting replaces it.
constexpr CArchiveKey kDefaultPackIndexKey = {0x5a, 0x17, 0xc3, 0x8e, 0x42, 0x9d, 0x06,
                                              0xf1, 0x7b, 0x2c, 0xe8, 0x91, 0x34, 0xad,
                                              0x60, 0xdb, 0x0f, 0xb5, 0x48, 0x23};

// The environment variable that replaces the index key: 40 hexadecimal digits.
constexpr const char* kPackKeyEnvironment = "VELMIRA_PACK_KEY";

// The index key in force: the one given to setPackIndexKey, else the one from the
// environment (read once), else the default. Safe from any thread. Archives already loaded
// keep the key they were read with until the archive caches are cleared.
CArchiveKey packIndexKey();
void setPackIndexKey(const CArchiveKey& key);
// Forgets a key set by setPackIndexKey, so the environment or the default applies again.
void resetPackIndexKey();

// 40 hexadecimal digits (either case) as a key; std::nullopt for anything else.
std::optional<CArchiveKey> parseArchiveKey(std::string_view hex);
std::string formatArchiveKey(const CArchiveKey& key);

inline bool archiveIndexIsKeyed(int version) {
    return version == 3 || version == 5 || version == 7 || version == 9;
}
inline bool archivePayloadIsScrambled(int version) {
    return version == 4 || version == 5 || version == 8 || version == 9;
}
inline bool archiveIndexIsInline(int version) {
    return version >= 1 && version <= 5;
}

// The SHA-1 digest of `size` bytes, in the published byte order.
CArchiveKey sha1Digest(const void* data, std::size_t size);

// XORs byte i of `data` with key[(phase + i) % 20]: `phase` is the position of data[0]
// inside the scrambled run, so a run can be processed in pieces of any size.
void xorWithKey(std::uint8_t* data, std::size_t size, const CArchiveKey& key, std::uint64_t phase);

// Little-endian 32-bit helpers.
inline std::uint32_t loadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void storeLe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace velmira
