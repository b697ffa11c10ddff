/*
 * Keeps named CVariant values in one unordered map whose transparent hash and std::equal_to<> let
 * lookups by string_view run without building a std::string. A std::string key is made only when
 * findOrCreate inserts. Reads return 0 or an empty string when the name is absent, while the
 * setters create the variable first.
 */
#include "value/variables.h"

namespace velmira {

CVariables::CVariables() {
    // A load factor of 1 makes the table rehash once it holds more elements than buckets.
    values_.max_load_factor(1.0f);
}

CVariables::~CVariables() = default;

CVariant* CVariables::find(std::string_view name) {
    const auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
}

std::int32_t CVariables::getInt(std::string_view name) const {
    const CVariant* v = find(name);
    return v ? v->getInt() : 0;
}

std::string CVariables::getString(std::string_view name) const {
    const CVariant* v = find(name);
    return v ? v->getString() : std::string();
}

CVariant& CVariables::findOrCreate(std::string_view name) {
    auto it = values_.find(name);
    // Only an absent name allocates a key and a default CVariant, which is an empty string. An
    // existing variable keeps its entry and is overwritten in place by the caller.
    if (it == values_.end()) it = values_.emplace(std::string(name), CVariant()).first;
    return it->second;
}

bool CVariables::setInt(std::string_view name, std::int32_t value) {
    findOrCreate(name).setInt(value);
    return false;
}

bool CVariables::setString(std::string_view name, std::string_view value) {
    findOrCreate(name).setString(std::string(value));
    return false;
}

void CVariables::erase(std::string_view name) {
    const auto it = values_.find(name);
    if (it != values_.end()) values_.erase(it);
}

}  // namespace velmira
