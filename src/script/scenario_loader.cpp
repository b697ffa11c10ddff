/*
 * Loads scenario files once and keeps them in a cache keyed by the name that actually opened.
 * loadScenario checks the cache under both `name` and `name` + ".iet". It then reads the file and
 * hands the bytes to parseScenario, which chooses the compiled reader or the text parser. After
 * that it runs the [lua] blocks, stores the result, and logs the parse errors. find, blocks and
 * labels return pointers into the cached CScenario, which stay valid until clear() or until the
 * same name is stored again.
 */
#include "script/scenario_loader.h"

#include <utility>

#include "common/int32.h"
#include "fs/fs_utils.h"
#include "script/compiled_scenario.h"
#include "script/scenario_log.h"

namespace velmira {

IScenarioLog::~IScenarioLog() = default;

CParsedScenario parseScenario(std::string_view bytes, int charset,
                              std::shared_ptr<const CIni> tagTable) {
    CParsedScenario result;
    // Compiled bytes bypass the parser, so `charset` and `tagTable` are not used on this path.
    if (isCompiledScenario(bytes)) {
        result.compiled = true;
        std::string error;
        if (readCompiledScenario(bytes, result.scenario, &error))
            result.errors.push_back({0, std::move(error)});
        return result;
    }
    CVelmiraParser parser(charset, std::move(tagTable));
    parser.setSource(bytes);
    parser.parse();
    result.errors = parser.errors();
    // The errors are copied out before the scenario is taken from the parser.
    result.scenario = parser.takeScenario();
    return result;
}

// The charset is read from the settings only here. A later change to the setting takes effect only
// through setCharset.
CScenarioLoader::CScenarioLoader(IScenarioLog* log)
    : log_(log), charset_(CVelmiraParser::charsetFromSettings()) {}

CScenarioLoader::~CScenarioLoader() = default;

// With a null log, messages are dropped.
void CScenarioLoader::log(int level, std::string_view text) const {
    if (log_) log_->log(level, text);
}

// The name as given is tried first. When only the ".iet" form opens, `name` is rewritten, so
// "start" becomes "start.iet", and callers then use that as the cache key.
std::optional<std::string> CScenarioLoader::readScenarioFile(std::string& name) {
    if (auto bytes = readWholeFile(name)) return bytes;
    std::string withExtension = name + ".iet";
    if (auto bytes = readWholeFile(withExtension)) {
        name = std::move(withExtension);
        return bytes;
    }
    return std::nullopt;
}

bool CScenarioLoader::scenarioFileExists(const std::string& name) {
    return isFileExists(name) || isFileExists(name + ".iet");
}

std::string CScenarioLoader::bootScenarioName(const std::string& setting) {
    return setting.empty() ? std::string("main.iet") : setting;
}

bool CScenarioLoader::loadScenario(std::string& name) {
    // A cached file counts as success and is never reread. Finding it under the ".iet" form
    // rewrites `name` the same way readScenarioFile does.
    if (cache_.count(name)) return false;
    std::string withExtension = name + ".iet";
    if (cache_.count(withExtension)) {
        name = std::move(withExtension);
        return false;
    }
    auto bytes = readScenarioFile(name);
    if (!bytes) return true;

    CParsedScenario parsed =
        parseScenario(*bytes, charset_, CVelmiraParser::readTagTable(charset_));
    // The file bytes are released before any Lua runs.
    bytes.reset();
    // Lua runs before the scenario is cached, so find(name) returns null while these blocks run.
    runLuaBlocks(name, parsed.scenario.blocks);
    // Overwrites any entry already stored under this name.
    cache_.insert_or_assign(name, std::make_shared<CScenario>(std::move(parsed.scenario)));
    for (const CParseError& error : parsed.errors)
        log(IScenarioLog::kError, name + error.text());
    return false;
}

void CScenarioLoader::runLuaBlocks(const std::string& name, CScriptBlocks& blocks) {
    for (CScriptBlock& block : blocks) {
        if (block.name != "lua") continue;
        // This builds a prefix such as "main.iet(12): [Lua] ".
        const std::string position = name + "(" + int32ToString(block.line) + "): [Lua] ";
        if (luaRunner_) {
            std::string error;
            if (luaRunner_(block.attribute("script"), name, block.line, error))
                log(IScenarioLog::kError, position + error);
        } else {
            log(IScenarioLog::kError,
                position + "Lua is not available yet: this [lua] block was read but not run.");
        }
        // The chunk text is cleared whether it ran or not. The block itself stays in the list with
        // an empty `script`.
        block.setAttribute("script", std::string());
    }
}

const CScenario* CScenarioLoader::find(const std::string& name) const {
    const auto it = cache_.find(name);
    return it == cache_.end() ? nullptr : it->second.get();
}

CScriptBlocks* CScenarioLoader::blocks(const std::string& name) {
    const auto it = cache_.find(name);
    return it == cache_.end() ? nullptr : &it->second->blocks;
}

CLabelTable* CScenarioLoader::labels(const std::string& name) {
    const auto it = cache_.find(name);
    return it == cache_.end() ? nullptr : &it->second->labels;
}

}  // namespace velmira
