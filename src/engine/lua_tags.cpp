#include "engine/velmira.h"
#include "lua/lua_host.h"

namespace velmira {

// calllua: the function named by `function`, with every attribute of the tag as its table.
void CVelmira::tagCallLua(const CScriptBlock& tag) {
    if (lua_->callFunction(tag.attribute("function"), tag.attributes))
        logTag(1, tag, lua_->lastError());
}

}  // namespace velmira
