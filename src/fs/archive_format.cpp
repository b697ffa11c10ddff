/*
 * Holds the process-wide choice of index key and the byte helpers that the archive reader and
 * builder share: parsing and printing 20-byte keys as hex, SHA-1 digests as bytes, and XOR with a
 * repeating key. packIndexKey resolves the key under one mutex in this order: the explicit key,
 * then the environment key, then the default. setPackIndexKey and resetPackIndexKey touch only the
 * explicit slot, so the environment variable is consulted at most once per process.
 */
#include "fs/archive_format.h"

#include <boost/uuid/detail/sha1.hpp>
#include <cstdlib>
#include <mutex>

namespace velmira {

namespace {

// explicitKey outranks environmentKey; environmentRead records that getenv was already tried, so a
// missing or malformed variable is not looked up again.
struct KeyState {
    std::mutex mutex;
    std::optional<CArchiveKey> explicitKey;
    std::optional<CArchiveKey> environmentKey;
    bool environmentRead = false;
};

KeyState& keyState() {
    static KeyState state;
    return state;
}

// -1 marks any character outside 0-9, a-f and A-F, which makes parseArchiveKey reject the whole
// string.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A run of the key long enough that any phase can start a 160-byte window in it; 160 is a
// multiple of both the key size and common vector widths, so the inner loop vectorises.
constexpr std::size_t kWindow = 160;

}  // namespace

CArchiveKey packIndexKey() {
    KeyState& state = keyState();
    const std::lock_guard lock(state.mutex);
    if (state.explicitKey) return *state.explicitKey;
    // The environment is read lazily and under the lock; a value that parseArchiveKey rejects
    // leaves environmentKey empty, so the default applies.
    if (!state.environmentRead) {
        state.environmentRead = true;
        if (const char* value = std::getenv(kPackKeyEnvironment))
            state.environmentKey = parseArchiveKey(value);
    }
    return state.environmentKey ? *state.environmentKey : kDefaultPackIndexKey;
}

void setPackIndexKey(const CArchiveKey& key) {
    KeyState& state = keyState();
    const std::lock_guard lock(state.mutex);
    state.explicitKey = key;
}

void resetPackIndexKey() {
    KeyState& state = keyState();
    const std::lock_guard lock(state.mutex);
    state.explicitKey.reset();
}

std::optional<CArchiveKey> parseArchiveKey(std::string_view hex) {
    if (hex.size() != kArchiveKeySize * 2) return std::nullopt;
    CArchiveKey key{};
    for (std::size_t i = 0; i < kArchiveKeySize; ++i) {
        const int hi = hexValue(hex[2 * i]);
        const int lo = hexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // Two digits form one byte, high digit first: "f3" gives 15 * 16 + 3 = 243.
        key[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return key;
}

std::string formatArchiveKey(const CArchiveKey& key) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : key) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

CArchiveKey sha1Digest(const void* data, std::size_t size) {
    boost::uuids::detail::sha1 sha;
    // For empty input nothing is fed, giving the digest of the empty message.
    if (size != 0) sha.process_bytes(data, size);
    boost::uuids::detail::sha1::digest_type words;
    sha.get_digest(words);
    CArchiveKey out{};
    // The five 32-bit words are written high byte first, which yields SHA-1's standard byte order.
    for (std::size_t i = 0; i < 5; ++i) {
        out[4 * i] = static_cast<std::uint8_t>(words[i] >> 24);
        out[4 * i + 1] = static_cast<std::uint8_t>(words[i] >> 16);
        out[4 * i + 2] = static_cast<std::uint8_t>(words[i] >> 8);
        out[4 * i + 3] = static_cast<std::uint8_t>(words[i]);
    }
    return out;
}

void xorWithKey(std::uint8_t* data, std::size_t size, const CArchiveKey& key, std::uint64_t phase) {
    // Key index for data[0]: phase 45 starts at key[5].
    std::size_t k = static_cast<std::size_t>(phase % kArchiveKeySize);
    if (size < kWindow) {
        for (std::size_t i = 0; i < size; ++i) {
            data[i] ^= key[k];
            if (++k == kArchiveKeySize) k = 0;
        }
        return;
    }
    // run repeats the key over 180 bytes, and window starts at offset k. Because 160 is a multiple
    // of 20, window[j] equals key[(k + j) % 20] for every j below 160, and each block starts at
    // the same phase, so one window serves all blocks. The highest index read is 19 + 159 = 178.
    std::uint8_t run[kWindow + kArchiveKeySize];
    for (std::size_t i = 0; i < sizeof run; ++i)
        run[i] = key[i % kArchiveKeySize];
    const std::uint8_t* window = run + k;
    std::size_t i = 0;
    for (; i + kWindow <= size; i += kWindow) {
        std::uint8_t* block = data + i;
        for (std::size_t j = 0; j < kWindow; ++j)
            block[j] ^= window[j];
    }
    // The tail is shorter than 160 bytes and starts at a multiple of 160, so it reuses the window
    // from its start. Size 350 gives two full blocks and 30 tail bytes taken from window[0..29].
    for (std::size_t j = 0; i < size; ++i, ++j)
        data[i] ^= window[j];
}

}  // namespace velmira
