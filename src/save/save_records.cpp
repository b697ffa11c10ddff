/*
 * Writes and reads three nested save records by passing each member of the wrapped struct to the
 * serializer under a fixed field identifier. The write and read methods of each class use the same
 * identifiers, so a body written by one is read back by the other. A field missing on reading
 * leaves that member unchanged.
 */
#include "save/save_records.h"

#include "save/serializer.h"

namespace velmira {

void CIconRecord::serialize(CSerializer& s) const {
    s.writeBool(1, icon_.on);
    s.writeString(2, icon_.layer);
}

void CIconRecord::deserialize(CSerializer& s) {
    s.readBool(1, icon_.on);
    s.readString(2, icon_.layer);
}

void CGlyphRecord::serialize(CSerializer& s) const {
    s.writeBool(1, glyph_.lineOn);
    s.writeString(2, glyph_.lineLayer);
    s.writeFloat(3, glyph_.lineLeft);
    s.writeFloat(4, glyph_.lineTop);
    s.writeBool(5, glyph_.pageOn);
    s.writeString(6, glyph_.pageLayer);
    s.writeFloat(7, glyph_.pageLeft);
    s.writeFloat(8, glyph_.pageTop);
    s.writeBool(9, glyph_.homing);
}

void CGlyphRecord::deserialize(CSerializer& s) {
    s.readBool(1, glyph_.lineOn);
    s.readString(2, glyph_.lineLayer);
    s.readFloat(3, glyph_.lineLeft);
    s.readFloat(4, glyph_.lineTop);
    s.readBool(5, glyph_.pageOn);
    s.readString(6, glyph_.pageLayer);
    s.readFloat(7, glyph_.pageLeft);
    s.readFloat(8, glyph_.pageTop);
    s.readBool(9, glyph_.homing);
}

void CBacklogPageRecord::serialize(CSerializer& s) const {
    // Identifier 0 puts no entry in the record's table, so left is found only by position. It must
    // stay the first value written, because reading starts at the record's beginning. The other
    // four fields are found by identifier.
    s.writeFloat(0, page_.left);
    s.writeFloat(1, page_.top);
    s.writeFloat(2, page_.right);
    s.writeFloat(3, page_.bottom);
    s.writeString(4, page_.annotation);
}

void CBacklogPageRecord::deserialize(CSerializer& s) {
    s.readFloat(0, page_.left);
    s.readFloat(1, page_.top);
    s.readFloat(2, page_.right);
    s.readFloat(3, page_.bottom);
    s.readString(4, page_.annotation);
}

}  // namespace velmira
