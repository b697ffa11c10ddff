/*
 * Keeps the process-wide name-to-value store behind a function-local static, with typed reads that
 * return a fallback when a name is absent or holds another alternative of the variant. Dumping has
 * three steps: appendDumpEntries flattens every value into text pairs, formatDump sorts the pairs
 * and formats each one with dumpLine, and dump chains the two. Other stores can add their own
 * pairs before the sort.
 */
#include "value/dynamic_variables.h"

#include <algorithm>
#include <vector>

namespace velmira {

CDynamicVariables& CDynamicVariables::instance() {
    // A function-local static is built once, on the first call, and that initialization is
    // thread-safe in C++11 and later, so every caller shares this one object.
    static CDynamicVariables store;
    return store;
}

void CDynamicVariables::set(const std::string& name, Value value) {
    // operator[] inserts an entry for a new name and assigns over an existing one, so setting a
    // name twice keeps a single entry holding the last value.
    values_[name] = std::move(value);
}

std::string CDynamicVariables::getString(const std::string& name) const {
    const Value* v = getPointer(name);
    // get_if yields null when the stored alternative is not a string, so a name holding an int32
    // of 5 reads as empty, not as "5".
    if (const auto* s = v ? std::get_if<std::string>(v) : nullptr) return *s;
    return {};
}

std::int32_t CDynamicVariables::getInt(const std::string& name, std::int32_t fallback) const {
    const Value* v = getPointer(name);
    if (const auto* n = v ? std::get_if<std::int32_t>(v) : nullptr) return *n;
    return fallback;
}

bool CDynamicVariables::getBool(const std::string& name, bool fallback) const {
    const Value* v = getPointer(name);
    if (const auto* b = v ? std::get_if<bool>(v) : nullptr) return *b;
    return fallback;
}

CDynamicVariables::StringMap CDynamicVariables::getMap(const std::string& name) const {
    const Value* v = getPointer(name);
    if (const auto* m = v ? std::get_if<StringMap>(v) : nullptr) return *m;
    return {};
}

const CDynamicVariables::Value* CDynamicVariables::getPointer(const std::string& name) const {
    const auto it = values_.find(name);
    // Rehashing an unordered_map does not move its elements, so this address survives inserts of
    // other names.
    return it == values_.end() ? nullptr : &it->second;
}

void CDynamicVariables::clear() {
    values_.clear();
}

// Backslash is escaped as well, which keeps lines unambiguous: a value holding a backslash then
// 'n' dumps as \\n, while a real newline dumps as \n.
std::string CDynamicVariables::dumpLine(const std::string& name, const std::string& value) {
    std::string line = name;
    line += '=';
    for (char c : value) {
        switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '\r':
                line += "\\r";
                break;
            case '\n':
                line += "\\n";
                break;
            default:
                line += c;
        }
    }
    line += '\n';
    return line;
}

void CDynamicVariables::appendDumpEntries(DumpEntries& lines) const {
    for (const auto& [name, value] : values_) {
        if (const auto* b = std::get_if<bool>(&value)) {
            lines.emplace_back(name, *b ? "1" : "0");
        } else if (const auto* n = std::get_if<std::int32_t>(&value)) {
            lines.emplace_back(name, std::to_string(*n));
        } else if (const auto* s = std::get_if<std::string>(&value)) {
            lines.emplace_back(name, *s);
        } else {
            // After the three tests only StringMap is left. Each key becomes its own line, so name
            // "keys" holding {a: "1"} gives keys[a]=1.
            for (const auto& [key, v] : std::get<StringMap>(value))
                lines.emplace_back(name + "[" + key + "]", v);
        }
    }
}

std::string CDynamicVariables::formatDump(DumpEntries entries) {
    // Pairs compare by name first, then by value, so entries that share a name across merged
    // stores still come out in a fixed order.
    std::sort(entries.begin(), entries.end());  // std::string compares bytes as unsigned
    std::string out;
    for (const auto& [name, value] : entries)
        out += dumpLine(name, value);
    return out;
}

std::string CDynamicVariables::dump() const {
    DumpEntries entries;
    appendDumpEntries(entries);
    return formatDump(std::move(entries));
}

}  // namespace velmira
