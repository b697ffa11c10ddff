#pragma once

#include <any>

#include "save/serializable.h"

namespace velmira {

// Writes and reads a message layer's per-character tween setting (CTextLayer::CTweenInfo),
// which travels in the serializer as a type-erased value: field 10 the record version (1),
// then its nine members in declaration order as fields 5 (property), 8 (whole block, byte),
// 4 (easing), 3 (change), 7 (time), 6 (delay step), 9 (random, byte), 2 (option) and
// 1 (direction, byte).
class CTweenInfoSerializer : public ISerializerExtension {
public:
    bool serialize(CSerializer& serializer, const std::any& value) override;
    bool deserialize(CSerializer& serializer, std::any& value) override;
};

}  // namespace velmira
