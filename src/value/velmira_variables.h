#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "save/serializable.h"
#include "value/compute.h"

namespace velmira {

class CSerializer;

// The engine's variable store. The first two bytes of a name choose its kind: "s." system
// (saved in the system file), "g." global (saved in the global file), "t." temporary (never
// saved), anything else a game variable (saved with each game). Calls push local scopes
// whose variables shadow the global ones for reading; writes through this object always
// go to the global map.
class CVelmiraVariables : public CCompute, public ISerializable {
public:
    CVelmiraVariables();
    ~CVelmiraVariables() override;
    CVelmiraVariables(const CVelmiraVariables&) = delete;
    CVelmiraVariables& operator=(const CVelmiraVariables&) = delete;

    // Reads consult the innermost local scope first (never outer ones), then the global map.
    CVariant* find(std::string_view name) override;
    using CVariables::find;
    std::int32_t getInt(std::string_view name) const override;
    std::string getString(std::string_view name) const override;
    // Write the global map. Setting a variable to a value it already holds (by equalsInt,
    // or byte-equal getString()) changes nothing, not even its type; a real change of a
    // "g." variable sets the changed-global flag.
    bool setInt(std::string_view name, std::int32_t value) override;
    bool setString(std::string_view name, std::string_view value) override;
    // A non-empty name removes exactly that variable when it exists, otherwise every
    // variable below it (name + "."). The empty name removes everything but "s." variables.
    void erase(std::string_view name) override;
    // Removes every variable that is neither "g." nor "s.".
    virtual void clearGameVariables();

    CVelmiraVariables* topLocalScope() const;
    // Appends a new empty innermost scope and returns it.
    CVelmiraVariables* pushLocalScope();
    // Destroys the innermost scope (nothing when there is none).
    void popLocalScope();
    std::size_t localScopeCount() const { return localScopes_.size(); }
    const std::deque<std::unique_ptr<CVelmiraVariables>>& localScopes() const {
        return localScopes_;
    }

    // Set when a "g." variable changes; cleared when the global file is written.
    bool changedGlobal() const { return changedGlobal_; }
    void setChangedGlobal(bool changed) { changedGlobal_ = changed; }

    // Field 1: the quote bytes (count, one byte each). Field 2: the game variables (names
    // beginning with none of "g.", "s.", "t.") as a name -> text map. Field 3: the count of
    // local scopes, then each, outermost first, as a nested record of the same form.
    void serialize(CSerializer& serializer) const override;
    // Reads the quote bytes, clears the game variables, sets those of field 2 as strings,
    // and replaces the local scopes by those of field 3.
    void deserialize(CSerializer& serializer) override;

    // Every global variable whose name begins with `prefix` as one name -> text map under
    // `field` (the "s." and "g." files).
    void serializeNameSpace(CSerializer& serializer, std::uint32_t field,
                            std::string_view prefix) const;
    // Sets every entry of that map as a string. Loading the file the variables are kept in
    // leaves nothing unsaved, so the changed-global flag stays as it was. False when the
    // field is missing or damaged.
    bool deserializeNameSpace(CSerializer& serializer, std::uint32_t field);

private:
    std::deque<std::unique_ptr<CVelmiraVariables>> localScopes_;
    bool changedGlobal_ = false;
};

}  // namespace velmira
