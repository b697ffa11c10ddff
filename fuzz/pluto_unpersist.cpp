// Feeds arbitrary bytes to pluto.unpersist, with a permanents table that names a function and a
// table. Whatever it accepts must be plain data again: it is persisted back (the permanents
// inverted) and that must read once more. Everything else must be a Lua error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lua/pluto.h"

namespace {

// Calls pluto.<name>(the table at `permanents`, the value on top); leaves the result or the
// error on top and returns the status.
int call(lua_State* L, const char* name, int permanents) {
    lua_getglobal(L, "pluto");
    lua_getfield(L, -1, name);
    lua_remove(L, -2);
    lua_pushvalue(L, permanents);
    lua_pushvalue(L, -3);
    lua_remove(L, -4);
    return lua_pcall(L, 2, 1, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lua_State* L = luaL_newstate();
    if (L == nullptr) return 0;
    velmira::openPluto(L);

    // names -> values for reading, values -> names for writing back
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, [](lua_State*) { return 0; });
    lua_newtable(L);
    lua_pushvalue(L, -2);
    lua_setfield(L, 1, "fn");
    lua_pushvalue(L, -1);
    lua_rawseti(L, 1, 1);
    lua_pushinteger(L, 1);
    lua_rawset(L, 2);
    lua_pushliteral(L, "fn");
    lua_rawset(L, 2);

    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (call(L, "unpersist", 1) == 0) {
        if (call(L, "persist", 2) != 0) std::abort();
        if (call(L, "unpersist", 1) != 0) std::abort();
    } else if (lua_type(L, -1) != LUA_TSTRING) {
        std::abort();
    }
    lua_close(L);
    return 0;
}
