#include "lua/pluto.h"

int openPluto(lua_State* state) {
    // The persistence functions are not part of this build yet: the table exists so that
    // scripts can test for it.
    lua_newtable(state);
    lua_setglobal(state, "pluto");
    return 0;
}
