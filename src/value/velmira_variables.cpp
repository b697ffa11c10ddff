/*
 * Layers naming rules, local scopes and saving over the plain variable map. The "s.", "g." and
 * "t." prefixes decide which variables erase, clearGameVariables and serialize touch. Reads look
 * in the innermost local scope before the global map, while setters always write the global map
 * and raise changedGlobal_ only on a real change of a "g." variable. serialize and deserialize
 * carry quote bytes, game variables and nested scopes. serializeNameSpace and deserializeNameSpace
 * carry the variables of one prefix for the system and global files.
 */
#include "value/velmira_variables.h"

#include <algorithm>
#include <map>
#include <vector>

#include "save/serializer.h"

namespace velmira {

namespace {

bool hasPrefix(std::string_view name, std::string_view prefix) {
    // The size check comes before compare, and a name equal to the prefix, such as "s.", counts as
    // having it.
    return name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

bool isSystemName(std::string_view name) {
    return hasPrefix(name, "s.");
}
bool isGlobalName(std::string_view name) {
    return hasPrefix(name, "g.");
}
bool isTemporaryName(std::string_view name) {
    return hasPrefix(name, "t.");
}

template <class Predicate>
void eraseIf(CVariables::Map& values, Predicate remove) {
    // erase returns the following iterator, so removing while walking the map never uses an
    // invalidated one.
    for (auto it = values.begin(); it != values.end();) {
        if (remove(it->first))
            it = values.erase(it);
        else
            ++it;
    }
}

// Name -> text of the variables chosen by `keep`, sorted bytewise so bodies are stable.
template <class Predicate>
std::vector<std::pair<const std::string*, const CVariant*>> sortedEntries(
    const CVariables::Map& values, Predicate keep) {
    // The pointers point into the map and stay valid only until it changes, so the entries must be
    // written before any variable is set or erased.
    std::vector<std::pair<const std::string*, const CVariant*>> entries;
    for (const auto& [name, value] : values)
        if (keep(name)) entries.emplace_back(&name, &value);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return *a.first < *b.first; });
    return entries;
}

void writeEntries(CSerializer& s, std::uint32_t field,
                  const std::vector<std::pair<const std::string*, const CVariant*>>& entries) {
    // The count comes first, then name and text alternate under field 0, so a reader takes count
    // pairs.
    s.writeUInt(field, static_cast<std::uint32_t>(entries.size()));
    for (const auto& [name, value] : entries) {
        s.writeString(0, *name);
        // Every value is saved as its text, so an integer comes back as a string after loading.
        s.writeString(0, value->getString());
    }
}

}  // namespace

CVelmiraVariables::CVelmiraVariables() = default;
CVelmiraVariables::~CVelmiraVariables() = default;

CVariant* CVelmiraVariables::find(std::string_view name) {
    // Only the back scope is consulted; a name held only by an outer scope falls through to the
    // global map.
    if (!localScopes_.empty())
        if (CVariant* v = localScopes_.back()->find(name)) return v;
    return CVariables::find(name);
}

std::int32_t CVelmiraVariables::getInt(std::string_view name) const {
    const CVariant* v = find(name);
    return v ? v->getInt() : 0;
}

std::string CVelmiraVariables::getString(std::string_view name) const {
    const CVariant* v = find(name);
    return v ? v->getString() : std::string();
}

bool CVelmiraVariables::setInt(std::string_view name, std::int32_t value) {
    const auto it = values_.find(name);
    // An existing variable that already holds the value is left untouched. For example, setting
    // "g.x" to 5 when it holds the text "5" neither turns it into an integer nor marks the globals
    // changed.
    if (it != values_.end() && it->second.equalsInt(value)) return false;
    // The flag is raised before the write, and a "g." variable that did not exist yet also counts
    // as a change.
    if (isGlobalName(name)) changedGlobal_ = true;
    findOrCreate(name).setInt(value);
    return false;
}

bool CVelmiraVariables::setString(std::string_view name, std::string_view value) {
    const auto it = values_.find(name);
    // The comparison is on text, so setting "1" where the integer 1 is stored is no change.
    if (it != values_.end() && it->second.getString() == value) return false;
    if (isGlobalName(name)) changedGlobal_ = true;
    findOrCreate(name).setString(std::string(value));
    return false;
}

void CVelmiraVariables::erase(std::string_view name) {
    if (name.empty()) {
        eraseIf(values_, [](const std::string& n) { return !isSystemName(n); });
        return;
    }
    // An exact match wins: erasing "a" when both "a" and "a.b" exist removes only "a".
    const auto it = values_.find(name);
    if (it != values_.end()) {
        values_.erase(it);
        return;
    }
    // Appending '.' keeps "ab" from matching a call for "a"; only names such as "a.b" or "a.b.c"
    // are removed.
    std::string below(name);
    below += '.';
    eraseIf(values_, [&](const std::string& n) { return hasPrefix(n, below); });
}

void CVelmiraVariables::clearGameVariables() {
    // Temporary "t." variables go too, since only "g." and "s." names are kept.
    eraseIf(values_, [](const std::string& n) { return !isGlobalName(n) && !isSystemName(n); });
}

CVelmiraVariables* CVelmiraVariables::topLocalScope() const {
    return localScopes_.empty() ? nullptr : localScopes_.back().get();
}

CVelmiraVariables* CVelmiraVariables::pushLocalScope() {
    // The deque owns each scope. The returned pointer dies with popLocalScope or when deserialize
    // clears the scopes.
    localScopes_.push_back(std::make_unique<CVelmiraVariables>());
    return localScopes_.back().get();
}

void CVelmiraVariables::popLocalScope() {
    if (!localScopes_.empty()) localScopes_.pop_back();
}

void CVelmiraVariables::serialize(CSerializer& s) const {
    s.writeUInt(1, static_cast<std::uint32_t>(quoteBytes_.size()));
    for (unsigned char q : quoteBytes_)
        s.writeByte(0, q);

    // Besides "t." names, the "g." and "s." names are left out here; they are written to their own
    // files through serializeNameSpace.
    writeEntries(s, 2, sortedEntries(values_, [](const std::string& n) {
                     return !isGlobalName(n) && !isSystemName(n) && !isTemporaryName(n);
                 }));

    s.writeUInt(3, static_cast<std::uint32_t>(localScopes_.size()));
    for (const auto& scope : localScopes_)
        s.writeObject(0, *scope);
}

void CVelmiraVariables::deserialize(CSerializer& s) {
    std::uint32_t count = 0;
    if (s.readCount(1, count, 1)) {
        std::set<unsigned char> quotes;
        // The quote bytes replace the old ones only when all count bytes were read; a short read
        // leaves the previous quotes in place.
        bool whole = true;
        for (std::uint32_t i = 0; i < count && whole; ++i) {
            std::uint8_t q = 0;
            whole = s.getU8(q);
            quotes.insert(q);
        }
        if (whole) quoteBytes_ = std::move(quotes);
    }

    // Game variables are cleared even when field 2 is absent, so loading a save leaves none of the
    // previous game behind.
    clearGameVariables();
    std::map<std::string, std::string> games;
    if (s.readStringMap(2, games))
        for (const auto& [name, value] : games)
            setString(name, value);

    localScopes_.clear();
    if (s.readRecordCount(3, count, 0)) {
        for (std::uint32_t i = 0; i < count; ++i) {
            auto scope = std::make_unique<CVelmiraVariables>();
            // A scope that fails to read marks the whole read as failed and stops the loop; the
            // scopes read before it are kept.
            if (!s.readObject(0, *scope)) {
                s.setFailed();
                break;
            }
            localScopes_.push_back(std::move(scope));
        }
    }
}

void CVelmiraVariables::serializeNameSpace(CSerializer& s, std::uint32_t field,
                                           std::string_view prefix) const {
    writeEntries(s, field, sortedEntries(values_, [&](const std::string& n) {
                     return hasPrefix(n, prefix);
                 }));
}

bool CVelmiraVariables::deserializeNameSpace(CSerializer& s, std::uint32_t field) {
    std::map<std::string, std::string> entries;
    if (!s.readStringMap(field, entries)) return false;
    // The flag is saved and restored around the loop because setString raises it for each "g."
    // entry that differs.
    const bool changed = changedGlobal_;
    for (const auto& [name, value] : entries)
        setString(name, value);
    changedGlobal_ = changed;
    return true;
}

}  // namespace velmira
