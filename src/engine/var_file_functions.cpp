/*
 * Computes a table-driven CRC-32 over a packed file read in chunks, formats it as hex, and
 * resolves file names against the save folder for the `var` file commands.
 */
#include "engine/var_file_functions.h"

#include <array>
#include <vector>

#include "common/charset.h"
#include "fs/velmira_pack_file.h"
#include "platform/system_path.h"

namespace velmira {

namespace {

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

}  // namespace

std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    // Inverting on entry and on exit lets calls chain: passing the previous result continues the
    // same checksum, and 0 starts a new one.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = kCrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::optional<std::uint32_t> fileCrc32(std::string_view name) {
    CVelmiraPackFile file;
    // A nonzero result from `open` ends the query with no value.
    if (file.open(name)) return std::nullopt;
    std::vector<unsigned char> chunk(kCrcChunkSize);
    std::uint32_t crc = 0;
    for (;;) {
        const std::uint32_t got = file.read(chunk.data(), kCrcChunkSize);
        if (got == 0) break;
        crc = crc32Update(crc, chunk.data(), got);
    }
    file.close();
    return crc;
}

std::string formatCrc32(std::uint32_t crc, bool zeroX, bool capitals) {
    const char* digits = capitals ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string reversed;
    // Digits come out least significant first and are then reversed. There is no padding, so 0x1A
    // gives "1a" and zero gives "0".
    do {
        reversed += digits[crc & 0xF];
        crc >>= 4;
    } while (crc != 0);
    std::string out = zeroX ? "0x" : "";
    out.append(reversed.rbegin(), reversed.rend());
    return out;
}

CharsetPath pathInSaveFolder(std::string_view saveFolder, std::string_view file, int charset) {
    // When the save folder is empty, or the name starts with a slash or backslash, the name is
    // returned as given, in the caller's charset.
    if (saveFolder.empty() || (!file.empty() && (file.front() == '/' || file.front() == '\\')))
        return {std::string(file), charset};
    const std::optional<std::string> relative = toSystemPath(file, charset);
    if (!relative) return {std::string(file), charset};
    std::string path(saveFolder);
    // `saveFolder` is non-empty here, so `back()` is valid. For example, "save" and "a.txt" join
    // to "save/a.txt", which is then tagged UTF-8.
    if (path.back() != '/') path += '/';
    path += *relative;
    return {std::move(path), kCharsetUtf8};
}

}  // namespace velmira
