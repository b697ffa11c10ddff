/*
 * Runs the `var` tag: execute() either stores `data` as a string or looks up `system` in a static
 * table of member functions. Each member is called with the tag and the target variable name.
 * Commands read their attributes, call the string, date and file helpers, and write results into
 * the scenario variables. Array results use the keys name.0 to name.N-1 plus name.size, which
 * implode() reads back. Time, local-time conversion, fonts and unknown system names go to the
 * IVarTagHost; when none is given, an own host reads the system clock. Errors are logged through
 * ITagLog after conversion to the process charset.
 */
#include "engine/var_tag.h"

#include <algorithm>
#include <unordered_map>

#include "common/charset.h"
#include "common/int32.h"
#include "engine/var_date_functions.h"
#include "engine/var_file_functions.h"
#include "engine/var_string_functions.h"
#include "fs/fs_utils.h"
#include "fs/game_folders.h"
#include "platform/text_codec.h"
#include "value/dynamic_variables.h"
#include "value/velmira_variables.h"

namespace velmira {

namespace {

// Error texts, kept in UTF-8 here and logged in the scenario charset.
constexpr std::string_view kNegativeRange =
    "positionパラメータまたはlengthパラメータに負の値が設定されています。";
constexpr std::string_view kRangeTooLong =
    "positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。";
constexpr std::string_view kMissingTo = "変換先文字コード(to)の指定がありません。";
constexpr std::string_view kMissingSource = "変換元(source)の指定がありません。";
constexpr std::string_view kInvalidTo = "変換先文字コード(to)の指定が不正です。";

// A flag counts as set when present and not exactly "0".
bool flag(const CScriptBlock& tag, std::string_view key) {
    // Example: local="" and local="00" both count as set; only local="0" or no attribute counts as
    // unset.
    return tag.hasAttribute(key) && tag.attribute(key) != "0";
}

// An attribute that has a default when absent; present but empty stays empty.
std::string attributeOr(const CScriptBlock& tag, std::string_view key, std::string_view fallback) {
    // Example: delimiter="" gives an empty delimiter, which explode() treats as matching nowhere,
    // while no delimiter attribute gives ",".
    return tag.hasAttribute(key) ? tag.attribute(key) : std::string(fallback);
}

std::int32_t intAttribute(const CScriptBlock& tag, std::string_view key) {
    return atoi32(tag.attribute(key));
}

// Sizes at or above 2^31 wrap modulo 2^32; for example 2^31 is stored as -2147483648.
std::int32_t sizeToInt32(std::size_t n) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
}

}  // namespace

std::int64_t CSystemVarTagHost::unixTime() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

// POSIX localtime_r writes into the caller's struct instead of shared static storage. A failed
// conversion gives std::nullopt, and date() then writes nothing.
std::optional<std::tm> CSystemVarTagHost::localTime(std::int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm out{};
    if (!::localtime_r(&t, &out)) return std::nullopt;
    return out;
}

// A null host binds host_ to ownHost_. Otherwise host_ refers to the caller's host, which must
// outlive this object.
CVarTag::CVarTag(CVelmiraVariables& variables, ITagLog& log, CRandomGenerator& random,
                 IVarTagHost* host)
    : variables_(variables), log_(log), random_(random), host_(host ? *host : ownHost_) {}

CVarTag::~CVarTag() = default;

CVarTag::Command CVarTag::findCommand(std::string_view system) {
    // Built once on first use. The keys view string literals, so they stay valid. "file_exist" and
    // "file_exists" are two spellings for the same command.
    static const std::unordered_map<std::string_view, Command> commands = {
        {"var_exist", &CVarTag::varExist},
        {"delete", &CVarTag::erase},
        {"array", &CVarTag::array},
        {"random", &CVarTag::random},
        {"length", &CVarTag::length},
        {"find", &CVarTag::find},
        {"substr", &CVarTag::substr},
        {"implode", &CVarTag::implode},
        {"explode", &CVarTag::explode},
        {"convert_encoding", &CVarTag::convertEncoding},
        {"to_utf8", &CVarTag::toUtf8},
        {"to_sjis", &CVarTag::toSjis},
        {"character_reference_to_utf8", &CVarTag::characterReferenceToUtf8},
        {"url_encode", &CVarTag::urlEncode},
        {"url_decode", &CVarTag::urlDecode},
        {"base64_encode", &CVarTag::base64Encode},
        {"hmac_sha1_base64", &CVarTag::hmacSha1Base64},
        {"date", &CVarTag::date},
        {"unixtime", &CVarTag::unixTime},
        {"os", &CVarTag::os},
        {"file_exists", &CVarTag::fileExists},
        {"file_exist", &CVarTag::fileExists},
        {"file_update_time", &CVarTag::fileUpdateTime},
        {"file_crc", &CVarTag::fileCrc},
        {"get_exe_parameter", &CVarTag::getExeParameter},
        {"get_font", &CVarTag::getFont},
    };
    const auto it = commands.find(system);
    return it == commands.end() ? nullptr : it->second;
}

bool CVarTag::isOwnCommand(std::string_view system) {
    return findCommand(system) != nullptr;
}

// `data` takes precedence over `system`, and a tag with neither does nothing.
void CVarTag::execute(const CScriptBlock& tag) {
    const std::string& name = tag.attribute("name");
    if (tag.hasAttribute("data")) {
        // Always a string, even when it looks like a number: it converts on use.
        variables_.setString(name, tag.attribute("data"));
        return;
    }
    if (!tag.hasAttribute("system")) return;
    const std::string& system = tag.attribute("system");
    // Own commands are tried first; only a name missing from the table reaches the host.
    if (const Command command = findCommand(system)) {
        (this->*command)(tag, name);
        return;
    }
    host_.runEngineQuery(system, tag);
}

void CVarTag::reportError(const CScriptBlock& tag, std::string_view utf8Message) {
    log_.logTag(IScenarioLog::kError, tag, fixedTextInProcessCharset(utf8Message));
}

// Example: {"a","b"} under "x" sets x.0="a", x.1="b" and x.size=2. Entries past the new size from
// an earlier store are left as they are, and readers such as implode() stop at .size.
void CVarTag::storeArray(const std::string& name, const std::vector<std::string>& elements) {
    for (std::size_t i = 0; i < elements.size(); ++i)
        variables_.setString(name + "." + std::to_string(i), elements[i]);
    variables_.setInt(name + ".size", sizeToInt32(elements.size()));
}

void CVarTag::varExist(const CScriptBlock& tag, const std::string& name) {
    const std::string& target = tag.attribute("target");
    bool exists = false;
    // With `local` only the innermost local scope is searched; when there is no local scope the
    // result is 0.
    if (flag(tag, "local")) {
        const CVelmiraVariables* scope = variables_.topLocalScope();
        exists = scope && scope->find(target);
    } else {
        exists = variables_.find(target) != nullptr;
    }
    variables_.setInt(name, exists ? 1 : 0);
}

void CVarTag::erase(const CScriptBlock&, const std::string& name) {
    variables_.erase(name);
}

void CVarTag::array(const CScriptBlock&, const std::string& name) {
    // Only name.size is reset to 0; any earlier name.N entries remain.
    variables_.setInt(name + ".size", 0);
}

void CVarTag::random(const CScriptBlock& tag, const std::string& name) {
    const std::int32_t draw = random_.draw();
    // Without bounds the raw draw, 0 to 65535, is stored.
    if (!tag.hasAttribute("min") && !tag.hasAttribute("max")) {
        variables_.setInt(name, draw);
        return;
    }
    // A missing bound reads as 0, and reversed bounds are taken in order, so the range is
    // never empty (max - min + 1 would be 0 or negative otherwise).
    std::int64_t low = intAttribute(tag, "min");
    std::int64_t high = intAttribute(tag, "max");
    if (high < low) std::swap(low, high);
    const std::int64_t span = high - low + 1;  // 1 to 2^32, exact in 64 bits
    // Example: min=10 and max=3 swap to 3 and 10, so span is 8; a draw of 12345 gives 12345 % 8 =
    // 1 and stores 4. A draw never exceeds 65535, so a wider span only reaches low to low + 65535.
    variables_.setInt(name, static_cast<std::int32_t>(low + draw % span));
}

void CVarTag::length(const CScriptBlock& tag, const std::string& name) {
    const std::string& source = tag.attribute("source");
    // Mode 0 counts bytes and mode 1 counts characters of the process charset; any other mode
    // leaves the variable unchanged.
    switch (intAttribute(tag, "mode")) {
        case 0:
            variables_.setInt(name, sizeToInt32(source.size()));
            break;
        case 1:
            variables_.setInt(name, characterCount(source, processCharset()));
            break;
        default:
            break;
    }
}

void CVarTag::find(const CScriptBlock& tag, const std::string& name) {
    variables_.setInt(name, findBytes(tag.attribute("source"), tag.attribute("string")));
}

void CVarTag::substr(const CScriptBlock& tag, const std::string& name) {
    std::string out;
    // Only mode 1 selects characters; every other mode slices bytes. On an error the variable
    // keeps its old value.
    switch (substring(tag.attribute("source"), intAttribute(tag, "position"),
                      intAttribute(tag, "length"), intAttribute(tag, "mode") == 1, processCharset(),
                      out)) {
        case SubstringError::kNegative:
            reportError(tag, kNegativeRange);
            return;
        case SubstringError::kTooLong:
            reportError(tag, kRangeTooLong);
            return;
        case SubstringError::kNone:
            break;
    }
    variables_.setString(name, out);
}

void CVarTag::implode(const CScriptBlock& tag, const std::string& name) {
    const std::string& source = tag.attribute("source");
    const std::string delimiter = attributeOr(tag, "delimiter", ",");
    // Example: with a.size=3 and elements x, y and z, the result is "x,y,z". A size of 0 or below
    // gives an empty string.
    const std::int32_t size = variables_.getInt(source + ".size");
    std::string joined;
    for (std::int32_t i = 0; i < size; ++i) {
        if (i > 0) joined += delimiter;
        joined += variables_.getString(source + "." + std::to_string(i));
    }
    variables_.setString(name, joined);
}

void CVarTag::explode(const CScriptBlock& tag, const std::string& name) {
    // Without `source` nothing is written. The escape character defaults to a backslash.
    if (!tag.hasAttribute("source")) return;
    storeArray(name, velmira::explode(tag.attribute("source"), attributeOr(tag, "delimiter", ","),
                                      attributeOr(tag, "escape", "\\"), processCharset()));
}

void CVarTag::convertEncoding(const CScriptBlock& tag, const std::string& name) {
    // Checks run in order: `to` present, `source` present, `to` valid. The first failure is the
    // one logged.
    if (!tag.hasAttribute("to")) {
        reportError(tag, kMissingTo);
        return;
    }
    if (!tag.hasAttribute("source")) {
        reportError(tag, kMissingSource);
        return;
    }
    const std::optional<Encoding> to = encodingFromName(tag.attribute("to"));
    if (!to) {
        reportError(tag, kInvalidTo);
        return;
    }
    const std::string& source = tag.attribute("source");
    Encoding from;
    // A missing or unknown `from` falls back to detection, with the process charset's encoding
    // used when the detector cannot tell.
    if (const std::optional<Encoding> named = encodingFromName(tag.attribute("from")))
        from = *named;
    else
        from = detectEncoding(source, encodingOfCharset(processCharset()));
    variables_.setString(name, textCodec().convertLossy(source, from, *to));
}

void CVarTag::toUtf8(const CScriptBlock& tag, const std::string& name) {
    // The source is always read as CP932, whatever the process charset is.
    variables_.setString(
        name, textCodec().convertLossy(tag.attribute("source"), Encoding::Cp932, Encoding::Utf8));
}

void CVarTag::toSjis(const CScriptBlock& tag, const std::string& name) {
    variables_.setString(
        name, textCodec().convertLossy(tag.attribute("source"), Encoding::Utf8, Encoding::Cp932));
}

void CVarTag::characterReferenceToUtf8(const CScriptBlock& tag, const std::string& name) {
    variables_.setString(name, characterReferencesToUtf8(tag.attribute("source")));
}

void CVarTag::urlEncode(const CScriptBlock& tag, const std::string& name) {
    variables_.setString(name, velmira::urlEncode(tag.attribute("source")));
}

void CVarTag::urlDecode(const CScriptBlock& tag, const std::string& name) {
    variables_.setString(name, velmira::urlDecode(tag.attribute("source")));
}

void CVarTag::base64Encode(const CScriptBlock& tag, const std::string& name) {
    variables_.setString(name, velmira::base64Encode(tag.attribute("source")));
}

void CVarTag::hmacSha1Base64(const CScriptBlock& tag, const std::string& name) {
    variables_.setString(name,
                         velmira::hmacSha1Base64(tag.attribute("message"), tag.attribute("key")));
}

void CVarTag::date(const CScriptBlock& tag, const std::string& name) {
    // The `unixtime` attribute is read as a 32-bit integer. The tm fields are offsets, so 1900 is
    // added to the year and 1 to the month.
    const std::int64_t seconds =
        tag.hasAttribute("unixtime") ? intAttribute(tag, "unixtime") : host_.unixTime();
    const std::optional<std::tm> local = host_.localTime(seconds);
    if (!local) return;
    variables_.setInt(name + ".year", local->tm_year + 1900);
    variables_.setInt(name + ".month", local->tm_mon + 1);
    variables_.setInt(name + ".day", local->tm_mday);
    variables_.setInt(name + ".hour", local->tm_hour);
    variables_.setInt(name + ".minute", local->tm_min);
    variables_.setInt(name + ".second", local->tm_sec);
}

void CVarTag::unixTime(const CScriptBlock&, const std::string& name) {
    // Wraps as the 32-bit time of the engine's design.
    variables_.setInt(name, static_cast<std::int32_t>(static_cast<std::uint32_t>(
                                static_cast<std::uint64_t>(host_.unixTime()))));
}

void CVarTag::os(const CScriptBlock&, const std::string& name) {
    // Scenarios compare this with the one value the engine has always reported.
    variables_.setString(name, "windows");
}

void CVarTag::fileExists(const CScriptBlock& tag, const std::string& name) {
    CharsetPath file{tag.attribute("file"), processCharset()};
    // The save folder is joined to the name rather than made the current folder: the
    // engine never changes its working directory after start-up.
    if (flag(tag, "save") && (file.path.empty() || file.path.front() != ':'))
        file = pathInSaveFolder(systemSaveFolder(), file.path, file.charset);
    variables_.setInt(name, isFileExists(file.path, file.charset) ? 1 : 0);
}

void CVarTag::fileUpdateTime(const CScriptBlock& tag, const std::string& name) {
    // The name is always resolved in the save folder, with no `save` flag needed. When the file is
    // missing, the `noexist` text is stored, and it is empty when the attribute is absent.
    const CharsetPath path =
        pathInSaveFolder(systemSaveFolder(), tag.attribute("file"), processCharset());
    std::tm written{};
    // 0 means the plain file does not open.
    if (fileModificationTime(path.path, &written, path.charset) == 0) {
        variables_.setString(name, tag.attribute("noexist"));
        return;
    }
    const std::string& format = tag.attribute("format");
    variables_.setString(name, formatDateTime(format.empty() ? kDefaultFileTimeFormat : format,
                                              written, processCharset()));
}

void CVarTag::fileCrc(const CScriptBlock& tag, const std::string& name) {
    const std::optional<std::uint32_t> crc = fileCrc32(tag.attribute("file"));
    // A file that does not open gives an empty string. `zerox` adds "0x" and `caps` selects
    // upper-case hexadecimal digits.
    variables_.setString(
        name, crc ? formatCrc32(*crc, flag(tag, "zerox"), flag(tag, "caps")) : std::string());
}

void CVarTag::getExeParameter(const CScriptBlock&, const std::string& name) {
    // Each application argument becomes name.key; nothing stored under the name before is cleared.
    for (const auto& [key, value] : CDynamicVariables::instance().getMap("ApplicationArguments"))
        variables_.setString(name + "." + key, value);
}

void CVarTag::getFont(const CScriptBlock& tag, const std::string& name) {
    const bool monospace = flag(tag, "monospace");
    const bool vertical = flag(tag, "vertical");
    std::vector<std::string> names;
    for (const CFontFamily& family : host_.fontFamilies()) {
        // Only TrueType families flagged shiftJis are listed, and with `monospace` only
        // fixed-pitch ones.
        if (!family.trueType || !family.shiftJis) continue;
        if (monospace && !family.fixedPitch) continue;
        names.push_back(family.name);
    }
    // Sorting first lets std::unique remove families reported more than once.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());

    const int charset = processCharset();
    std::vector<std::string> listed;
    for (const std::string& family : names) {
        // A leading '@' marks a vertical family: `vertical` lists only those, and without it they
        // are left out.
        const bool isVertical = !family.empty() && family.front() == '@';
        if (isVertical != vertical) continue;
        if (charset == kCharsetUtf8) {
            listed.push_back(family);
        } else if (auto converted = utf8ToCharset(family, charset)) {
            // A name the scenario charset cannot spell could not select the font: left out.
            listed.push_back(*std::move(converted));
        }
    }
    storeArray(name, listed);
}

}  // namespace velmira
