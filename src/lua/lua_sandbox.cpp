/*
 * Narrows how Lua loads code. loadstring, load, loadfile and dofile are replaced by versions that
 * read source text and refuse precompiled chunks, which only a caller of loadLuaChunk passing
 * allowBinary can load. installLuaSandbox then runs the embedded Lua chunk. That chunk keeps the
 * preload searcher and adds two searchers that look in the game folder and, only for the socket,
 * mime and ltn12 modules, in the system folders. It also wraps package.loadlib so that libraries
 * load only from paths under the game folder or the system C folder with no ".." in them, and
 * rewrites package.path and package.cpath to match.
 */
#include "lua/lua_sandbox.h"

#include <fstream>
#include <iterator>
#include <lua.hpp>
#include <sstream>

namespace velmira {

namespace {

// Where Debian's LuaSocket for Lua 5.1 lives.
constexpr char kSystemLuaFolder[] = "/usr/share/lua/5.1";
#if defined(__x86_64__)
// The C module folder is chosen by the target architecture at build time; other targets fall back
// to the generic path.
constexpr char kSystemCFolder[] = "/usr/lib/x86_64-linux-gnu/lua/5.1";
#elif defined(__aarch64__)
constexpr char kSystemCFolder[] = "/usr/lib/aarch64-linux-gnu/lua/5.1";
#else
constexpr char kSystemCFolder[] = "/usr/lib/lua/5.1";
#endif

// The searchers and the library opener, written in Lua over the few C functions below.
constexpr char kSearchers[] = R"lua(
local gameFolder, systemLua, systemC, loadTextFile, rawLoadlib = ...
local open, ipairs, type, concat = io.open, ipairs, type, table.concat
local systemModules = { socket = true, mime = true, ltn12 = true }
local function isSystemModule(name)
  return systemModules[string.match(name, "^[^%.]+") or ""] == true
end
local function exists(path)
  local file = open(path, "rb")
  if file then file:close() return true end
  return false
end
local function folders(name, own, system)
  local list = { own }
  if isSystemModule(name) then list[#list + 1] = system end
  return list
end
local function searchLua(name)
  local relative = string.gsub(name, "%.", "/")
  local tried = {}
  for _, folder in ipairs(folders(name, gameFolder, systemLua)) do
    for _, path in ipairs({ folder .. "/" .. relative .. ".lua",
                            folder .. "/" .. relative .. "/init.lua" }) do
      if exists(path) then
        local chunk, message = loadTextFile(path)
        if not chunk then error(message, 0) end
        return chunk
      end
      tried[#tried + 1] = "\n\tno file '" .. path .. "'"
    end
  end
  return concat(tried)
end
local function searchC(name)
  local relative = string.gsub(name, "%.", "/")
  local symbol = "luaopen_" .. string.gsub(name, "%.", "_")
  local tried = {}
  for _, folder in ipairs(folders(name, gameFolder, systemC)) do
    local path = folder .. "/" .. relative .. ".so"
    if exists(path) then
      local opener, message = rawLoadlib(path, symbol)
      if not opener then error(message, 0) end
      return opener
    end
    tried[#tried + 1] = "\n\tno file '" .. path .. "'"
  end
  return concat(tried)
end
local function inside(path, folder)
  return type(path) == "string" and string.sub(path, 1, #folder + 1) == folder .. "/" and
         not string.find(path, "..", 1, true)
end
package.loadlib = function(path, symbol)
  if inside(path, gameFolder) or inside(path, systemC) then return rawLoadlib(path, symbol) end
  return nil, "libraries are loaded only from the game folder", "open"
end
package.loaders = { package.loaders[1], searchLua, searchC }
package.path = gameFolder .. "/?.lua;" .. gameFolder .. "/?/init.lua;" .. systemLua .. "/?.lua"
package.cpath = gameFolder .. "/?.so;" .. systemC .. "/?.so"
)lua";

// A precompiled chunk starts with the first byte of LUA_SIGNATURE; empty text is never binary.
bool isBinary(std::string_view bytes) {
    return !bytes.empty() && bytes.front() == LUA_SIGNATURE[0];
}

// The text of a file as luaL_loadfile sees it: a first line starting with '#' is blanked.
bool readSource(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!text.empty() && text.front() == '#') {
        const std::size_t end = text.find('\n');
        text.erase(0, end == std::string::npos ? text.size() : end);
    }
    return true;
}

// On success the loaded function is the one result. On failure, nil is slid below the error
// message, giving the usual nil, message pair.
int pushLoadResult(lua_State* state, int status) {
    if (status == 0) return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

int loadFileChunk(lua_State* state, const char* path) {
    std::string text;
    if (!readSource(path, text)) {
        // An unreadable file reports LUA_ERRFILE with a message, as luaL_loadfile does. The chunk
        // name "@path" makes error positions show the file.
        lua_pushfstring(state, "cannot open %s", path);
        return LUA_ERRFILE;
    }
    return loadLuaChunk(state, text, std::string("@") + path, false);
}

// loadstring(text [, name])
int textLoadstring(lua_State* state) {
    std::size_t length = 0;
    const char* text = luaL_checklstring(state, 1, &length);
    // Without a name, the chunk is named by its own text.
    const char* name = luaL_optstring(state, 2, text);
    return pushLoadResult(state, loadLuaChunk(state, {text, length}, name, false));
}

// load(function [, name]): the pieces are gathered first, so the first byte can be checked.
int textLoad(lua_State* state) {
    luaL_checktype(state, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(state, 2, "=(load)");
    std::string text;
    while (true) {
        lua_pushvalue(state, 1);
        // The reader is called unprotected, so an error it raises propagates to load's caller.
        lua_call(state, 0, 1);
        if (lua_isnil(state, -1)) {
            lua_pop(state, 1);
            break;
        }
        // lua_isstring accepts numbers too, which are then appended as their text.
        if (!lua_isstring(state, -1)) {
            lua_pop(state, 1);
            lua_pushnil(state);
            lua_pushliteral(state, "reader function must return a string");
            return 2;
        }
        std::size_t length = 0;
        const char* piece = lua_tolstring(state, -1, &length);
        // A nil or empty piece ends the reading; the gathered text is then loaded as one chunk.
        if (length == 0) {
            lua_pop(state, 1);
            break;
        }
        text.append(piece, length);
        lua_pop(state, 1);
    }
    return pushLoadResult(state, loadLuaChunk(state, text, name, false));
}

// loadfile([path]); without a path Lua would read standard input, which a game has not.
int textLoadfile(lua_State* state) {
    // luaL_checkstring raises an argument error when no path is given.
    const char* path = luaL_checkstring(state, 1);
    return pushLoadResult(state, loadFileChunk(state, path));
}

int textDofile(lua_State* state) {
    const char* path = luaL_checkstring(state, 1);
    // top is taken before the chunk is pushed, so after the call every value above it is one of
    // the chunk's results.
    const int top = lua_gettop(state);
    // A load failure raises its message as the error.
    if (loadFileChunk(state, path) != 0) return lua_error(state);
    lua_call(state, 0, LUA_MULTRET);
    return lua_gettop(state) - top;
}

}  // namespace

int loadLuaChunk(lua_State* state, std::string_view bytes, const std::string& chunkName,
                 bool allowBinary) {
    // Rejection looks only at the first byte; the refusal is reported as a syntax error with
    // kBinaryChunkRefused as its message.
    if (!allowBinary && isBinary(bytes)) {
        lua_pushstring(state, kBinaryChunkRefused);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(state, bytes.data(), bytes.size(), chunkName.c_str());
}

void installLuaSandbox(lua_State* state, const std::string& gameFolder) {
    // These replace the base library's globals of the same names, so scripts' text loads go
    // through loadLuaChunk with binary refused.
    lua_register(state, "loadstring", textLoadstring);
    lua_register(state, "load", textLoad);
    lua_register(state, "loadfile", textLoadfile);
    lua_register(state, "dofile", textDofile);

    // A compile failure of the embedded chunk raises; this runs inside openAll's protected call,
    // so it fails the open.
    if (luaL_loadbuffer(state, kSearchers, sizeof kSearchers - 1, "=searchers") != 0)
        lua_error(state);
    // The five pushes follow the chunk's `...` order: game folder, system Lua folder, system C
    // folder, the text loader, and the original package.loadlib, fetched before the chunk replaces
    // it.
    lua_pushstring(state, gameFolder.c_str());
    lua_pushstring(state, kSystemLuaFolder);
    lua_pushstring(state, kSystemCFolder);
    lua_pushcfunction(state, textLoadfile);
    lua_getglobal(state, "package");
    lua_getfield(state, -1, "loadlib");
    lua_remove(state, -2);
    // Called without protection of its own; an error raised in the chunk fails the enclosing open
    // in the same way.
    lua_call(state, 5, 0);
}

}  // namespace velmira
