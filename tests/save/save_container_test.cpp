// The save container: what is written reads back whole, and every damaged file is refused
// with a reason before anything of it is used.

#include "save/save_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace velmira {
namespace {

using namespace save_container;

// The size is passed with the data, so the copy keeps every byte of the string, NULs included.
CMemory bytesOf(const std::string& text) {
    return CMemory::copyOf(text.data(), text.size());
}

std::string textOf(const CMemory& memory) {
    return std::string(reinterpret_cast<const char*>(memory.data()), memory.size());
}

// Writes value little-endian over four bytes that must already exist, so 1002 at offset 4 becomes
// EA 03 00 00; the string never grows.
void putU32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The 8-byte header is "BOWS" plus four bytes that putU32 overwrites with the version; the body
// follows with no length field.
std::string oldFile(std::int32_t version, const std::string& body) {
    std::string bytes = "BOWS    ";
    putU32(bytes, 4, static_cast<std::uint32_t>(version));
    return bytes + body;
}

// A body long and varied enough that the stream has several blocks' worth of work.
std::string sampleBody() {
    std::string body;
    for (int i = 0; i < 3000; ++i)
        body += "variable" + std::to_string(i) + "=" + std::to_string(i * 7919 % 1000) + ";";
    return body;
}

TEST(SaveContainer, EveryKindAndLevelReadsBackWhole) {
    const std::string body = sampleBody();
    for (const char kind : {kGameKind, kGlobalKind, kSystemKind}) {
        for (const int level : {0, 1, 6, 9}) {
            // Level 0 is included with 1, 6 and 9, so a stream that stores the data without
            // compressing it must round-trip too.
            const std::string file = encodeSaveContainer(kind, bytesOf(body), level);
            ASSERT_FALSE(file.empty());
            // The first four bytes are "BOW" followed by the kind character.
            EXPECT_EQ(file.substr(0, 4), std::string("BOW") + kind);
            CSaveContainer read;
            std::string error;
            // decodeSaveContainer returns false on success; on failure it returns true and puts a
            // reason in error.
            ASSERT_FALSE(decodeSaveContainer(file, read, error)) << kind << level << error;
            EXPECT_EQ(read.kind, kind);
            // For each kind and level the encoder writes kVersion, and the file reads back with
            // readMode 0.
            EXPECT_EQ(read.version, kVersion);
            EXPECT_EQ(read.readMode, 0);
            EXPECT_EQ(textOf(read.body), body);
        }
    }
}

TEST(SaveContainer, OldVersionsHoldTheBodyUncompressedAtOffsetEight) {
    struct Case {
        std::int32_t version;
        int readMode;
    };
    // Version 1000 reads back with readMode 1, and 1001 with readMode 0, the same as a current
    // file.
    for (const Case c : {Case{1000, 1}, Case{1001, 0}}) {
        CSaveContainer read;
        std::string error;
        // Shorter than 12 bytes is fine below version 1002: there is no length field.
        ASSERT_FALSE(decodeSaveContainer(oldFile(c.version, "abc"), read, error)) << error;
        EXPECT_EQ(read.version, c.version);
        EXPECT_EQ(read.readMode, c.readMode);
        EXPECT_EQ(textOf(read.body), "abc");
    }
}

TEST(SaveContainer, DamagedFilesAreRefusedWithAReason) {
    const std::string good = encodeSaveContainer(kGameKind, bytesOf(sampleBody()), 6);
    // The body's own length: a sound file holds it in bytes 8..11, and the length cases move it by
    // one or replace it.
    const std::size_t length = sampleBody().size();
    struct Case {
        const char* what;
        std::function<std::string()> make;
    };
    // The cases use this layout: 0..3 magic and kind, 4..7 version, 8..11 body length, and the
    // zlib stream from 12. 999 and 1100 lie outside the versions read. good.substr(12) is the
    // whole stream without its header, so appending it leaves two complete streams back to back.
    const std::vector<Case> cases = {
        {"empty", [] { return std::string(); }},
        {"seven bytes", [&] { return good.substr(0, 7); }},
        {"wrong magic", [&] { return "BOX" + good.substr(3); }},
        {"unknown kind", [&] { return "BOWQ" + good.substr(4); }},
        {"version 999",
         [&] {
             std::string b = good;
             putU32(b, 4, 999);
             return b;
         }},
        {"version 1100",
         [&] {
             std::string b = good;
             putU32(b, 4, 1100);
             return b;
         }},
        {"header cut at 8", [&] { return good.substr(0, 8); }},
        {"header cut at 11", [&] { return good.substr(0, 11); }},
        {"no stream", [&] { return good.substr(0, 12); }},
        {"stream cut short", [&] { return good.substr(0, good.size() / 2); }},
        {"last byte missing", [&] { return good.substr(0, good.size() - 1); }},
        {"length one more",
         [&] {
             std::string b = good;
             putU32(b, 8, static_cast<std::uint32_t>(length + 1));
             return b;
         }},
        {"length one less",
         [&] {
             std::string b = good;
             putU32(b, 8, static_cast<std::uint32_t>(length - 1));
             return b;
         }},
        {"length zero",
         [&] {
             std::string b = good;
             putU32(b, 8, 0);
             return b;
         }},
        {"length 4 GiB",
         [&] {
             std::string b = good;
             putU32(b, 8, 0xFFFFFFFFu);
             return b;
         }},
        {"length beyond the stream",
         [&] {
             std::string b = good;
             putU32(b, 8, 200u * 1024u * 1024u);
             return b;
         }},
        {"trailing byte", [&] { return good + "x"; }},
        {"second stream appended", [&] { return good + good.substr(12); }},
        {"flipped byte in the stream",
         [&] {
             std::string b = good;
             // XOR with 0x55 flips four bits of a byte in the middle of the stream.
             b[good.size() / 2] ^= 0x55;
             return b;
         }},
        {"flipped checksum",
         [&] {
             std::string b = good;
             // A zlib stream ends with its Adler-32 checksum, so flipping the low bit of the last
             // byte leaves the compressed data as it was and fails only the check.
             b[good.size() - 1] ^= 0x01;
             return b;
         }},
        {"not zlib at all", [&] { return good.substr(0, 12) + std::string(100, 'z'); }},
    };
    for (const Case& c : cases) {
        CSaveContainer read;
        // A marker set before the call. Each failed decode must leave it as it was, so read is
        // written only once the whole file checks out.
        read.kind = '?';
        std::string error;
        EXPECT_TRUE(decodeSaveContainer(c.make(), read, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(read.kind, '?') << c.what << ": the output was touched";
    }
}

TEST(SaveContainer, AnyCutOfAFileIsRefused) {
    const std::string good = encodeSaveContainer(kSystemKind, bytesOf(sampleBody()), 1);
    // Every prefix from 0 bytes up to one byte short, so each header field and each point of the
    // stream is cut once.
    for (std::size_t size = 0; size < good.size(); ++size) {
        CSaveContainer read;
        std::string error;
        EXPECT_TRUE(decodeSaveContainer(good.substr(0, size), read, error)) << size;
    }
}

}  // namespace
}  // namespace velmira
