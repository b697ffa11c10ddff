// pluto.unpersist: bytes back to plain Lua data (format in pluto_format.h).
//
// The bytes may come from anywhere, so every count and length is checked against the bytes
// left before anything is made of it, references must name a table already started, nesting
// is bounded, and damage of any kind is a Lua error. Errors unwind with longjmp through these
// frames, which hold plain data only; everything made so far is on the Lua stack, left to the
// collector.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lua/pluto_format.h"

namespace velmira::pluto {
namespace {

struct Reader {
    lua_State* state = nullptr;
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    int permanents = 0;  // stack index of the permanents table; 0 when nil
    int refs = 0;        // stack index: reference number + 1 -> table
    int tables = 0;      // tables started so far
    int depth = 0;       // tables open around the value being read
};

[[noreturn]] void fail(Reader& r, const char* what) {
    luaL_error(r.state, "pluto.unpersist: %s (at byte %f)", what, static_cast<lua_Number>(r.pos));
    std::abort();  // luaL_error does not return
}

std::size_t left(const Reader& r) {
    return r.size - r.pos;
}

std::uint8_t readByte(Reader& r) {
    if (left(r) < 1) fail(r, "data ends early");
    return r.data[r.pos++];
}

std::uint64_t readVarint(Reader& r) {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const std::uint8_t byte = readByte(r);
        if (shift == 63 && byte > 1) fail(r, "count out of range");
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) return value;
    }
    fail(r, "count out of range");
}

void readValue(Reader& r);

void readTable(Reader& r, std::size_t at) {
    lua_State* L = r.state;
    if (r.depth >= kMaxDepth) {
        r.pos = at;
        fail(r, "tables nested deeper than 200 levels");
    }
    const std::uint64_t n = readVarint(r);
    const std::uint64_t m = readVarint(r);
    // Every value takes at least one byte, every pair two.
    if (n > left(r) || m > (left(r) - n) / 2) fail(r, "table larger than the data left");
    if (n > INT32_MAX - 1 || r.tables == INT32_MAX) fail(r, "table too large");
    lua_createtable(L, static_cast<int>(n < kMaxPreallocation ? n : kMaxPreallocation),
                    static_cast<int>(m < kMaxPreallocation ? m : kMaxPreallocation));
    const int table = lua_gettop(L);
    lua_pushvalue(L, table);
    lua_rawseti(L, r.refs, ++r.tables);

    ++r.depth;
    for (std::uint64_t i = 1; i <= n; ++i) {
        readValue(r);
        lua_rawseti(L, table, static_cast<int>(i));
    }
    for (std::uint64_t i = 0; i < m; ++i) {
        const std::size_t at = r.pos;
        readValue(r);
        if (lua_isnil(L, -1) ||
            (lua_type(L, -1) == LUA_TNUMBER && std::isnan(lua_tonumber(L, -1)))) {
            r.pos = at;
            fail(r, "table key is nil or NaN");
        }
        readValue(r);
        lua_rawset(L, table);
    }
    --r.depth;
}

void readPermanent(Reader& r) {
    lua_State* L = r.state;
    if (left(r) < 1) fail(r, "data ends early");
    const std::uint8_t tag = r.data[r.pos];
    if (tag != kFalse && tag != kTrue && tag != kNumber && tag != kString) {
        fail(r, "permanent name is not a string, a number or a boolean");
    }
    const std::size_t at = r.pos;
    readValue(r);
    lua_pushvalue(L, -1);
    if (r.permanents != 0) {
        lua_rawget(L, r.permanents);
    } else {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        r.pos = at;
        const char* name =
            lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false") : lua_tostring(L, -1);
        luaL_error(L, "pluto.unpersist: no permanent named %s (at byte %f)", name,
                   static_cast<lua_Number>(r.pos));
    }
    lua_replace(L, -2);
}

void readValue(Reader& r) {
    lua_State* L = r.state;
    if (!lua_checkstack(L, 8)) fail(r, "out of Lua stack space");
    const std::size_t at = r.pos;
    switch (readByte(r)) {
        case kNil:
            lua_pushnil(L);
            return;
        case kFalse:
            lua_pushboolean(L, 0);
            return;
        case kTrue:
            lua_pushboolean(L, 1);
            return;
        case kNumber: {
            if (left(r) < 8) fail(r, "data ends early");
            std::uint64_t bits = 0;
            for (int i = 0; i < 8; ++i) {
                bits |= static_cast<std::uint64_t>(r.data[r.pos++]) << (8 * i);
            }
            lua_Number number = 0;
            std::memcpy(&number, &bits, sizeof number);
            lua_pushnumber(L, number);
            return;
        }
        case kString: {
            const std::uint64_t length = readVarint(r);
            if (length > left(r)) fail(r, "string longer than the data left");
            lua_pushlstring(L, reinterpret_cast<const char*>(r.data + r.pos), length);
            r.pos += length;
            return;
        }
        case kTable:
            readTable(r, at);
            return;
        case kReference: {
            const std::uint64_t id = readVarint(r);
            if (id >= static_cast<std::uint64_t>(r.tables)) {
                fail(r, "reference to a table not read yet");
            }
            lua_rawgeti(L, r.refs, static_cast<int>(id + 1));
            return;
        }
        case kPermanent:
            readPermanent(r);
            return;
        default:
            r.pos = at;
            fail(r, "unknown value tag");
    }
}

}  // namespace

int unpersist(lua_State* L) {
    if (!lua_isnoneornil(L, 1)) luaL_checktype(L, 1, LUA_TTABLE);
    std::size_t size = 0;
    const char* data = luaL_checklstring(L, 2, &size);
    lua_settop(L, 2);  // the data string stays on the stack, so `data` stays valid
    Reader r;
    r.state = L;
    r.data = reinterpret_cast<const unsigned char*>(data);
    r.size = size;
    r.permanents = lua_istable(L, 1) ? 1 : 0;
    lua_newtable(L);
    r.refs = lua_gettop(L);

    if (size < kHeaderSize || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
        return luaL_error(L, "pluto.unpersist: not persisted data (bad header)");
    }
    const int version = r.data[sizeof kMagic];
    if (version != kVersion) {
        return luaL_error(L, "pluto.unpersist: unsupported format version %d", version);
    }
    r.pos = kHeaderSize;
    readValue(r);
    if (r.pos != r.size) fail(r, "bytes left after the value");
    return 1;
}

}  // namespace velmira::pluto
