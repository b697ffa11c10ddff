#pragma once

#include "save/serializable.h"
#include "text/backlog.h"
#include "text/backlog_tags.h"
#include "text/click_glyph.h"

namespace velmira {

// The nested records of a game save for values that are plain structs elsewhere: each wraps a
// reference to the value it writes and reads.

// An icon record (automode indicator, backlog icon): field 1 the on flag (byte), field 2 the
// layer path.
class CIconRecord : public ISerializable {
public:
    explicit CIconRecord(CBacklogSettings::CIconInfo& icon) : icon_(icon) {}
    void serialize(CSerializer& serializer) const override;
    void deserialize(CSerializer& serializer) override;

private:
    CBacklogSettings::CIconInfo& icon_;
};

// A click-wait glyph record: fields 1-4 the line glyph (on, layer, left, top), 5-8 the page
// glyph likewise, 9 homing.
class CGlyphRecord : public ISerializable {
public:
    explicit CGlyphRecord(CGlyphInfo& glyph) : glyph_(glyph) {}
    void serialize(CSerializer& serializer) const override;
    void deserialize(CSerializer& serializer) override;

private:
    CGlyphInfo& glyph_;
};

// A backlog page: fields 0 to 3 its box (left, top, right, bottom), field 4 the annotation.
class CBacklogPageRecord : public ISerializable {
public:
    explicit CBacklogPageRecord(CBackLog::CPage& page) : page_(page) {}
    void serialize(CSerializer& serializer) const override;
    void deserialize(CSerializer& serializer) override;

private:
    CBackLog::CPage& page_;
};

}  // namespace velmira
