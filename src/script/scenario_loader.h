#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/ini.h"
#include "script/scenario.h"
#include "script/velmira_parser.h"

namespace velmira {

class IScenarioLog;

// The result of reading one file's bytes: the scenario and the errors found on the way.
struct CParsedScenario {
    CScenario scenario;
    std::vector<CParseError> errors;
    bool compiled = false;  // the bytes were the compiled form
};

// Parses `bytes` as the loader does: the compiled form when they start like it, else
// scenario source in `charset` with `tagTable` (null when there is no tag.ini). [lua]
// bodies are left in their blocks' `script` attribute.
CParsedScenario parseScenario(std::string_view bytes, int charset,
                              std::shared_ptr<const CIni> tagTable);

// The engine's scenario cache: the blocks and labels of every file loaded, by file name.
// Files are parsed once and stay loaded until clear().
class CScenarioLoader {
public:
    // Runs one Lua chunk; true on failure with the message in `error`.
    using LuaRunner = std::function<bool(const std::string& chunk, const std::string& fileName,
                                         std::int32_t line, std::string& error)>;

    // `log` may be null (nothing is logged); it must outlive the loader.
    explicit CScenarioLoader(IScenarioLog* log = nullptr);
    ~CScenarioLoader();

    // The scenario charset (0 Shift_JIS, 1 EUC-JP, 2 UTF-8); initially that of the engine's
    // settings (ini.Charset).
    int charset() const { return charset_; }
    void setCharset(int charset) { charset_ = charset; }
    // Runs the [lua] blocks at load. Without one, a lua block is logged as not run.
    void setLuaRunner(LuaRunner runner) { luaRunner_ = std::move(runner); }

    // Loads `name` (or, failing that, `name` + ".iet", which then replaces `name`) unless it
    // is cached. True when neither name opens.
    bool loadScenario(std::string& name);

    // The cached file; null when it is not loaded.
    const CScenario* find(const std::string& name) const;
    CScriptBlocks* blocks(const std::string& name);
    CLabelTable* labels(const std::string& name);
    // Forgets every file (for a reload).
    void clear() { cache_.clear(); }

    // Reads `name`, or `name` + ".iet" (then `name` becomes that), through the file layer;
    // std::nullopt when neither opens.
    static std::optional<std::string> readScenarioFile(std::string& name);
    // True when readScenarioFile would find `name`: it, or `name` + ".iet", opens.
    static bool scenarioFileExists(const std::string& name);
    // The boot scenario for the `ini.Boot` setting: the setting, or "main.iet" when it is
    // empty.
    static std::string bootScenarioName(const std::string& setting);

private:
    void runLuaBlocks(const std::string& name, CScriptBlocks& blocks);
    void log(int level, std::string_view text) const;

    IScenarioLog* log_;
    int charset_;
    LuaRunner luaRunner_;
    std::unordered_map<std::string, std::shared_ptr<CScenario>> cache_;
};

}  // namespace velmira
