// pluto.persist: plain Lua data to bytes (format in pluto_format.h).
//
// Every error here is a Lua error, which unwinds with longjmp through these frames: they hold
// plain data only (no destructors to skip), and the output buffer is a userdata on the Lua
// stack, so the collector frees it whatever happens.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lua/pluto_format.h"

namespace velmira::pluto {
namespace {

struct Writer {
    lua_State* state = nullptr;
    int permanents = 0;  // stack index of the permanents table; 0 when it is empty or nil
    int seen = 0;        // stack index: table -> its reference number
    int buffer = 0;      // stack index of the output userdata
    unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    lua_Number tables = 0;  // reference numbers given so far
    // The way down from the root to the value being written, one level for each table it is
    // in (so also the nesting depth): the stack index of the key at each level, and whether
    // that level is the key itself rather than the value under it.
    int depth = 0;
    int pathKey[kMaxDepth + 1] = {};
    bool pathIsKey[kMaxDepth + 1] = {};
};

const char* describeType(int type) {
    switch (type) {
        case LUA_TFUNCTION:
            return "a function";
        case LUA_TUSERDATA:
            return "a userdata";
        case LUA_TLIGHTUSERDATA:
            return "a light userdata";
        case LUA_TTHREAD:
            return "a coroutine";
        default:
            return "a value of this type";
    }
}

bool isIdentifier(const char* s, std::size_t length) {
    if (length == 0 || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) {
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (!(std::isalnum(c) || c == '_')) return false;
    }
    return true;
}

// Pushes the text of one path step: `.name`, `["text"]`, `[3]`, `[true]`, `[table]`.
void pushPathStep(lua_State* L, int key) {
    constexpr std::size_t kShown = 40;  // bytes of a string key shown
    // `["`, each byte shown as up to 4 characters, `..."]` and the terminator.
    char text[2 + 4 * kShown + 6];
    switch (lua_type(L, key)) {
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* s = lua_tolstring(L, key, &length);
            if (isIdentifier(s, length) && length <= kShown) {
                std::snprintf(text, sizeof text, ".%s", s);
                break;
            }
            // Quoted, bytes outside printable ASCII escaped, long keys cut short.
            std::size_t out = 0;
            text[out++] = '[';
            text[out++] = '"';
            for (std::size_t i = 0; i < length && i < kShown; ++i) {
                const unsigned char c = static_cast<unsigned char>(s[i]);
                if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
                    text[out++] = static_cast<char>(c);
                } else {
                    out += static_cast<std::size_t>(std::snprintf(text + out, 5, "\\%u", c));
                }
            }
            if (length > kShown) {
                std::memcpy(text + out, "...", 3);
                out += 3;
            }
            std::memcpy(text + out, "\"]", 3);
            break;
        }
        case LUA_TNUMBER:
            std::snprintf(text, sizeof text, "[%.14g]", lua_tonumber(L, key));
            break;
        case LUA_TBOOLEAN:
            std::snprintf(text, sizeof text, "[%s]", lua_toboolean(L, key) ? "true" : "false");
            break;
        case LUA_TTABLE:
            std::snprintf(text, sizeof text, "[table]");
            break;
        default:
            std::snprintf(text, sizeof text, "[?]");
            break;
    }
    lua_pushstring(L, text);
}

// Raises "pluto.persist: <what> (at root.a.b)", or "(a key in root.a)" when the value being
// written is a key; a step into a table used as a key reads `{key}`. Like luaL_error, the
// message starts with the position of the calling script.
[[noreturn]] void fail(Writer& w, const char* what) {
    lua_State* L = w.state;
    if (!lua_checkstack(L, 4)) luaL_error(L, "pluto.persist: %s", what);
    const bool isKey = w.depth > 0 && w.pathIsKey[w.depth - 1];
    const int steps = isKey ? w.depth - 1 : w.depth;
    luaL_where(L, 1);  // the calling script's position, as luaL_error gives it
    lua_pushfstring(L, "pluto.persist: %s (%s", what, isKey ? "a key in root" : "at root");
    lua_concat(L, 2);
    // A long way down shows its first and last steps.
    constexpr int kShownSteps = 8;
    for (int i = 0; i < steps; ++i) {
        if (steps > 3 * kShownSteps && i == kShownSteps) {
            lua_pushliteral(L, "...");
            lua_concat(L, 2);
            i = steps - kShownSteps - 1;
            continue;
        }
        if (w.pathIsKey[i]) {
            lua_pushliteral(L, "{key}");
        } else {
            pushPathStep(L, w.pathKey[i]);
        }
        lua_concat(L, 2);
    }
    lua_pushliteral(L, ")");
    lua_concat(L, 2);
    lua_error(L);
    std::abort();  // lua_error does not return
}

void reserve(Writer& w, std::size_t extra) {
    if (w.capacity - w.size >= extra) return;
    if (extra > SIZE_MAX / 2 - w.size) luaL_error(w.state, "pluto.persist: data too large");
    std::size_t capacity = w.capacity * 2;
    if (capacity < w.size + extra) capacity = w.size + extra;
    auto* data = static_cast<unsigned char*>(lua_newuserdata(w.state, capacity));
    if (w.size > 0) std::memcpy(data, w.data, w.size);
    lua_replace(w.state, w.buffer);  // the old buffer is left to the collector
    w.data = data;
    w.capacity = capacity;
}

void writeByte(Writer& w, std::uint8_t byte) {
    reserve(w, 1);
    w.data[w.size++] = byte;
}

void writeVarint(Writer& w, std::uint64_t value) {
    reserve(w, 10);
    do {
        std::uint8_t byte = value & 0x7f;
        value >>= 7;
        if (value != 0) byte |= 0x80;
        w.data[w.size++] = byte;
    } while (value != 0);
}

void writeNumber(Writer& w, lua_Number number) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    reserve(w, 9);
    w.data[w.size++] = kNumber;
    for (int i = 0; i < 8; ++i)
        w.data[w.size++] = static_cast<std::uint8_t>(bits >> (8 * i));
}

void writeString(Writer& w, int index) {
    std::size_t length = 0;
    const char* s = lua_tolstring(w.state, index, &length);
    writeByte(w, kString);
    writeVarint(w, length);
    reserve(w, length);
    if (length > 0) std::memcpy(w.data + w.size, s, length);
    w.size += length;
}

// Nil, booleans, numbers and strings; false for any other type.
bool writePlain(Writer& w, int index) {
    lua_State* L = w.state;
    switch (lua_type(L, index)) {
        case LUA_TNIL:
            writeByte(w, kNil);
            return true;
        case LUA_TBOOLEAN:
            writeByte(w, lua_toboolean(L, index) ? kTrue : kFalse);
            return true;
        case LUA_TNUMBER:
            writeNumber(w, lua_tonumber(L, index));
            return true;
        case LUA_TSTRING:
            writeString(w, index);
            return true;
        default:
            return false;
    }
}

// Whether the key at `index` is one of the array entries 1 .. count.
bool inArray(lua_State* L, int index, std::size_t count) {
    if (lua_type(L, index) != LUA_TNUMBER) return false;
    const lua_Number k = lua_tonumber(L, index);
    return k >= 1 && k <= static_cast<lua_Number>(count) && k == std::floor(k);
}

void writeValue(Writer& w, int index);

// Writes the key at `key` (or the value under it at `value`) one path level down.
void writeBelow(Writer& w, int key, int index, bool isKey) {
    w.pathKey[w.depth] = key;
    w.pathIsKey[w.depth] = isKey;
    ++w.depth;
    writeValue(w, index);
    --w.depth;
}

void writeTable(Writer& w, int index) {
    lua_State* L = w.state;
    lua_pushvalue(L, index);
    lua_rawget(L, w.seen);
    if (!lua_isnil(L, -1)) {
        writeByte(w, kReference);
        writeVarint(w, static_cast<std::uint64_t>(lua_tonumber(L, -1)));
        lua_pop(L, 1);
        return;
    }
    lua_pop(L, 1);
    if (lua_getmetatable(L, index)) {
        lua_pop(L, 1);
        fail(w, "cannot persist a table with a metatable");
    }
    if (w.depth >= kMaxDepth) fail(w, "tables nested deeper than 200 levels");
    if (!lua_checkstack(L, 6)) fail(w, "out of Lua stack space");

    lua_pushvalue(L, index);
    lua_pushnumber(L, w.tables);
    lua_rawset(L, w.seen);
    w.tables += 1;

    // The array entries 1 .. n, then every other entry as a pair.
    std::size_t n = 0;
    for (;;) {
        lua_rawgeti(L, index, static_cast<int>(n + 1));
        const bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!present || n + 1 >= static_cast<std::size_t>(INT32_MAX)) break;
        ++n;
    }
    std::size_t m = 0;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        lua_pop(L, 1);
        if (!inArray(L, -1, n)) ++m;
    }

    writeByte(w, kTable);
    writeVarint(w, n);
    writeVarint(w, m);
    for (std::size_t i = 1; i <= n; ++i) {
        lua_pushnumber(L, static_cast<lua_Number>(i));
        lua_rawgeti(L, index, static_cast<int>(i));
        const int top = lua_gettop(L);
        writeBelow(w, top - 1, top, false);
        lua_pop(L, 2);
    }
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        const int top = lua_gettop(L);
        if (!inArray(L, top - 1, n)) {
            writeBelow(w, top - 1, top - 1, true);
            writeBelow(w, top - 1, top, false);
        }
        lua_pop(L, 1);
    }
}

void writePermanent(Writer& w, int name) {
    lua_State* L = w.state;
    const int type = lua_type(L, name);
    const bool nan = type == LUA_TNUMBER && std::isnan(lua_tonumber(L, name));
    if ((type != LUA_TSTRING && type != LUA_TNUMBER && type != LUA_TBOOLEAN) || nan) {
        fail(w, "a permanent's name must be a string, a number or a boolean");
    }
    writeByte(w, kPermanent);
    writePlain(w, name);
}

void writeValue(Writer& w, int index) {
    lua_State* L = w.state;
    const int type = lua_type(L, index);
    if (type != LUA_TNIL && w.permanents != 0) {
        lua_pushvalue(L, index);
        lua_rawget(L, w.permanents);
        if (!lua_isnil(L, -1)) {
            writePermanent(w, lua_gettop(L));
            lua_pop(L, 1);
            return;
        }
        lua_pop(L, 1);
    }
    if (writePlain(w, index)) return;
    if (type == LUA_TTABLE) {
        writeTable(w, index);
        return;
    }
    char what[64];
    std::snprintf(what, sizeof what, "cannot persist %s", describeType(type));
    fail(w, what);
}

}  // namespace

int persist(lua_State* L) {
    if (!lua_isnoneornil(L, 1)) luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 2);
    Writer w;
    w.state = L;
    if (lua_istable(L, 1)) {
        lua_pushnil(L);
        if (lua_next(L, 1) != 0) {
            lua_pop(L, 2);
            w.permanents = 1;
        }
    }
    lua_newtable(L);
    w.seen = lua_gettop(L);
    lua_pushnil(L);
    w.buffer = lua_gettop(L);
    reserve(w, 256);

    reserve(w, kHeaderSize);
    std::memcpy(w.data, kMagic, sizeof kMagic);
    w.data[sizeof kMagic] = kVersion;
    w.size = kHeaderSize;
    writeValue(w, 2);

    lua_pushlstring(L, reinterpret_cast<const char*>(w.data), w.size);
    return 1;
}

}  // namespace velmira::pluto
