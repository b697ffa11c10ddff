#pragma once

#include <string>
#include <string_view>

#include "script/script_block.h"

struct lua_State;

namespace velmira {

class CLua;

// The engine object scripts receive as the first argument of every function the engine
// calls. Its methods (registered with luabind by registerLuaEngineApi) are the engine API.
// A method given a wrong argument writes "<method>の引数が不正です" as a Lua debug line and
// returns nil; it never raises a Lua error of its own.
class CLuaEngineObject {
public:
    explicit CLuaEngineObject(CLua& lua) : lua_(lua) {}
    CLua& lua() { return lua_; }

    // A Lua debug line at `level`: the position of the calling Lua code (unless `raw`) and
    // `text`, written when the engine's log takes lines of that level.
    void debugLine(lua_State* state, int level, std::string_view text, bool raw = false);
    // The "<method>の引数が不正です" line.
    void badArgument(lua_State* state, std::string_view method);
    // A fixed message (written here in UTF-8) in the scenario charset.
    static std::string message(std::string_view utf8);

private:
    CLua& lua_;
};

// Registers the engine object's class (with luabind::open already called on `state`).
void registerLuaEngineApi(lua_State* state);

// A tag from a tag table ({[1] = name, key = value}) or a tag name, at the index `index`;
// false when the value is neither. Number values become integer text (single precision,
// rounded down).
bool luaTagFromValue(lua_State* state, int index, CScriptBlock& tag);
// The integer text of a Lua number as tag tables give it.
std::string luaNumberText(double value);

}  // namespace velmira
