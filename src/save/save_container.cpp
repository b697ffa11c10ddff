/*
 * Builds and checks the container that wraps every save body. encodeSaveContainer deflates a body
 * behind a 12-byte header. decodeSaveContainer checks the magic, kind and version, then either
 * copies an uncompressed pre-1002 body or inflates a newer one through inflateExactly. Both sides
 * use the little-endian putU32/getU32 helpers and the kMaxBodySize cap, so the same limit bounds
 * what is written and what a header may claim. Decoding builds its result in a local and moves it
 * into `out` only on success, so a refused file leaves the caller's container as it was.
 */
#include "save/save_container.h"

#include <zlib.h>

#include <cstring>
#include <limits>

namespace velmira {

namespace {

using namespace save_container;

// Versions 1000 and 1001 use this header: magic, kind byte and a 4-byte version, with the body
// following at once.
constexpr std::size_t kOldHeaderSize = 8;
// Versions 1002 and later add the 4-byte uncompressed length at offset 8.
constexpr std::size_t kHeaderSize = 12;

// Appends the low byte first, so 1003 (0x3EB) becomes EB 03 00 00.
void putU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The caller must have checked that four bytes exist at `offset`. Each byte is widened through
// unsigned char so that a byte above 0x7F is not sign-extended into the higher bits.
std::uint32_t getU32(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i]))
                 << (8 * i);
    return value;
}

// Only these three kind bytes are accepted, and any other byte at offset 3 is refused before the
// version is read.
bool knownKind(char kind) {
    return kind == kGameKind || kind == kGlobalKind || kind == kSystemKind;
}

// Inflates `stream` into exactly `length` bytes. The stream must end (Z_STREAM_END) after
// producing exactly that many bytes and after consuming every input byte: a short stream, a
// longer one, trailing bytes and a bad checksum are all damage.
bool inflateExactly(std::string_view stream, std::size_t length, CMemory& out, std::string& error) {
    // The output buffer is sized to the stated length up front, which the caller has already
    // capped at kMaxBodySize.
    CMemory body(length);
    z_stream z{};
    // MAX_WBITS selects a zlib-wrapped stream with its Adler-32 check, matching what
    // encodeSaveContainer writes. As everywhere in this file, true means failure.
    if (inflateInit2(&z, MAX_WBITS) != Z_OK) {
        error = "the decompressor could not be started";
        return true;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = body.data();
    z.avail_out = static_cast<uInt>(length);
    // Z_FINISH asks for the whole stream in one call, which is possible because the input and the
    // output buffer are both complete.
    int result = inflate(&z, Z_FINISH);
    // A stream that would produce more than the stated length stops with Z_BUF_ERROR (or
    // Z_OK) and output full; probe one more byte to tell "exactly" from "longer".
    if (result != Z_STREAM_END && z.avail_out == 0 && result != Z_DATA_ERROR) {
        unsigned char extra = 0;
        z.next_out = &extra;
        z.avail_out = 1;
        result = inflate(&z, Z_FINISH);
        if (result == Z_STREAM_END || z.avail_out == 0) {
            inflateEnd(&z);
            error = "the body is longer than its stated length";
            return true;
        }
    }
    // The checks below run in a fixed order: damage, then an unfinished stream, then a short body,
    // then trailing input, so each file gets the first reason that applies.
    const std::size_t produced = length - z.avail_out;
    const std::size_t unread = z.avail_in;
    // The inflater is ended before the checks, so its state is released on every return path that
    // follows.
    inflateEnd(&z);
    if (result == Z_DATA_ERROR) {
        error = "the compressed body is damaged";
        return true;
    }
    if (result != Z_STREAM_END) {
        error = "the compressed body is cut short";
        return true;
    }
    if (produced != length) {
        error = "the body is shorter than its stated length";
        return true;
    }
    if (unread != 0) {
        error = "bytes follow the compressed body";
        return true;
    }
    // The body reaches `out` only after every check has passed.
    out = std::move(body);
    return false;
}

}  // namespace

// Returns an empty string for an oversized body, and callers treat empty as nothing to write.
std::string encodeSaveContainer(char kind, const CMemory& body, int level) {
    if (body.size() > kMaxBodySize) return {};
    // Levels outside 0-9 fall back to zlib's default instead of failing deflateInit2; for example,
    // -1 and 12 both become Z_DEFAULT_COMPRESSION.
    if (level < 0 || level > 9) level = Z_DEFAULT_COMPRESSION;
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound is the largest output deflate can make for this input, so a single Z_FINISH
    // call can complete. The header's 12 bytes are reserved in front of it.
    const uLong bound = deflateBound(&z, static_cast<uLong>(body.size()));
    std::string out;
    out.resize(kHeaderSize + bound);
    z.next_in = const_cast<Bytef*>(body.data());
    z.avail_in = static_cast<uInt>(body.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data() + kHeaderSize);
    z.avail_out = static_cast<uInt>(bound);
    const int result = deflate(&z, Z_FINISH);
    const std::size_t written = bound - z.avail_out;
    deflateEnd(&z);
    if (result != Z_STREAM_END) return {};
    // Trims the unused tail of the bound so the file ends exactly where the stream ends.
    out.resize(kHeaderSize + written);
    // Three magic bytes, the kind byte and two 4-byte fields make exactly kHeaderSize bytes, which
    // are copied over the reserved front.
    std::string header = "BOW";
    header.push_back(kind);
    putU32(header, static_cast<std::uint32_t>(kVersion));
    putU32(header, static_cast<std::uint32_t>(body.size()));
    std::memcpy(out.data(), header.data(), kHeaderSize);
    return out;
}

bool decodeSaveContainer(std::string_view bytes, CSaveContainer& out, std::string& error) {
    // Eight bytes are enough for the old layout, so the 12-byte check waits until the version is
    // known.
    if (bytes.size() < kOldHeaderSize) {
        error = "the file is shorter than its header";
        return true;
    }
    if (bytes.substr(0, 3) != "BOW") {
        error = "the file is not a save file";
        return true;
    }
    const char kind = bytes[3];
    if (!knownKind(kind)) {
        error = "the file is of an unknown kind";
        return true;
    }
    const auto version = static_cast<std::int32_t>(getU32(bytes, 4));
    // Any version from 1000 to 1099 is accepted, and every version from 1002 up is read with the
    // length-prefixed layout.
    if (version < kOldestVersion || version > kNewestVersion) {
        error = "the file's format version is not supported";
        return true;
    }
    CSaveContainer result;
    result.kind = kind;
    result.version = version;
    // Only version 1000 bodies use read mode 1.
    result.readMode = version == kOldestVersion ? 1 : 0;
    if (version < 1002) {
        // For 1000 and 1001, the rest of the file is the body verbatim.
        const std::string_view body = bytes.substr(kOldHeaderSize);
        if (body.size() > kMaxBodySize) {
            error = "the body is larger than a save can be";
            return true;
        }
        result.body = CMemory::copyOf(body.data(), body.size());
    } else {
        if (bytes.size() < kHeaderSize) {
            error = "the file is shorter than its header";
            return true;
        }
        const std::uint32_t length = getU32(bytes, 8);
        if (length > kMaxBodySize) {
            error = "the stated body length is larger than a save can be";
            return true;
        }
        const std::string_view stream = bytes.substr(kHeaderSize);
        // Deflate never expands beyond about 1032:1; a stated length far beyond what the
        // stream could hold is damage found before any allocation.
        if (static_cast<std::uint64_t>(length) >
            static_cast<std::uint64_t>(stream.size()) * 1040 + 64) {
            error = "the stated body length does not fit the compressed body";
            return true;
        }
        // avail_in is a zlib uInt, so a larger stream would be truncated when assigned.
        if (stream.size() > std::numeric_limits<uInt>::max()) {
            error = "the compressed body is too large";
            return true;
        }
        if (inflateExactly(stream, length, result.body, error)) return true;
    }
    out = std::move(result);
    return false;
}

}  // namespace velmira
