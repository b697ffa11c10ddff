#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lua/lua_engine.h"
#include "lua/lua_handlers.h"
#include "script/script_block.h"

struct lua_State;

namespace velmira {

class CLuaEngineObject;

// The engine's Lua 5.1 interpreter: it runs [lua] blocks and the functions the engine calls
// (calllua, event handlers, filters), each in a protected call whose errors carry a
// traceback, and it holds the engine object that scripts drive the engine through.
class CLua {
public:
    // Lua memory beyond this is refused (the script sees "not enough memory").
    static constexpr std::size_t kMemoryLimit = std::size_t{256} << 20;

    explicit CLua(ILuaEngine& engine);
    virtual ~CLua();
    CLua(const CLua&) = delete;
    CLua& operator=(const CLua&) = delete;

    // Whether the interpreter came up (false: every call fails with the reason as the last
    // error).
    bool ready() const { return state_ != nullptr; }
    // The message of the last failed chunk or call; also the result text of setHttpResponse.
    const std::string& lastError() const { return lastError_; }
    void setResultText(std::string text) { lastError_ = std::move(text); }

    // Runs `text` as a chunk named by the text itself. Precompiled chunks are refused. True
    // on failure, with the error as the last error.
    bool runChunk(const std::string& text);
    // Runs a chunk under `chunkName` ("@file" for files); precompiled chunks only with
    // `allowBinary`. True on failure.
    bool runNamedChunk(std::string_view bytes, const std::string& chunkName, bool allowBinary);
    // Calls the function at the dotted path `name` with the engine object and, when
    // `attributes` is not empty, a table of them. True on failure (not found, Lua error).
    bool callFunction(const std::string& name, const CScriptBlock::Attributes& attributes);
    // Whether `name` resolves to a function.
    bool functionExists(const std::string& name);

    // The handler slots of setEventHandler, saved with the game.
    CLuaHandlerNames& handlers() { return handlers_; }
    const std::string& handler(LuaHandler which) const {
        return handlers_[static_cast<std::size_t>(which)];
    }
    void setHandler(LuaHandler which, std::string name) {
        handlers_[static_cast<std::size_t>(which)] = std::move(name);
    }
    // Calls the handler set for `which` when its function exists. A failed call is logged
    // at level 1 as "[Lua] <event> <name>: <error>" and clears the slot, unless the handler
    // named another function in the meantime. `attributes` goes to the function as for
    // callFunction.
    void callHandler(LuaHandler which, const CScriptBlock::Attributes& attributes = {});

    // The filters. Each answers what the engine is to do; a Lua error is logged (formats
    // "[Lua] TagFilter %s: %s", "[Lua] EventFilter %s: %s", "[Lua] LogFilter: %s") and the
    // engine goes on as if there were no filter.
    bool hasTagFilter() const { return tagFilter_ != kNoRef; }
    // True when the filter took the tag (a non-zero number).
    bool filterTag(const CScriptBlock& tag);
    bool hasEventFilter() const { return eventFilter_ != kNoRef; }
    // 0 continue, 1 or 2 the filter took the event.
    std::int32_t filterEvent(const CScriptBlock& record);
    bool hasLogFilter() const { return logFilter_ != kNoRef; }
    // True when the filter took the line. Lines logged while the filter runs pass unfiltered.
    bool filterLog(std::string_view line);

    // Stored by the engine API (setTagFilter, setEventFilter, setLogFilter): the value on top
    // of the stack of `state` replaces the filter (nil clears it).
    void replaceFilter(lua_State* state, int which);
    static constexpr int kTagFilter = 0;
    static constexpr int kEventFilter = 1;
    static constexpr int kLogFilter = 2;

    ILuaEngine& engine() { return engine_; }
    lua_State* state() { return state_; }
    // Bytes of Lua memory in use.
    std::size_t memoryInUse() const { return memory_.used; }

private:
    static constexpr int kNoRef = -2;  // LUA_NOREF
    struct Memory {
        std::size_t used = 0;
        std::size_t limit = kMemoryLimit;
    };
    static void* allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize);
    static int panic(lua_State* state);
    static int openAll(lua_State* state);

    bool open();
    void close();
    // Calls the function below `nargs` arguments on the stack in a protected call with a
    // traceback; leaves one result (or nothing on failure). True on failure with the error
    // in `error`.
    bool protectedCall(int nargs, int results, std::string& error);
    // Pushes the value at the dotted path; true when it is a function.
    bool pushFunction(const std::string& name);
    void pushEngineObject();
    void pushAttributes(const CScriptBlock::Attributes& attributes);
    // Reads the number result on top of the stack (popping it); false with a cast error.
    bool popNumber(double& value, std::string& error);
    void log(int level, const std::string& text);

    ILuaEngine& engine_;
    std::string lastError_;
    Memory memory_;
    lua_State* state_ = nullptr;
    std::unique_ptr<CLuaEngineObject> engineObject_;
    int engineObjectRef_ = kNoRef;
    int tracebackRef_ = kNoRef;
    int tagFilter_ = kNoRef;
    int eventFilter_ = kNoRef;
    int logFilter_ = kNoRef;
    bool inLogFilter_ = false;
    CLuaHandlerNames handlers_;
};

}  // namespace velmira
