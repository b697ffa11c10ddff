#pragma once

#include <any>

namespace velmira {

class CSerializer;

// An object that writes itself into a serializer as a record of tagged fields and reads
// itself back. Fields missing from what is read leave the object's values as they were.
class ISerializable {
public:
    virtual ~ISerializable();
    virtual void serialize(CSerializer& serializer) const = 0;
    virtual void deserialize(CSerializer& serializer) = 0;
};

// Writes and reads values that are not ISerializable themselves and travel in type-erased
// containers. The serializer offers such a value to each registered extension in turn
// (CSerializer::addExtension) until one recognises its type; both operations return true
// when the extension handled the value. Reading needs `value` to hold a value of the
// expected type already (its default), which the extension then fills in.
class ISerializerExtension {
public:
    virtual ~ISerializerExtension();
    virtual bool serialize(CSerializer& serializer, const std::any& value) = 0;
    virtual bool deserialize(CSerializer& serializer, std::any& value) = 0;
};

}  // namespace velmira
