#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace velmira {

// The application variable store: configuration published at start-up (the `ini.` settings,
// the data paths, the command line) for every subsystem to read by name.
class CDynamicVariables {
public:
    using StringMap = std::map<std::string, std::string>;
    using Value = std::variant<bool, std::int32_t, std::string, StringMap>;

    // The process-wide store, created on first use.
    static CDynamicVariables& instance();

    void set(const std::string& name, Value value);
    // Empty when absent or not a string.
    std::string getString(const std::string& name) const;
    // The typed reads: `fallback` when absent or of another kind.
    std::int32_t getInt(const std::string& name, std::int32_t fallback = 0) const;
    bool getBool(const std::string& name, bool fallback = false) const;
    StringMap getMap(const std::string& name) const;
    // Null when absent. The pointer stays valid until the name is set again or cleared.
    const Value* getPointer(const std::string& name) const;
    void clear();

    // Every entry as `name=value` lines sorted bytewise by name: maps as `name[key]=value`,
    // booleans as 0 or 1, and backslash, CR and LF in values written as \\, \r and \n.
    std::string dump() const;
    // The entries of dump() as (name, value) pairs, unsorted, for merging with other stores.
    using DumpEntries = std::vector<std::pair<std::string, std::string>>;
    void appendDumpEntries(DumpEntries& out) const;
    // Sorts `entries` bytewise by name and formats them as dump() does.
    static std::string formatDump(DumpEntries entries);
    // The line format of dump(), for adding other stores to the same listing.
    static std::string dumpLine(const std::string& name, const std::string& value);

private:
    std::unordered_map<std::string, Value> values_;
};

}  // namespace velmira
