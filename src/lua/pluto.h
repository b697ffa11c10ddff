#pragma once

#include <lua.hpp>

// Opens the Lua value persistence library: sets the global table `pluto`. Returns 0.
int openPluto(lua_State* state);
