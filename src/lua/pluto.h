#pragma once

#include <lua.hpp>

namespace velmira {

// Opens the persistence library for plain Lua data: sets the global table `pluto` with
// `persist` and `unpersist` (also recorded as the loaded module "pluto") and returns 0.
//
//   pluto.persist(permanents, value) -> string
//   pluto.unpersist(permanents, data) -> value
//
// `permanents` is a table or nil. For persist it maps values that must not be written to
// their names: any value found as a key there (a function, a table, ...) is written as its
// name, a string, number or boolean. For unpersist it maps each name back to a value. A name
// with no value raises an error. Plain data is nil, booleans, numbers, strings and tables of
// them; shared and cyclic tables come back with the same sharing. Functions, userdata,
// threads and tables with a metatable raise a Lua error naming the type and where it was
// found. The byte format is in pluto_format.h.
int openPluto(lua_State* state);

}  // namespace velmira
