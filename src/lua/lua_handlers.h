#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmira {

// The engine events a Lua function can be named for with setEventHandler.
enum class LuaHandler : std::size_t {
    EnterFrame,
    ClickWaitIn,
    ClickWaitOut,
    Save,
    Load,
    InputEvent,
    DebugSkipOut,
};
inline constexpr std::size_t kLuaHandlerCount = 7;

// The handler names, one per event; an empty name means no handler.
using CLuaHandlerNames = std::array<std::string, kLuaHandlerCount>;

// The slot a setEventHandler key names (onClickWait and onClickWaitIn share one); nothing for
// any other key.
std::optional<LuaHandler> luaHandlerForKey(std::string_view key);
// The word a failed call of the handler is logged with ("onEnterFrame", ...,
// "luaOnDebugSkipOut").
const char* luaHandlerLogName(LuaHandler handler);

}  // namespace velmira
