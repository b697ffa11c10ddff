#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "common/charset.h"
#include "save/serializable.h"
#include "text/text_layer.h"

namespace velmira {

// The text properties of a message layer, as the `font` tag and its relatives set them: the
// layer's placement and look, the faces and sizes of text and ruby, spacing, colours,
// alignment and style. The fields are the text layer's property record, which layout reads;
// this adds attribute parsing, the text form and the saved record.
class CFontProperty : public ISerializable, public CTextLayer::CProperty {
public:
    // Layer modes (the compositor's blend modes).
    enum LayerMode : std::int32_t {
        kLayerNormal = 0,
        kLayerAdd = 1,
        kLayerMultiply = 2,
        kLayerScreen = 4,
    };
    // Field numbers of the saved record.
    enum Field : std::uint32_t {
        kFieldFace = 1,
        kFieldRubyFace = 2,
        kFieldLeft = 3,
        kFieldTop = 4,
        kFieldWidth = 5,
        kFieldHeight = 6,
        kFieldEntireAnchorX = 7,
        kFieldEntireAnchorY = 8,
        kFieldAnchorCenter = 9,
        kFieldEntireAlpha = 10,
        kFieldEntireXScale = 11,
        kFieldEntireYScale = 12,
        kFieldEntireRotation = 13,
        kFieldLayerMode = 14,
        kFieldVisible = 15,
        kFieldAlpha = 16,
        kFieldXScale = 17,
        kFieldYScale = 18,
        kFieldRotation = 19,
        kFieldSize = 20,
        kFieldRubySize = 21,
        kFieldSpaceTop = 22,
        kFieldSpaceMiddle = 23,
        kFieldSpaceBottom = 24,
        kFieldColour = 25,
        kFieldShadowColour = 26,
        kFieldOutlineColour = 27,
        kFieldAlign = 28,
        kFieldStyle = 29,
        kFieldVertical = 30,
        kFieldHung = 31,
        kFieldKerning = 33,
        kFieldRubyKerning = 34,
        kFieldVersion = 35,
        kFieldOverflow = 36,
        kFieldShadow = 37,
        kFieldOutline = 38,
        kFieldRubyShadow = 39,
        kFieldRubyOutline = 40,
    };
    static constexpr std::int32_t kVersion = 2;

    // The defaults, with the default face "ＭＳ ゴシック" in `encoding` (a process charset).
    explicit CFontProperty(int encoding = processCharset());
    CFontProperty(const CFontProperty&) = default;
    CFontProperty& operator=(const CFontProperty&) = default;
    ~CFontProperty() override;

    // Sets every field whose attribute is present in `attributes` (a tag's attributes).
    void setFromAttributes(const std::map<std::string, std::string>& attributes);
    // "font,left,0,top,0,…": every field as attribute name and value, for scripts.
    std::string toText() const;

    // Version 2: the version field first, then the fields by number. Records of version 1
    // (or without a version) carry shadow and outline as style bits 2 and 4.
    void serialize(CSerializer& serializer) const override;
    void deserialize(CSerializer& serializer) override;

    // Every field equal.
    bool operator==(const CFontProperty& other) const;
};

}  // namespace velmira
