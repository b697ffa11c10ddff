/*
 * Maps setEventHandler keys to handler slots, and maps slots back to the word logged when a
 * handler call fails. Both onClickWait and onClickWaitIn select the ClickWaitIn slot.
 */
#include "lua/lua_handlers.h"

namespace velmira {

std::optional<LuaHandler> luaHandlerForKey(std::string_view key) {
    if (key == "onEnterFrame") return LuaHandler::EnterFrame;
    if (key == "onClickWaitIn" || key == "onClickWait") return LuaHandler::ClickWaitIn;
    if (key == "onClickWaitOut") return LuaHandler::ClickWaitOut;
    if (key == "onSave") return LuaHandler::Save;
    if (key == "onLoad") return LuaHandler::Load;
    if (key == "onInputEvent") return LuaHandler::InputEvent;
    if (key == "onDebugSkipOut") return LuaHandler::DebugSkipOut;
    return std::nullopt;
}

const char* luaHandlerLogName(LuaHandler handler) {
    switch (handler) {
        case LuaHandler::EnterFrame:
            return "onEnterFrame";
        case LuaHandler::ClickWaitIn:
            return "onClickWaitIn";
        case LuaHandler::ClickWaitOut:
            return "onClickWaitOut";
        case LuaHandler::Save:
            return "onSave";
        case LuaHandler::Load:
            return "onLoad";
        case LuaHandler::InputEvent:
            return "onInputEvent";
        case LuaHandler::DebugSkipOut:
            // This is the only event whose log word differs from its setEventHandler key, so log
            // text and keys cannot be assumed equal.
            return "luaOnDebugSkipOut";
    }
    // Reached only for a value outside the enumerators, for example one cast from a number.
    return "";
}

}  // namespace velmira
