#pragma once

#include <cstddef>
#include <cstdint>

#include <lua.hpp>

namespace velmira::pluto {

// The byte format of persisted data.
//
//   header  "VPLD" then one version byte (kVersion)
//   value   one tag byte, then:
//     kNil, kFalse, kTrue       nothing
//     kNumber                   8 bytes: the IEEE-754 bits of the double, little-endian
//     kString                   varint byte count, the bytes
//     kTable                    varint n, varint m, then n values (keys 1 .. n), then m
//                               (key, value) pairs; the table takes the next reference
//                               number (0, 1, 2, ... in the order tables start)
//     kReference                varint number of a table started before
//     kPermanent                one value (string, number or boolean): a name in permanents
//   The header is followed by exactly one value and nothing else.
//
// Varints are unsigned LEB128 (7 bits a byte, low bits first), at most 10 bytes.
inline constexpr char kMagic[4] = {'V', 'P', 'L', 'D'};
inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = sizeof kMagic + 1;

enum Tag : std::uint8_t {
    kNil = 0,
    kFalse = 1,
    kTrue = 2,
    kNumber = 3,
    kString = 4,
    kTable = 5,
    kReference = 6,
    kPermanent = 7,
};

// Tables nest no deeper than this, in either direction: deeper data is refused with an error
// rather than running the C stack out.
inline constexpr int kMaxDepth = 200;

// A table read is preallocated for at most this many entries of its counts: the counts are
// bounded by the bytes left, but the tables still open above it have not paid for theirs yet.
inline constexpr std::size_t kMaxPreallocation = 1024;

static_assert(sizeof(lua_Number) == 8, "numbers are written as 64-bit doubles");

// The two library functions (Lua C functions; errors are raised as Lua errors).
int persist(lua_State* state);
int unpersist(lua_State* state);

}  // namespace velmira::pluto
