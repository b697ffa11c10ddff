#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "save/serializable.h"

namespace velmira {

// One tag record: what the executor runs. Text becomes a `print` tag, `@` the `@` tag, and
// control structures carry their jump targets in hidden attributes (see script_parser.h).
class CScriptBlock : public ISerializable {
public:
    using Attributes = std::map<std::string, std::string>;

    // Field identifiers of the saved record.
    static constexpr std::uint32_t kFieldLegacyKind = 1;  // read only: 0 = old text record
    static constexpr std::uint32_t kFieldLine = 2;
    static constexpr std::uint32_t kFieldName = 3;
    static constexpr std::uint32_t kFieldAttributes = 4;

    CScriptBlock() = default;
    explicit CScriptBlock(std::string name);
    CScriptBlock(std::string name, std::int32_t line);
    CScriptBlock(std::string name, std::string key, std::string value, std::int32_t line);
    ~CScriptBlock() override;
    CScriptBlock(const CScriptBlock&) = default;
    CScriptBlock(CScriptBlock&&) = default;
    CScriptBlock& operator=(const CScriptBlock&) = default;
    CScriptBlock& operator=(CScriptBlock&&) = default;

    void serialize(CSerializer& serializer) const override;
    void deserialize(CSerializer& serializer) override;

    // The attribute's value; an absent attribute reads as the empty string.
    const std::string& attribute(std::string_view key) const;
    bool hasAttribute(std::string_view key) const;
    void setAttribute(std::string_view key, std::string value);

    // Same name, attributes, source and line.
    bool operator==(const CScriptBlock& other) const;

    // Tag name, in the scenario charset.
    std::string name;
    // Ordered by plain byte comparison of the keys; a key occurs at most once.
    Attributes attributes;
    // Empty for tags from a scenario file; the Lua chunk's source name for tags from Lua.
    std::string source;
    // 1-based source line for parsed tags (the closing bracket's line), 0 for generated jump
    // tags, minus the Lua line (or -1) for tags issued from Lua.
    std::int32_t line = 0;
};

}  // namespace velmira
