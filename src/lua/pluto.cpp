/*
 * Registers pluto's persist and unpersist as the global table pluto, then pops it so the stack is
 * unchanged.
 */
#include "lua/pluto.h"

#include "lua/pluto_format.h"

namespace velmira {

int openPluto(lua_State* state) {
    static const luaL_Reg kFunctions[] = {
        {"persist", pluto::persist},
        {"unpersist", pluto::unpersist},
        {nullptr, nullptr},
    };
    luaL_register(state, "pluto", kFunctions);
    lua_pop(state, 1);
    return 0;
}

}  // namespace velmira
