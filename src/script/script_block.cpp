/*
 * Implements a tag record's attribute lookup, its equality and its save encoding. serialize writes
 * the line, name and attributes under fixed field ids; `source` is not written, so a record read
 * back has an empty source. deserialize also accepts the older layout that carried a kind field.
 */
#include "script/script_block.h"

#include <utility>

#include "save/serializer.h"

namespace velmira {

CScriptBlock::CScriptBlock(std::string name) : name(std::move(name)) {}

CScriptBlock::CScriptBlock(std::string name, std::int32_t line)
    : name(std::move(name)), line(line) {}

CScriptBlock::CScriptBlock(std::string name, std::string key, std::string value, std::int32_t line)
    : name(std::move(name)), line(line) {
    attributes.emplace(std::move(key), std::move(value));
}

CScriptBlock::~CScriptBlock() = default;

const std::string& CScriptBlock::attribute(std::string_view key) const {
    // A function-level static lets the reference stay valid after return. A missing key does not
    // insert anything into the map.
    static const std::string empty;
    // The map's default comparator does not support lookup by string_view, so a temporary
    // std::string is built.
    auto it = attributes.find(std::string(key));
    return it == attributes.end() ? empty : it->second;
}

bool CScriptBlock::hasAttribute(std::string_view key) const {
    return attributes.find(std::string(key)) != attributes.end();
}

void CScriptBlock::setAttribute(std::string_view key, std::string value) {
    // Replaces any existing value, so each key still occurs at most once.
    attributes.insert_or_assign(std::string(key), std::move(value));
}

bool CScriptBlock::operator==(const CScriptBlock& other) const {
    // `source` takes part in equality even though it is not saved.
    return name == other.name && attributes == other.attributes && source == other.source &&
           line == other.line;
}

void CScriptBlock::serialize(CSerializer& serializer) const {
    serializer.writeInt(kFieldLine, line);
    serializer.writeString(kFieldName, name);
    serializer.writeStringMap(kFieldAttributes, attributes);
}

void CScriptBlock::deserialize(CSerializer& serializer) {
    // Records of older saves carry a kind in field 1; kind 0 was a text record whose text
    // sat in the name. It becomes the print tag it stands for.
    std::int32_t kind = -1;
    // Flat serializers never read the legacy field. Otherwise, readInt's result records whether
    // the field was present.
    const bool hasKind = !serializer.isFlat() && serializer.readInt(kFieldLegacyKind, kind);
    serializer.readInt(kFieldLine, line);
    serializer.readString(kFieldName, name);
    serializer.readStringMap(kFieldAttributes, attributes);
    // An old record of kind 0 named "Hello" becomes name "print" with data="Hello".
    if (hasKind && kind == 0) {
        setAttribute("data", std::move(name));
        name = "print";
    }
}

}  // namespace velmira
