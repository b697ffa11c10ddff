/*
 * Owns one Lua 5.1 state. Construction opens the standard libraries, the sandboxed loaders,
 * luabind with the engine object, pluto and LuaSocket; a failed early step leaves the state closed
 * with the reason in lastError_. Every Lua call goes through protectedCall, which slides a
 * traceback message handler under the function. Each public entry point saves the stack top and
 * restores it afterwards, so the stack does not grow across calls. The engine object, the
 * traceback handler and the three filters are registry references, released by close before
 * lua_close, while the allocator counts memory against kMemoryLimit.
 */
#include "lua/lua_host.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "lua/lua_api.h"
#include "lua/lua_sandbox.h"
#include "lua/pluto.h"

namespace velmira {

namespace {

// callFunction sets this as the last error when the path does not resolve to a function;
// kNotANumber is the error of a filter whose result is not a number.
constexpr char kNotFound[] = "指定されたfunctionが見つかりません";
constexpr char kNotANumber[] = "cast failed: the function did not return a number";

// The message handler of every protected call: the error with a traceback of where it
// happened. The traceback function is the debug library's, kept from before scripts ran.
int messageHandler(lua_State* state) {
    // lua_isstring also accepts numbers, so only other types are replaced by their type name; for
    // example, a table error becomes "table".
    if (!lua_isstring(state, 1)) {
        // An error value that is not text (a table, nil) still says what it is.
        lua_pushstring(state, luaL_typename(state, 1));
        lua_replace(state, 1);
    }
    // Upvalue 1 is debug.traceback as captured in openAll; if it is not a function, the bare
    // message is returned.
    lua_pushvalue(state, lua_upvalueindex(1));
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        return 1;
    }
    lua_pushvalue(state, 1);
    // Level 2 skips this handler's own frame, so the traceback starts at the code that raised.
    lua_pushinteger(state, 2);
    // If traceback itself fails, its error is dropped and the original message is kept; otherwise
    // the traceback text replaces the message.
    if (lua_pcall(state, 2, 1, 0) != 0)
        lua_pop(state, 1);
    else
        lua_replace(state, 1);
    // Exactly one value, the message, is returned to lua_pcall.
    lua_settop(state, 1);
    return 1;
}

}  // namespace

// When a failed step of open returns false, the state is closed at once, so ready() is false and
// lastError_ keeps the reason.
CLua::CLua(ILuaEngine& engine) : engine_(engine) {
    if (!open()) close();
}

CLua::~CLua() {
    close();
}

// Blocks are handed out 8 bytes past malloc's 16-byte boundary. Lua places userdata
// 40 bytes into its block, so their payload lands on a 16-byte boundary, which luabind's
// instance holders need; everything else Lua keeps needs 8 bytes only.
constexpr std::size_t kBlockOffset = 8;

// Lua's single allocation hook: a null block means a fresh allocation and a newSize of 0 means a
// free. memory.used counts Lua's sizes without the 8 offset bytes.
void* CLua::allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
    Memory& memory = *static_cast<Memory*>(ud);
    char* base = block ? static_cast<char*>(block) - kBlockOffset : nullptr;
    const std::size_t held = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(base);
        memory.used -= held;
        return nullptr;
    }
    // Only growth is checked against the limit, so shrinking and freeing always pass. For example,
    // with used 100, old size 40 and new size 60, the check compares 120 with the limit. Returning
    // null makes Lua raise a memory error.
    if (newSize > held && memory.used - held + newSize > memory.limit) return nullptr;
    // realloc receives the base pointer and keeps the block's contents, so a moved block keeps its
    // payload at the same 8-byte offset.
    char* grown = static_cast<char*>(std::realloc(base, newSize + kBlockOffset));
    if (!grown) return nullptr;
    memory.used = memory.used - held + newSize;
    return grown + kBlockOffset;
}

int CLua::panic(lua_State* state) {
    // Reached only by an error outside every protected call. Lua ends the process after
    // this returns; it must not end silently.
    const char* message = lua_tostring(state, -1);
    std::fprintf(stderr, "velmira: unprotected Lua error, the program stops: %s\n",
                 message ? message : "(no message)");
    std::fflush(stderr);
    return 0;
}

// Runs inside lua_cpcall from open, so a raising library opener becomes a failed open instead of a
// panic. Argument 1 is the CLua passed as light userdata.
int CLua::openAll(lua_State* state) {
    CLua& self = *static_cast<CLua*>(lua_touserdata(state, 1));
    const lua_CFunction libraries[] = {luaopen_base, luaopen_package, luaopen_table, luaopen_io,
                                       luaopen_os,   luaopen_string,  luaopen_math,  luaopen_debug};
    const char* names[] = {"",
                           LUA_LOADLIBNAME,
                           LUA_TABLIBNAME,
                           LUA_IOLIBNAME,
                           LUA_OSLIBNAME,
                           LUA_STRLIBNAME,
                           LUA_MATHLIBNAME,
                           LUA_DBLIBNAME};
    // Each opener is called with its library name as its argument, as luaL_openlibs does; the base
    // library takes the empty name.
    for (std::size_t i = 0; i < std::size(libraries); ++i) {
        lua_pushcfunction(state, libraries[i]);
        lua_pushstring(state, names[i]);
        lua_call(state, 1, 0);
    }
    // The traceback of the message handler, before any script can replace it.
    lua_getglobal(state, "debug");
    lua_getfield(state, -1, "traceback");
    lua_pushcclosure(state, messageHandler, 1);
    self.tracebackRef_ = luaL_ref(state, LUA_REGISTRYINDEX);
    lua_pop(state, 1);
    // Runs last, after the package library exists, because the sandbox rewrites package.loaders
    // and the load functions. An error it raises fails the open.
    installLuaSandbox(state, self.engine_.gameFolder());
    return 0;
}

bool CLua::open() {
    // memory_ is the allocator's user data, so counting starts with the state's first allocation.
    state_ = lua_newstate(&CLua::allocate, &memory_);
    if (!state_) {
        lastError_ = "the Lua interpreter could not be created";
        return false;
    }
    lua_atpanic(state_, &CLua::panic);
    // On failure, openAll's error value stays on the stack; the constructor's close discards it
    // with the state.
    if (lua_cpcall(state_, &CLua::openAll, this) != 0) {
        lastError_ = lua_tostring(state_, -1) ? lua_tostring(state_, -1) : "";
        log(1, "[Lua] " + lastError_);
        return false;
    }
    // luabind reports failure through C++ exceptions, so this part is guarded by try rather than
    // by a protected call.
    try {
        luabind::open(state_);
        registerLuaEngineApi(state_);
        engineObject_ = std::make_unique<CLuaEngineObject>(*this);
        // The engine object's Lua value is pinned in the registry, so pushEngineObject can fetch
        // it by reference for every call.
        luabind::object object(state_, engineObject_.get());
        object.push(state_);
        engineObjectRef_ = luaL_ref(state_, LUA_REGISTRYINDEX);
    } catch (const std::exception& error) {
        lastError_ = error.what();
        log(1, "[Lua] " + lastError_);
        return false;
    }
    // The persistence library, in a protected call like everything else that may raise.
    if (lua_cpcall(
            state_, [](lua_State* state) { return openPluto(state); }, nullptr) != 0) {
        // A pluto failure is only logged and popped; the interpreter stays ready without
        // persistence.
        log(1, std::string("[Lua] pluto: ") + lua_tostring(state_, -1));
        lua_pop(state_, 1);
    }
    // LuaSocket as `socket`; without it the interpreter goes on without sockets.
    if (runNamedChunk("socket = require('socket')", "=socket", false))
        log(1, "[Lua] socket: unable to initialize library: " + lastError_);
    // A socket failure must not remain as the last error of an interpreter that came up.
    lastError_.clear();
    return true;
}

void CLua::close() {
    if (!state_) return;
    // luaL_unref ignores negative references, so slots that were never set are released without
    // effect.
    for (int* ref : {&tagFilter_, &eventFilter_, &logFilter_, &engineObjectRef_, &tracebackRef_}) {
        luaL_unref(state_, LUA_REGISTRYINDEX, *ref);
        *ref = kNoRef;
    }
    lua_close(state_);
    state_ = nullptr;
    // The engine object is destroyed only after lua_close, so no Lua value still points at it
    // while the state is torn down.
    engineObject_.reset();
}

void CLua::log(int level, const std::string& text) {
    engine_.writeLog(level, text);
}

bool CLua::protectedCall(int nargs, int results, std::string& error) {
    // The function sits just below its arguments. For example, with top 5 and nargs 2 it is at
    // index 3, where the handler is inserted, moving the function to 4.
    const int functionIndex = lua_gettop(state_) - nargs;
    lua_rawgeti(state_, LUA_REGISTRYINDEX, tracebackRef_);
    lua_insert(state_, functionIndex);
    // pcall leaves the handler below the results, so it is removed by index afterwards; a call
    // with results 1 leaves its single result on top.
    const int status = lua_pcall(state_, nargs, results, functionIndex);
    lua_remove(state_, functionIndex);
    if (status == 0) return false;
    const char* message = lua_tostring(state_, -1);
    error = message ? message : "(error object is not a string)";
    lua_pop(state_, 1);
    // A memory error always reports this fixed text, whatever value was raised.
    if (status == LUA_ERRMEM) {
        error = "not enough memory";
        // The garbage of the failed call goes now, so the next call has room to run.
        lua_gc(state_, LUA_GCCOLLECT, 0);
    }
    return true;
}

bool CLua::runChunk(const std::string& text) {
    return runNamedChunk(text, text, false);
}

bool CLua::runNamedChunk(std::string_view bytes, const std::string& chunkName, bool allowBinary) {
    // Without a state, the reason recorded by open stays as the last error.
    if (!state_) return true;
    const int top = lua_gettop(state_);
    // A load error (syntax, refused binary, memory) leaves its message on top; the message is
    // copied and the stack restored before returning.
    if (const int status = loadLuaChunk(state_, bytes, chunkName, allowBinary); status != 0) {
        const char* message = lua_tostring(state_, -1);
        lastError_ = message ? message : "";
        lua_settop(state_, top);
        if (status == LUA_ERRMEM) lua_gc(state_, LUA_GCCOLLECT, 0);
        return true;
    }
    const bool failed = protectedCall(0, 0, lastError_);
    lua_settop(state_, top);
    return failed;
}

bool CLua::pushFunction(const std::string& name) {
    // The walk starts at the globals table. Each dotted part indexes the current value, which the
    // result then replaces, so exactly one value stays pushed. For example, "ui.menu.open" reads
    // ui, then menu, then open.
    lua_pushvalue(state_, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = name.find('.', start);
        const std::string part = name.substr(start, dot == std::string::npos ? dot : dot - start);
        // A non-table in the middle of the path ends the walk with nil and false instead of
        // indexing it.
        if (!lua_istable(state_, -1)) {
            lua_pop(state_, 1);
            lua_pushnil(state_);
            return false;
        }
        lua_getfield(state_, -1, part.c_str());
        lua_remove(state_, -2);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // Only the final value is tested, and only true functions count; a callable table or userdata
    // is reported as not a function.
    return lua_isfunction(state_, -1);
}

bool CLua::functionExists(const std::string& name) {
    if (!state_ || name.empty()) return false;
    const int top = lua_gettop(state_);
    // Indexing may run metamethods; they are ignored here, so run them unprotected only
    // through lua_cpcall.
    struct Probe {
        CLua* self;
        const std::string* name;
        bool found;
    } probe{this, &name, false};
    // The status is ignored. If indexing raises, found stays false and the error value is dropped
    // by the settop below.
    lua_cpcall(
        state_,
        [](lua_State* state) {
            Probe& p = *static_cast<Probe*>(lua_touserdata(state, 1));
            p.found = p.self->pushFunction(*p.name);
            return 0;
        },
        &probe);
    lua_settop(state_, top);
    return probe.found;
}

void CLua::pushEngineObject() {
    lua_rawgeti(state_, LUA_REGISTRYINDEX, engineObjectRef_);
}

void CLua::pushAttributes(const CScriptBlock::Attributes& attributes) {
    // The hash part is presized to the attribute count. rawset skips metamethods, and keys and
    // values are pushed with their lengths, so embedded zero bytes survive.
    lua_createtable(state_, 0, static_cast<int>(attributes.size()));
    for (const auto& [key, value] : attributes) {
        lua_pushlstring(state_, key.data(), key.size());
        lua_pushlstring(state_, value.data(), value.size());
        lua_rawset(state_, -3);
    }
}

bool CLua::callFunction(const std::string& name, const CScriptBlock::Attributes& attributes) {
    if (!state_) return true;
    // Checked first inside a protected call; a missing function is reported as kNotFound without
    // calling anything.
    if (!functionExists(name)) {
        lastError_ = kNotFound;
        return true;
    }
    const int top = lua_gettop(state_);
    pushFunction(name);
    pushEngineObject();
    // The engine object is always the first argument. The attribute table is passed second only
    // when there are attributes, so otherwise the function sees nil there.
    int nargs = 1;
    if (!attributes.empty()) {
        pushAttributes(attributes);
        nargs = 2;
    }
    const bool failed = protectedCall(nargs, 0, lastError_);
    lua_settop(state_, top);
    return failed;
}

void CLua::callHandler(LuaHandler which, const CScriptBlock::Attributes& attributes) {
    // The name is copied: the handler may replace or clear its own slot while it runs.
    const std::string name = handler(which);
    // A slot whose function is missing is skipped silently and kept, so it fires once the function
    // is defined.
    if (name.empty() || !functionExists(name)) return;
    if (!callFunction(name, attributes)) return;
    log(1, std::string("[Lua] ") + luaHandlerLogName(which) + " " + name + ": " + lastError_);
    if (handler(which) == name) setHandler(which, "");
}

bool CLua::popNumber(double& value, std::string& error) {
    // lua_type is used rather than lua_isnumber, so a numeric string such as "1" is refused as a
    // result; the value is popped either way.
    if (lua_type(state_, -1) != LUA_TNUMBER) {
        lua_pop(state_, 1);
        error = kNotANumber;
        return false;
    }
    value = lua_tonumber(state_, -1);
    lua_pop(state_, 1);
    return true;
}

bool CLua::filterTag(const CScriptBlock& tag) {
    if (!state_ || tagFilter_ == kNoRef) return false;
    const int top = lua_gettop(state_);
    // The tag filter is a table keyed by tag name. rawget looks the name up without metamethods,
    // and a non-function entry leaves the tag unfiltered.
    lua_rawgeti(state_, LUA_REGISTRYINDEX, tagFilter_);
    lua_pushlstring(state_, tag.name.data(), tag.name.size());
    lua_rawget(state_, -2);
    if (!lua_isfunction(state_, -1)) {
        lua_settop(state_, top);
        return false;
    }
    // The table is removed, so the function lies directly below its two arguments as protectedCall
    // expects.
    lua_remove(state_, -2);
    pushEngineObject();
    pushAttributes(tag.attributes);
    std::string error;
    double result = 0;
    // A Lua error and a non-number result fail alike. Any non-zero number takes the tag, while 0
    // and -0 let it run.
    const bool failed = protectedCall(2, 1, error) || !popNumber(result, error);
    lua_settop(state_, top);
    if (failed) {
        log(1, "[Lua] TagFilter " + tag.name + ": " + error);
        return false;
    }
    return result != 0;
}

std::int32_t CLua::filterEvent(const CScriptBlock& record) {
    // The event filter is a single function, unlike the tag filter's table.
    if (!state_ || eventFilter_ == kNoRef) return 0;
    const int top = lua_gettop(state_);
    lua_rawgeti(state_, LUA_REGISTRYINDEX, eventFilter_);
    pushEngineObject();
    pushAttributes(record.attributes);
    std::string error;
    double result = 0;
    const bool failed = protectedCall(2, 1, error) || !popNumber(result, error);
    lua_settop(state_, top);
    if (failed) {
        log(1, "[Lua] EventFilter " + record.name + ": " + error);
        return 0;
    }
    // NaN and infinities become 0 (continue). Finite values are truncated toward zero, so 1.9
    // gives 1.
    if (!std::isfinite(result)) return 0;
    return static_cast<std::int32_t>(result);
}

bool CLua::filterLog(std::string_view line) {
    // inLogFilter_ stays set for the whole call, so lines logged by the filter, including its own
    // failure line below, reach the log unfiltered instead of re-entering.
    if (!state_ || logFilter_ == kNoRef || inLogFilter_) return false;
    inLogFilter_ = true;
    const int top = lua_gettop(state_);
    lua_rawgeti(state_, LUA_REGISTRYINDEX, logFilter_);
    pushEngineObject();
    lua_pushlstring(state_, line.data(), line.size());
    std::string error;
    double result = 0;
    const bool failed = protectedCall(2, 1, error) || !popNumber(result, error);
    lua_settop(state_, top);
    if (failed) log(1, "[Lua] LogFilter: " + error);
    inLogFilter_ = false;
    return !failed && result != 0;
}

void CLua::replaceFilter(lua_State* state, int which) {
    // Any value other than kTagFilter or kEventFilter selects the log filter.
    int& ref = which == kTagFilter ? tagFilter_ : which == kEventFilter ? eventFilter_ : logFilter_;
    luaL_unref(state, LUA_REGISTRYINDEX, ref);
    ref = kNoRef;
    // nil is popped and leaves the slot empty. Any other value is popped by luaL_ref and kept as
    // the new filter without a type check.
    if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    ref = luaL_ref(state, LUA_REGISTRYINDEX);
}

}  // namespace velmira
