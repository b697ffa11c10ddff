#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tag_log.h"
#include "engine/var_random.h"
#include "script/script_block.h"

namespace velmira {

class CVelmiraVariables;

// One installed font family as the system reports it, for `system=get_font`.
struct CFontFamily {
    std::string name;  // UTF-8; a leading '@' marks the vertical-writing variant
    bool trueType = false;
    bool shiftJis = false;  // covers the Japanese (Shift_JIS) character set
    bool fixedPitch = false;
};

// What the `var` tag needs from the world around it. The engine passes its own host,
// usually derived from CSystemVarTagHost.
class IVarTagHost {
public:
    virtual ~IVarTagHost() = default;
    // The current time in seconds since 1970.
    virtual std::int64_t unixTime() = 0;
    // The local calendar time of `seconds` since 1970; std::nullopt when it has none.
    virtual std::optional<std::tm> localTime(std::int64_t seconds) = 0;
    // The installed font families, unfiltered, in any order.
    virtual std::vector<CFontFamily> fontFamilies() = 0;
    // The commands that ask the running engine about itself (screen, window, message
    // layers, backlog, layer tree, sounds) live with the engine. Every `system` value that
    // is not one of the tag's own functions comes here; the host runs it and returns true
    // when it knows the command, false when it does not (the tag then does nothing).
    virtual bool runEngineQuery(std::string_view system, const CScriptBlock& tag) = 0;
};

// The system clock and local time zone; no fonts and no engine queries.
class CSystemVarTagHost : public IVarTagHost {
public:
    std::int64_t unixTime() override;
    std::optional<std::tm> localTime(std::int64_t seconds) override;
    std::vector<CFontFamily> fontFamilies() override { return {}; }
    bool runEngineQuery(std::string_view, const CScriptBlock&) override { return false; }
};

// The `var` tag: `[var name=N data=V]` sets N to the text V; `[var name=N system=C ...]`
// runs the function C of the string, date, file and random library and stores its result
// under N, or under N followed by dotted suffixes for results with several parts (arrays
// are N.0, N.1, ... with the count in N.size). Results go to the global map of the store.
// Attribute values arrive already evaluated. Errors are reported on the log with the tag
// and leave every variable unchanged. Nothing here writes files.
class CVarTag {
public:
    // `host` null: a CSystemVarTagHost of the tag's own. The references must outlive the tag.
    CVarTag(CVelmiraVariables& variables, ITagLog& log, CRandomGenerator& random,
            IVarTagHost* host = nullptr);
    ~CVarTag();
    CVarTag(const CVarTag&) = delete;
    CVarTag& operator=(const CVarTag&) = delete;

    void execute(const CScriptBlock& tag);

    // True when `system` names one of the tag's own functions (not an engine query).
    static bool isOwnCommand(std::string_view system);

private:
    using Command = void (CVarTag::*)(const CScriptBlock& tag, const std::string& name);
    static Command findCommand(std::string_view system);

    void reportError(const CScriptBlock& tag, std::string_view utf8Message);
    void storeArray(const std::string& name, const std::vector<std::string>& elements);

    void varExist(const CScriptBlock& tag, const std::string& name);
    void erase(const CScriptBlock& tag, const std::string& name);
    void array(const CScriptBlock& tag, const std::string& name);
    void random(const CScriptBlock& tag, const std::string& name);
    void length(const CScriptBlock& tag, const std::string& name);
    void find(const CScriptBlock& tag, const std::string& name);
    void substr(const CScriptBlock& tag, const std::string& name);
    void implode(const CScriptBlock& tag, const std::string& name);
    void explode(const CScriptBlock& tag, const std::string& name);
    void convertEncoding(const CScriptBlock& tag, const std::string& name);
    void toUtf8(const CScriptBlock& tag, const std::string& name);
    void toSjis(const CScriptBlock& tag, const std::string& name);
    void characterReferenceToUtf8(const CScriptBlock& tag, const std::string& name);
    void urlEncode(const CScriptBlock& tag, const std::string& name);
    void urlDecode(const CScriptBlock& tag, const std::string& name);
    void base64Encode(const CScriptBlock& tag, const std::string& name);
    void hmacSha1Base64(const CScriptBlock& tag, const std::string& name);
    void date(const CScriptBlock& tag, const std::string& name);
    void unixTime(const CScriptBlock& tag, const std::string& name);
    void os(const CScriptBlock& tag, const std::string& name);
    void fileExists(const CScriptBlock& tag, const std::string& name);
    void fileUpdateTime(const CScriptBlock& tag, const std::string& name);
    void fileCrc(const CScriptBlock& tag, const std::string& name);
    void getExeParameter(const CScriptBlock& tag, const std::string& name);
    void getFont(const CScriptBlock& tag, const std::string& name);

    CVelmiraVariables& variables_;
    ITagLog& log_;
    CRandomGenerator& random_;
    CSystemVarTagHost ownHost_;
    IVarTagHost& host_;
};

}  // namespace velmira
