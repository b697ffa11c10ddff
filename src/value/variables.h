#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "value/variant.h"

namespace velmira {

// A store of named values. Names are byte strings, compared exactly (case-sensitive).
class CVariables {
public:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    using Map = std::unordered_map<std::string, CVariant, NameHash, std::equal_to<>>;

    CVariables();
    virtual ~CVariables();

    // The variable, or null when absent.
    virtual CVariant* find(std::string_view name);
    const CVariant* find(std::string_view name) const {
        return const_cast<CVariables*>(this)->find(name);
    }
    // 0 when absent; never creates the variable.
    virtual std::int32_t getInt(std::string_view name) const;
    // Empty when absent; never creates the variable.
    virtual std::string getString(std::string_view name) const;
    // Create the variable when absent and set it. Always false.
    virtual bool setInt(std::string_view name, std::int32_t value);
    virtual bool setString(std::string_view name, std::string_view value);
    // Removes the variable of exactly that name.
    virtual void erase(std::string_view name);

    // The variables of this store itself (no other scope), in no particular order.
    const Map& values() const { return values_; }

protected:
    CVariant& findOrCreate(std::string_view name);

    Map values_;
};

}  // namespace velmira
