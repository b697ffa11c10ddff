/*
 * Converts a message layer's tween setting to and from a serializer record, each member under its
 * own numeric field id. Both methods return false only when the type-erased value does not hold a
 * CTextLayer::CTweenInfo, so a type mismatch is reported apart from damaged data.
 */
#include "save/tween_info_serializer.h"

#include "save/serializer.h"
#include "text/text_layer.h"

namespace velmira {

namespace {

constexpr std::int32_t kRecordVersion = 1;

}  // namespace

bool CTweenInfoSerializer::serialize(CSerializer& s, const std::any& value) {
    const auto* info = std::any_cast<CTextLayer::CTweenInfo>(&value);
    if (!info) return false;
    s.writeInt(10, kRecordVersion);
    s.writeInt(5, info->property);
    s.writeBool(8, info->wholeBlock);
    s.writeInt(4, info->easing);
    s.writeFloat(3, info->change);
    s.writeInt(7, info->time);
    s.writeInt(6, info->delayStep);
    s.writeBool(9, info->random);
    s.writeInt(2, info->option);
    s.writeByte(1, static_cast<std::uint8_t>(info->direction));
    return true;
}

// The version field is not read back. Each member is read in place, and an out-of-range property
// marks the serializer failed while this still returns true.
bool CTweenInfoSerializer::deserialize(CSerializer& s, std::any& value) {
    auto* info = std::any_cast<CTextLayer::CTweenInfo>(&value);
    if (!info) return false;
    s.readInt(5, info->property);
    s.readBool(8, info->wholeBlock);
    s.readInt(4, info->easing);
    s.readFloat(3, info->change);
    s.readInt(7, info->time);
    s.readInt(6, info->delayStep);
    s.readBool(9, info->random);
    s.readInt(2, info->option);
    std::uint8_t direction = 0;
    // Direction is staged in a byte so the member keeps its value when field 1 is absent or
    // unreadable.
    if (s.readByte(1, direction)) info->direction = direction;
    // A property outside the known ones is damage: it would select no setter.
    if (info->property < CTextLayer::CTweenInfo::kX ||
        info->property > CTextLayer::CTweenInfo::kNone)
        s.setFailed();
    return true;
}

}  // namespace velmira
