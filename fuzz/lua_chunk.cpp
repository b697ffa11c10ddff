// Lua chunks as [lua] blocks and plain included files bring them: arbitrary bytes compiled
// (never run) by the host's loader. Precompiled chunks must be refused (Lua 5.1 does not
// check bytecode); anything else compiles to a function or fails with a message.
#include <cstddef>
#include <cstdint>
#include <lua.hpp>
#include <string>

#include "lua/lua_sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static lua_State* state = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        return s;
    }();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const int top = lua_gettop(state);
    const int status = velmira::loadLuaChunk(state, bytes, "=fuzz", false);
    if (status != 0 && !lua_isstring(state, -1)) __builtin_trap();
    if (status == 0 && !bytes.empty() && bytes[0] == LUA_SIGNATURE[0]) __builtin_trap();
    lua_settop(state, top);
    lua_gc(state, LUA_GCCOLLECT, 0);
    return 0;
}
