#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct lua_State;

namespace velmira {

// The message a refused precompiled chunk fails with.
inline constexpr char kBinaryChunkRefused[] = "precompiled Lua chunks are not accepted here";

// Loads `bytes` as a chunk named `chunkName` and pushes the function, or pushes the error
// message and returns non-zero (as luaL_loadbuffer). Precompiled (binary) chunks are refused
// unless `allowBinary`.
int loadLuaChunk(lua_State* state, std::string_view bytes, const std::string& chunkName,
                 bool allowBinary);

// Limits what scripts can load: `loadstring`, `load`, `loadfile` and `dofile` accept source
// text only; `require` finds Lua and C modules only in `gameFolder` and, for the LuaSocket
// modules (socket, mime, ltn12), in the system's Lua 5.1 folders; `package.loadlib` opens
// libraries from those places only. The search does not read `package.path` or
// `package.cpath`, which are set to describe it, so a script cannot widen it.
void installLuaSandbox(lua_State* state, const std::string& gameFolder);

}  // namespace velmira
