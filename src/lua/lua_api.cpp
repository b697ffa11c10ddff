// The engine API: the class of the engine object, registered with luabind, and its methods.
// Each method reads its argument from the Lua stack itself, so a wrong argument is reported
// as a debug line instead of a Lua error.
#include "lua/lua_api.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <lua.hpp>
#include <luabind/luabind.hpp>
#include <optional>

#include "fs/file.h"
#include "fs/file_factory.h"
#include "fs/fs_utils.h"
#include "fs/magic_paths.h"
#include "input/velmira_input.h"
#include "lua/lua_host.h"
#include "lua/shell_execute.h"
#include "platform/text_codec.h"
#include "render/png_image.h"
#include "render/surface_manager.h"

namespace velmira {

namespace {

// ---- Reading arguments ----

std::optional<std::string> stringAt(lua_State* state, int index) {
    // Index 0 stands for no argument; only real strings pass, so a number is not turned into text,
    // and the length is taken so embedded zero bytes survive.
    if (index == 0 || lua_type(state, index) != LUA_TSTRING) return std::nullopt;
    std::size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    return std::string(text, length);
}

std::optional<double> numberAt(lua_State* state, int index) {
    // Same rule for numbers: a numeric string such as "5" is rejected rather than converted.
    if (index == 0 || lua_type(state, index) != LUA_TNUMBER) return std::nullopt;
    return lua_tonumber(state, index);
}

std::optional<std::int32_t> intAt(lua_State* state, int index) {
    const std::optional<double> value = numberAt(state, index);
    // Non-finite values and values outside the int32 range give no value; the rest are floored, so
    // 3.9 becomes 3 and -1.5 becomes -2.
    if (!value || !std::isfinite(*value) || *value < -2147483648.0 || *value > 2147483647.0)
        return std::nullopt;
    return static_cast<std::int32_t>(std::floor(*value));
}

bool tableAt(lua_State* state, int index) {
    return index != 0 && lua_istable(state, index);
}

// The field `key` of the table at `index`, pushed.
void field(lua_State* state, int index, const char* key) {
    // Pushes the field's value, nil when absent; every caller pops it again so the stack stays
    // balanced.
    lua_getfield(state, index, key);
}

// An absent or non-string field gives no value, and the pushed field is popped before returning
// either way.
std::optional<std::string> stringField(lua_State* state, int index, const char* key) {
    field(state, index, key);
    std::optional<std::string> value = stringAt(state, lua_gettop(state));
    lua_pop(state, 1);
    return value;
}

std::optional<std::int32_t> intField(lua_State* state, int index, const char* key) {
    field(state, index, key);
    std::optional<std::int32_t> value = intAt(state, lua_gettop(state));
    lua_pop(state, 1);
    return value;
}

std::optional<bool> boolField(lua_State* state, int index, const char* key) {
    field(state, index, key);
    std::optional<bool> value;
    // Only a real boolean counts; nil, 0 or a string leaves the result empty so callers fall back
    // to their default.
    if (lua_isboolean(state, -1)) value = lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);
    return value;
}

// Both setters expect the target table on top of the stack; the pushed value sits above it, hence
// -2, and lua_setfield pops the value again.
void setString(lua_State* state, const char* key, const std::string& value) {
    lua_pushlstring(state, value.data(), value.size());
    lua_setfield(state, -2, key);
}

void setNumber(lua_State* state, const char* key, double value) {
    lua_pushnumber(state, value);
    lua_setfield(state, -2, key);
}

void pushBlock(lua_State* state, const CScriptBlock& block) {
    // Builds {command = name, line = line, parameter = {attribute = value, ...}} on top of the
    // stack for the caller to store or return.
    lua_createtable(state, 0, 3);
    setString(state, "command", block.name);
    setNumber(state, "line", block.line);
    lua_createtable(state, 0, static_cast<int>(block.attributes.size()));
    for (const auto& [key, value] : block.attributes)
        setString(state, key.c_str(), value);
    lua_setfield(state, -2, "parameter");
}

std::optional<Encoding> encodingNamed(const std::string& name) {
    // Unknown or empty names give no value, which convertEncoding reports as a bad argument.
    if (name == "sjis") return Encoding::Cp932;
    if (name == "euc") return Encoding::EucJpMs;
    if (name == "jis") return Encoding::Iso2022Jp;
    if (name == "utf8") return Encoding::Utf8;
    return std::nullopt;
}

bool isWebAddressText(const std::string& text) {
    auto startsWith = [&text](std::string_view prefix) {
        if (text.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

// ---- The methods ----
// Each reads its argument at stack index `arg` (0: none given), pushes at most one result
// and answers how many it pushed.

using Self = CLuaEngineObject;
using Method = int (*)(Self&, lua_State*, int);

// Every method reaches the engine through the Lua host that owns this object.
ILuaEngine& engineOf(Self& self) {
    return self.lua().engine();
}

// The position of the calling Lua code for tags issued from Lua.
void stampLuaSource(Self& self, lua_State* state, CScriptBlock& tag) {
    // Line -1 marks an unknown position and is kept outside debug mode, so the stack lookup costs
    // nothing there.
    tag.line = -1;
    if (engineOf(self).debugMode() == 0) return;
    lua_Debug info{};
    // Level 1 is the Lua function that called the API method; only chunks named "@file", as
    // include names them, give a position.
    if (lua_getstack(state, 1, &info) && lua_getinfo(state, "Sl", &info) && info.source &&
        info.source[0] == '@' && info.currentline > 0) {
        tag.source = info.source + 1;
        tag.line = -info.currentline;
    }
}

int apiInclude(Self& self, lua_State* state, int arg) {
    const std::optional<std::string> name = stringAt(state, arg);
    if (!name) {
        self.badArgument(state, "include");
        return 0;
    }
    std::string bytes;
    bool fromArchive = false;
    // A plain file on disk is tried before readWholeFile; only the latter sets fromArchive, which
    // runNamedChunk receives.
    std::ifstream plain(*name, std::ios::binary);
    if (plain) {
        bytes.assign(std::istreambuf_iterator<char>(plain), std::istreambuf_iterator<char>());
    } else if (std::optional<std::string> packed = readWholeFile(*name)) {
        // Not a plain file: it came out of an archive, where precompiled chunks may ship.
        bytes = std::move(*packed);
        fromArchive = true;
    } else {
        self.debugLine(state, 1, Self::message("includeで対象のファイルが見つかりません"));
        return 0;
    }
    CLua& lua = self.lua();
    // The text lastError holds before the run is handed to setResultText after it, whatever the
    // chunk did.
    const std::string saved = lua.lastError();
    // A true result counts as failure and the error text is logged at level 1; the "@" prefix
    // names the chunk after its file so debugLine and stampLuaSource can print positions inside
    // it.
    if (lua.runNamedChunk(bytes, "@" + *name, fromArchive))
        self.debugLine(state, 1, lua.lastError());
    lua.setResultText(saved);
    return 0;
}

int apiDebug(Self& self, lua_State* state, int arg) {
    // A plain string is logged at level 0 with the caller's position; a table needs a string data
    // field, with level defaulting to 0 and raw to false.
    if (const std::optional<std::string> text = stringAt(state, arg)) {
        self.debugLine(state, 0, *text);
        return 0;
    }
    if (!tableAt(state, arg)) {
        self.badArgument(state, "debug");
        return 0;
    }
    const std::optional<std::string> data = stringField(state, arg, "data");
    if (!data) {
        self.badArgument(state, "debug");
        return 0;
    }
    self.debugLine(state, intField(state, arg, "level").value_or(0), *data,
                   boolField(state, arg, "raw").value_or(false));
    return 0;
}

int apiDebugSkip(Self& self, lua_State* state, int arg) {
    if (!tableAt(state, arg)) {
        self.badArgument(state, "debugSkip");
        return 0;
    }
    // Each field is optional and passed through as read; a true answer from debugSkipTo means no
    // target was found and is logged at level 1.
    if (engineOf(self).debugSkipTo(intField(state, arg, "index"), intField(state, arg, "line"),
                                   stringField(state, arg, "label")))
        self.debugLine(state, 1,
                       Self::message("debugSkipのターゲットを見つけられませんでした。"
                                     "lineパラメータまたはlabelパラメータを確認してください"));
    return 0;
}

int apiSetHttpResponse(Self& self, lua_State* state, int arg) {
    const std::optional<std::string> text = stringAt(state, arg);
    if (!text) {
        self.badArgument(state, "setHttpResponse");
        return 0;
    }
    // The text becomes the host's result text; nothing is pushed back to Lua.
    self.lua().setResultText(*text);
    return 0;
}

int apiNow(Self&, lua_State* state, int) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // The mask keeps the low 31 bits so the value stays non-negative and exact in a Lua number; it
    // wraps about every 24.8 days, so 0x80000005 ms reads as 5.
    lua_pushnumber(state, static_cast<double>(ms & 0x7fffffff));
    return 1;
}

int apiRandom(Self& self, lua_State* state, int) {
    lua_pushnumber(state, engineOf(self).drawRandom());
    return 1;
}

int apiConvertEncoding(Self& self, lua_State* state, int arg) {
    std::optional<Encoding> from, to;
    std::optional<std::string> source;
    // All three fields are required; a missing table, an unknown encoding name or a missing source
    // gives one bad-argument line.
    if (tableAt(state, arg)) {
        from = encodingNamed(stringField(state, arg, "from").value_or(""));
        to = encodingNamed(stringField(state, arg, "to").value_or(""));
        source = stringField(state, arg, "source");
    }
    if (!from || !to || !source) {
        self.badArgument(state, "convertEncoding");
        return 0;
    }
    const std::string converted = textCodec().convertLossy(*source, *from, *to);
    // The converted bytes go back with their full length, so embedded zero bytes are kept.
    lua_pushlstring(state, converted.data(), converted.size());
    return 1;
}

int apiFile(Self& self, lua_State* state, int arg) {
    const std::optional<std::string> name = stringAt(state, arg);
    if (!name) {
        self.badArgument(state, "file");
        return 0;
    }
    // Reads through readWholeFile rather than a plain stream as include does; a missing file logs
    // at level 1 and Lua receives nil.
    const std::optional<std::string> bytes = readWholeFile(*name);
    if (!bytes) {
        self.debugLine(state, 1, Self::message("指定されたファイルが見つかりません"));
        return 0;
    }
    lua_pushlstring(state, bytes->data(), bytes->size());
    return 1;
}

int apiIsFileExists(Self& self, lua_State* state, int arg) {
    const std::optional<std::string> name = stringAt(state, arg);
    if (!name) {
        self.badArgument(state, "isFileExists");
        return 0;
    }
    lua_pushboolean(state, isFileExists(*name));
    return 1;
}

int apiSetMagicPath(Self& self, lua_State* state, int arg) {
    std::optional<std::string> alias, folder;
    if (tableAt(state, arg)) {
        // The table is read as an array {alias, folder}; lua_rawgeti skips metamethods, and both
        // pushed values are popped together below.
        lua_rawgeti(state, arg, 1);
        alias = stringAt(state, lua_gettop(state));
        lua_rawgeti(state, arg, 2);
        folder = stringAt(state, lua_gettop(state));
        lua_pop(state, 2);
    }
    if (!alias || !folder) {
        self.badArgument(state, "setMagicPath");
        return 0;
    }
    setMagicPath(*alias, *folder);
    return 0;
}

int apiTag(Self& self, lua_State* state, int arg) {
    CScriptBlock tag;
    // A string is parsed as tag text, a table needs its name at [1]; luaTagFromValue does both.
    if (arg == 0 || !luaTagFromValue(state, arg, tag)) {
        self.badArgument(state, "tag");
        return 0;
    }
    stampLuaSource(self, state, tag);
    // runTag runs the tag right away, while enqueueTag below hands it to the engine's queue by
    // move.
    engineOf(self).runTag(tag);
    return 0;
}

int apiEnqueueTag(Self& self, lua_State* state, int arg) {
    CScriptBlock tag;
    if (arg == 0 || !luaTagFromValue(state, arg, tag)) {
        self.badArgument(state, "enqueueTag");
        return 0;
    }
    stampLuaSource(self, state, tag);
    engineOf(self).enqueueTag(std::move(tag));
    return 0;
}

int apiVar(Self& self, lua_State* state, int arg) {
    const std::optional<std::string> expression = stringAt(state, arg);
    if (!expression) {
        self.badArgument(state, "var");
        return 0;
    }
    // The engine evaluates the expression and the result always reaches Lua as a string.
    const std::string value = engineOf(self).evaluateToString(*expression);
    lua_pushlstring(state, value.data(), value.size());
    return 1;
}

int apiSetTagFilter(Self& self, lua_State* state, int arg) {
    // Only a table or nil is accepted; a copy is pushed on top of the stack for replaceFilter,
    // which receives the state and the slot.
    if (arg == 0 || !(lua_istable(state, arg) || lua_isnil(state, arg))) {
        self.badArgument(state, "setTagFilter");
        return 0;
    }
    lua_pushvalue(state, arg);
    self.lua().replaceFilter(state, CLua::kTagFilter);
    return 0;
}

int setFunctionFilter(Self& self, lua_State* state, int arg, int which, const char* name) {
    // The event and log filters share this check, with functions in place of tables; `name` only
    // labels the bad-argument line.
    if (arg == 0 || !(lua_isfunction(state, arg) || lua_isnil(state, arg))) {
        self.badArgument(state, name);
        return 0;
    }
    lua_pushvalue(state, arg);
    self.lua().replaceFilter(state, which);
    return 0;
}

int apiSetEventFilter(Self& self, lua_State* state, int arg) {
    return setFunctionFilter(self, state, arg, CLua::kEventFilter, "setEventFilter");
}

int apiSetLogFilter(Self& self, lua_State* state, int arg) {
    return setFunctionFilter(self, state, arg, CLua::kLogFilter, "setLogFilter");
}

int apiGetScriptStatus(Self& self, lua_State* state, int) {
    lua_pushnumber(state, engineOf(self).scriptStatus());
    return 1;
}

int apiSetScriptStatus(Self& self, lua_State* state, int arg) {
    const std::optional<std::int32_t> status = intAt(state, arg);
    if (!status) {
        self.badArgument(state, "setScriptStatus");
        return 0;
    }
    engineOf(self).setScriptStatus(*status);
    return 0;
}

int apiGetScriptWaitReason(Self& self, lua_State* state, int) {
    // Only the reasons that are set appear as fields, so an empty table means no wait reason was
    // reported.
    const CLuaWaitReason reason = engineOf(self).waitReason();
    lua_newtable(state);
    if (reason.time) setNumber(state, "time", *reason.time);
    if (reason.textTween) {
        lua_pushboolean(state, 1);
        lua_setfield(state, -2, "textTween");
    }
    if (reason.textClearTween) {
        lua_pushboolean(state, 1);
        lua_setfield(state, -2, "textClearTween");
    }
    if (reason.sound) setString(state, "sound", *reason.sound);
    if (reason.video) setString(state, "video", *reason.video);
    return 1;
}

int apiGetScriptStack(Self& self, lua_State* state, int) {
    const std::vector<CLuaScriptPosition> stack = engineOf(self).scriptStack();
    // Builds a 1-based array of {file, index, reservedCommands} in the order scriptStack returns
    // them, each reserved command in the pushBlock shape.
    lua_createtable(state, static_cast<int>(stack.size()), 0);
    int n = 0;
    for (const CLuaScriptPosition& position : stack) {
        lua_createtable(state, 0, 3);
        setString(state, "file", position.file);
        setNumber(state, "index", position.index);
        lua_createtable(state, static_cast<int>(position.reservedCommands.size()), 0);
        int m = 0;
        for (const CScriptBlock& block : position.reservedCommands) {
            pushBlock(state, block);
            lua_rawseti(state, -2, ++m);
        }
        lua_setfield(state, -2, "reservedCommands");
        // Stores the finished entry in the outer array, which sits just below it at -2.
        lua_rawseti(state, -2, ++n);
    }
    return 1;
}

int apiSetScriptStack(Self& self, lua_State* state, int arg) {
    if (!tableAt(state, arg)) {
        self.badArgument(state, "setScriptStack");
        return 0;
    }
    field(state, arg, "index");
    // The types are checked first because intField and stringField alone would turn a wrong type
    // into absent; nil stays allowed, and an index such as 1e12 counts as wrong.
    const bool badIndex = !lua_isnil(state, -1) && !intAt(state, lua_gettop(state));
    lua_pop(state, 1);
    field(state, arg, "file");
    const bool badFile = !lua_isnil(state, -1) && lua_type(state, -1) != LUA_TSTRING;
    lua_pop(state, 1);
    // With both fields valid, a true result from setScriptPosition is also reported as a bad
    // argument.
    if (badIndex || badFile ||
        engineOf(self).setScriptPosition(stringField(state, arg, "file"),
                                         intField(state, arg, "index")))
        self.badArgument(state, "setScriptStack");
    return 0;
}

int apiGetScriptBlock(Self& self, lua_State* state, int arg) {
    const CScriptBlock* block = nullptr;
    if (tableAt(state, arg)) {
        const std::optional<std::string> file = stringField(state, arg, "file");
        const std::optional<std::int32_t> index = intField(state, arg, "index");
        // Both file and index are required; a missing field or an unknown block gives the same
        // level-1 line and no result.
        if (file && index) block = engineOf(self).scriptBlock(*file, *index);
    }
    if (!block) {
        self.debugLine(
            state, 1,
            Self::message("getScriptBlockの引数が不正です。指定されたブロックは見つかりません"));
        return 0;
    }
    pushBlock(state, *block);
    return 1;
}

int apiRestoreFontCache(Self& self, lua_State* state, int arg) {
    const std::optional<std::string> name = stringAt(state, arg);
    // A missing name and a true result from restoreFontCache log the same line.
    if (!name || engineOf(self).restoreFontCache(*name))
        self.debugLine(state, 1, Self::message("loadFontCacheの引数が不正です"));
    return 0;
}

int apiSetEventHandler(Self& self, lua_State* state, int arg) {
    if (!tableAt(state, arg)) {
        self.badArgument(state, "setEventHandler");
        return 0;
    }
    // Walks every pair of the table; arg is an absolute index, so the pushed key and value do not
    // move the table.
    lua_pushnil(state);
    while (lua_next(state, arg) != 0) {
        // Only string keys are looked at, and the type is checked first because lua_tostring on a
        // number key would change it in place and break lua_next; keys without a handler slot are
        // ignored.
        if (lua_type(state, -2) == LUA_TSTRING) {
            const std::optional<LuaHandler> slot = luaHandlerForKey(lua_tostring(state, -2));
            if (slot) {
                // A string sets the handler name and false sets it to the empty string; true and
                // other types leave the slot untouched.
                if (const std::optional<std::string> name = stringAt(state, lua_gettop(state)))
                    self.lua().setHandler(*slot, *name);
                else if (lua_isboolean(state, -1) && !lua_toboolean(state, -1))
                    self.lua().setHandler(*slot, "");
            }
        }
        lua_pop(state, 1);
    }
    return 0;
}

// `what` picks the action: 0 binds now, 1 binds asynchronously, 2 unbinds and any other value asks
// whether the image is queued, the only case that returns a value.
int surfaceCall(Self& self, lua_State* state, int arg, const char* name, int what) {
    const std::optional<std::string> image = stringAt(state, arg);
    CSurfaceManager* surfaces = engineOf(self).surfaces();
    // Without a surface manager each of these calls reports a bad argument.
    if (!image || !surfaces) {
        self.badArgument(state, name);
        return 0;
    }
    switch (what) {
        case 0:
        case 1:
            if (!surfaces->bind(*image, what == 1)) self.badArgument(state, name);
            return 0;
        case 2:
            surfaces->unbindName(*image);
            return 0;
        default:
            lua_pushboolean(state, surfaces->isQueued(*image));
            return 1;
    }
}

int apiBindSurface(Self& self, lua_State* state, int arg) {
    return surfaceCall(self, state, arg, "bindSurface", 0);
}
int apiBindSurfaceAsync(Self& self, lua_State* state, int arg) {
    return surfaceCall(self, state, arg, "bindSurfaceAsync", 1);
}
int apiUnbindSurface(Self& self, lua_State* state, int arg) {
    return surfaceCall(self, state, arg, "unbindSurface", 2);
}
int apiIsLoadingSurface(Self& self, lua_State* state, int arg) {
    return surfaceCall(self, state, arg, "isLoadingSurface", 3);
}
int apiClearSurfaceLoadQueue(Self& self, lua_State*, int) {
    // Does nothing, and logs nothing, when there is no surface manager.
    if (CSurfaceManager* surfaces = engineOf(self).surfaces()) surfaces->clearQueue();
    return 0;
}

int apiLoadPngComments(Self& self, lua_State* state, int arg) {
    const std::optional<std::string> name = stringAt(state, arg);
    if (!name) {
        self.badArgument(state, "loadPngComments");
        return 0;
    }
    const std::shared_ptr<CFile> file = CVelmiraPackFileFactory().create();
    // The file is opened through a pack file factory; open and readComments both signal failure
    // with a true result, and each failure logs its own level-1 line.
    if (file->open(*name)) {
        self.debugLine(state, 1, Self::message("loadPngCommentsで対象のファイルが見つかりません"));
        return 0;
    }
    CPng png;
    CPng::Comments comments;
    if (png.readComments(*file, comments)) {
        self.debugLine(
            state, 1, Self::message("loadPngCommentsで対象のファイルからコメントを読み込めません"));
        return 0;
    }
    // Each comment keyword becomes a string field of the returned table.
    lua_createtable(state, 0, static_cast<int>(comments.size()));
    for (const auto& [key, value] : comments)
        setString(state, key.c_str(), value);
    return 1;
}

// One body serves the five key queries through a member pointer; the code must be a number in
// int32 range, and a true answer may consume a wheel notch as CVelmiraInput describes.
int keyQuery(Self& self, lua_State* state, int arg, const char* name,
             bool (CVelmiraInput::*query)(std::int32_t)) {
    const std::optional<std::int32_t> code = intAt(state, arg);
    if (!code) {
        self.badArgument(state, name);
        return 0;
    }
    lua_pushboolean(state, (engineOf(self).input().*query)(*code));
    return 1;
}

int apiIsPush(Self& self, lua_State* state, int arg) {
    return keyQuery(self, state, arg, "isPush", &CVelmiraInput::isPush);
}
int apiIsDown(Self& self, lua_State* state, int arg) {
    return keyQuery(self, state, arg, "isDown", &CVelmiraInput::isDown);
}
int apiIsDownEdge(Self& self, lua_State* state, int arg) {
    return keyQuery(self, state, arg, "isDownEdge", &CVelmiraInput::isDownEdge);
}
int apiIsUpEdge(Self& self, lua_State* state, int arg) {
    return keyQuery(self, state, arg, "isUpEdge", &CVelmiraInput::isUpEdge);
}
int apiIsDecide(Self& self, lua_State* state, int arg) {
    return keyQuery(self, state, arg, "isDecide", &CVelmiraInput::isDecide);
}

void pushPoint(lua_State* state, std::int32_t x, std::int32_t y) {
    // Returns {x = x, y = y} with the coordinates exactly as the caller passes them.
    lua_createtable(state, 0, 2);
    setNumber(state, "x", x);
    setNumber(state, "y", y);
}

int apiGetMousePoint(Self& self, lua_State* state, int) {
    std::int32_t x = 0, y = 0;
    // The engine fills x and y, which start at 0.
    engineOf(self).mousePoint(x, y);
    pushPoint(state, x, y);
    return 1;
}

int apiGetTouchCount(Self& self, lua_State* state, int) {
    // The count is the size of the same engine list that getTouchPoint indexes.
    lua_pushnumber(state, static_cast<double>(engineOf(self).touchPoints().size()));
    return 1;
}

int apiGetTouchPoint(Self& self, lua_State* state, int arg) {
    const std::optional<std::int32_t> index = intAt(state, arg);
    const auto points = engineOf(self).touchPoints();
    // The index is 0-based: with two points, 0 and 1 are valid and 2 is a bad argument.
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= points.size()) {
        self.badArgument(state, "getTouchPoint");
        return 0;
    }
    pushPoint(state, points[*index].first, points[*index].second);
    return 1;
}

int apiSetUseMultiTouch(Self& self, lua_State* state, int arg) {
    // Takes a number, not a boolean: any non-zero value such as 1 or -3 turns multi-touch on.
    const std::optional<std::int32_t> on = intAt(state, arg);
    if (!on) {
        self.badArgument(state, "setUseMultiTouch");
        return 0;
    }
    engineOf(self).setUseMultiTouch(*on != 0);
    return 0;
}

int apiSetUseTouchHold(Self& self, lua_State* state, int arg) {
    // Only a real boolean is accepted here; a number such as 1 is a bad argument.
    if (arg == 0 || !lua_isboolean(state, arg)) {
        self.badArgument(state, "setUseTouchHold");
        return 0;
    }
    engineOf(self).setUseTouchHold(lua_toboolean(state, arg) != 0);
    return 0;
}

int apiSetFlickSensitivity(Self& self, lua_State* state, int arg) {
    const std::optional<std::int32_t> value = intAt(state, arg);
    if (!value) {
        self.badArgument(state, "setFlickSensitivity");
        return 0;
    }
    engineOf(self).setFlickSensitivity(*value);
    return 0;
}

int apiOverrideKey(Self& self, lua_State* state, int arg) {
    std::optional<std::int32_t> key, status;
    if (tableAt(state, arg)) {
        // key and status are both required numbers; status carries the OverrideBit flags and holds
        // only until the next input update.
        key = intField(state, arg, "key");
        status = intField(state, arg, "status");
    }
    if (!key || !status) {
        self.badArgument(state, "overrideKey");
        return 0;
    }
    engineOf(self).input().overrideKey(*key, *status);
    return 0;
}

int apiCallShellExecute(Self& self, lua_State* state, int arg) {
    std::optional<std::string> file;
    if (tableAt(state, arg)) file = stringField(state, arg, "file");
    if (!file) {
        self.badArgument(state, "callShellExecute");
        return 0;
    }
    // option and block are optional, defaulting to an empty string and false.
    const std::string option = stringField(state, arg, "option").value_or("");
    const bool block = boolField(state, arg, "block").value_or(false);
    ILuaEngine& engine = engineOf(self);
    if (isWebAddressText(*file)) {
        if (engine.openUrl(*file)) self.debugLine(state, 2, "callShellExecute: " + *file);
        lua_pushnumber(state, 0);
        return 1;
    }
    // Any other file must resolve to a program inside the game folder; otherwise the call logs and
    // returns 0 without running anything.
    const std::optional<std::string> program = programInGameFolder(*file, engine.gameFolder());
    if (!program) {
        self.debugLine(state, 1,
                       "callShellExecute runs only programs inside the game folder and "
                       "http:// or https:// addresses: " +
                           *file);
        lua_pushnumber(state, 0);
        return 1;
    }
    // runProgram receives the split options, the game folder and the block flag.
    const std::int32_t code =
        runProgram(*program, splitOptions(option), engine.gameFolder(), block);
    // Negative codes are reported as 0, so -1 reaches Lua as 0.
    lua_pushnumber(state, code < 0 ? 0 : code);
    return 1;
}

int apiWriteClipboard(Self& self, lua_State* state, int arg) {
    const std::optional<std::string> text = stringAt(state, arg);
    if (!text) {
        self.badArgument(state, "writeClipboard");
        return 0;
    }
    engineOf(self).writeClipboard(*text);
    return 0;
}

int apiDumpMemoryStatus(Self& self, lua_State* state, int) {
    // Only logs a level-2 message; no memory data is read or returned.
    self.debugLine(state, 2, Self::message("dumpMemoryStatusはVitaのみをサポートします"));
    return 0;
}

// ---- Binding ----

luabind::object runMethod(Method method, Self& self, lua_State* state,
                          const luabind::object* argument) {
    // The stack top is saved so the argument, the result and anything else the method leaves are
    // dropped again at the end.
    const int top = lua_gettop(state);
    int index = 0;
    if (argument) {
        // The argument is pushed to give the method an absolute index; with none given the method
        // receives 0.
        argument->push(state);
        index = lua_gettop(state);
    }
    // A method that pushed nothing gets nil pushed, so the value at -1 is always the result,
    // wrapped in a luabind object before the stack is reset.
    if (method(self, state, index) == 0) lua_pushnil(state);
    luabind::object result(luabind::from_stack(state, -1));
    lua_settop(state, top);
    return result;
}

template <Method M>
luabind::object call0(Self& self) {
    // With no argument the host's own state is used; the other forms take the state from the first
    // argument.
    return runMethod(M, self, self.lua().state(), nullptr);
}
template <Method M>
luabind::object call1(Self& self, const luabind::object& a) {
    return runMethod(M, self, a.interpreter(), &a);
}
template <Method M>
luabind::object call2(Self& self, const luabind::object& a, const luabind::object&) {
    // Arguments after the first are accepted and ignored.
    return runMethod(M, self, a.interpreter(), &a);
}
template <Method M>
luabind::object call3(Self& self, const luabind::object& a, const luabind::object&,
                      const luabind::object&) {
    return runMethod(M, self, a.interpreter(), &a);
}

template <Method M>
void define(luabind::class_<Self>& type, const char* name) {
    // Four overloads let Lua call each method with zero to three arguments; only the first one is
    // ever read.
    type.def(name, &call0<M>);
    type.def(name, &call1<M>);
    type.def(name, &call2<M>);
    type.def(name, &call3<M>);
}

std::string toText(const Self& self) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "CVelmira: %p", static_cast<const void*>(&self));
    return buffer;
}

}  // namespace

void CLuaEngineObject::debugLine(lua_State* state, int level, std::string_view text, bool raw) {
    ILuaEngine& engine = lua_.engine();
    // The level check runs first so skipped lines cost no stack lookup.
    if (!engine.wantsLog(level)) return;
    std::string line;
    if (!raw) {
        lua_Debug info{};
        // Unless raw, the line is prefixed with "file(line): " for a caller in a file chunk, e.g.
        // "a.lua(7): ", and with "Lua: " otherwise.
        if (lua_getstack(state, 1, &info) && lua_getinfo(state, "Sl", &info) && info.source &&
            info.source[0] == '@') {
            line = std::string(info.source + 1) + "(" + std::to_string(info.currentline) + "): ";
        } else {
            line = "Lua: ";
        }
    }
    line += text;
    engine.writeLog(level, line);
}

void CLuaEngineObject::badArgument(lua_State* state, std::string_view method) {
    // The method name is put before the fixed message and logged at level 1.
    debugLine(state, 1, std::string(method) + message("の引数が不正です"));
}

std::string CLuaEngineObject::message(std::string_view utf8) {
    // Fixed texts are UTF-8 in the code and are converted before they reach the log.
    return fixedTextInProcessCharset(utf8);
}

std::string luaNumberText(double value) {
    // The value passes through float before flooring, so 2.7 gives "2" and -2.5 gives "-3", and
    // large integers can change, e.g. 16777217 becomes "16777216".
    const double floored = std::floor(static_cast<double>(static_cast<float>(value)));
    // Infinities, NaN and values beyond about 9.2e18 in size give "0" so the long long conversion
    // stays in range.
    if (!std::isfinite(floored)) return "0";
    if (floored >= 9.2e18 || floored <= -9.2e18) return "0";
    return std::to_string(static_cast<long long>(floored));
}

bool luaTagFromValue(lua_State* state, int index, CScriptBlock& tag) {
    if (lua_type(state, index) == LUA_TSTRING) {
        // A string is parsed as tag text by CScriptBlock and counts only when it yields a
        // non-empty name.
        tag = CScriptBlock(lua_tostring(state, index));
        return !tag.name.empty();
    }
    if (!lua_istable(state, index)) return false;
    // For a table the name is the string at [1]; rawgeti ignores metamethods.
    lua_rawgeti(state, index, 1);
    const std::optional<std::string> name = stringAt(state, lua_gettop(state));
    lua_pop(state, 1);
    if (!name || name->empty()) return false;
    tag = CScriptBlock(*name);
    lua_pushnil(state);
    // index must be absolute here, since lua_next pushes the key and value on top.
    while (lua_next(state, index) != 0) {
        // Only string keys become attributes, so [1] and other numeric keys are skipped; numbers
        // are written through luaNumberText, strings keep their full length and other value types
        // are dropped.
        if (lua_type(state, -2) == LUA_TSTRING) {
            const std::string key = lua_tostring(state, -2);
            if (lua_type(state, -1) == LUA_TNUMBER)
                tag.setAttribute(key, luaNumberText(lua_tonumber(state, -1)));
            else if (lua_type(state, -1) == LUA_TSTRING)
                tag.setAttribute(key, std::string(lua_tostring(state, -1), lua_objlen(state, -1)));
        }
        lua_pop(state, 1);
    }
    return true;
}

void registerLuaEngineApi(lua_State* state) {
    // Lua sees the object as class CVelmira, with __tostring and one name per method below.
    luabind::class_<Self> type("CVelmira");
    type.def("__tostring", &toText);
    define<apiInclude>(type, "include");
    define<apiDebug>(type, "debug");
    define<apiDebugSkip>(type, "debugSkip");
    define<apiSetHttpResponse>(type, "setHttpResponse");
    define<apiNow>(type, "now");
    define<apiRandom>(type, "random");
    define<apiConvertEncoding>(type, "convertEncoding");
    define<apiFile>(type, "file");
    define<apiIsFileExists>(type, "isFileExists");
    define<apiSetMagicPath>(type, "setMagicPath");
    define<apiTag>(type, "tag");
    define<apiEnqueueTag>(type, "enqueueTag");
    define<apiVar>(type, "var");
    define<apiSetTagFilter>(type, "setTagFilter");
    define<apiSetEventFilter>(type, "setEventFilter");
    define<apiSetLogFilter>(type, "setLogFilter");
    define<apiGetScriptStatus>(type, "getScriptStatus");
    define<apiSetScriptStatus>(type, "setScriptStatus");
    define<apiGetScriptWaitReason>(type, "getScriptWaitReason");
    define<apiGetScriptStack>(type, "getScriptStack");
    define<apiSetScriptStack>(type, "setScriptStack");
    define<apiGetScriptBlock>(type, "getScriptBlock");
    define<apiRestoreFontCache>(type, "restoreFontCache");
    define<apiSetEventHandler>(type, "setEventHandler");
    define<apiBindSurface>(type, "bindSurface");
    define<apiBindSurfaceAsync>(type, "bindSurfaceAsync");
    define<apiUnbindSurface>(type, "unbindSurface");
    define<apiClearSurfaceLoadQueue>(type, "clearSurfaceLoadQueue");
    define<apiIsLoadingSurface>(type, "isLoadingSurface");
    define<apiLoadPngComments>(type, "loadPngComments");
    define<apiIsPush>(type, "isPush");
    define<apiIsDown>(type, "isDown");
    define<apiIsDownEdge>(type, "isDownEdge");
    define<apiIsUpEdge>(type, "isUpEdge");
    define<apiIsDecide>(type, "isDecide");
    define<apiGetMousePoint>(type, "getMousePoint");
    define<apiGetTouchCount>(type, "getTouchCount");
    define<apiGetTouchPoint>(type, "getTouchPoint");
    define<apiSetUseMultiTouch>(type, "setUseMultiTouch");
    define<apiSetUseTouchHold>(type, "setUseTouchHold");
    define<apiSetFlickSensitivity>(type, "setFlickSensitivity");
    define<apiOverrideKey>(type, "overrideKey");
    define<apiCallShellExecute>(type, "callShellExecute");
    define<apiWriteClipboard>(type, "writeClipboard");
    define<apiDumpMemoryStatus>(type, "dumpMemoryStatus");
    // The class is registered in the global module of `state`.
    luabind::module(state)[type];
}

}  // namespace velmira
