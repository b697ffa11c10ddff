#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "common/charset.h"
#include "save/serializable.h"

namespace velmira {

// The text properties of a message layer, as the `font` tag and its relatives set them: the
// layer's placement and look, the faces and sizes of text and ruby, spacing, colours,
// alignment and style. Text layout reads the fields directly.
class CFontProperty : public ISerializable {
public:
    // Layer modes (the compositor's blend modes).
    enum LayerMode : std::int32_t {
        kLayerNormal = 0,
        kLayerAdd = 1,
        kLayerMultiply = 2,
        kLayerScreen = 4,
    };
    enum Align : std::int32_t {
        kAlignLeft = 0,
        kAlignCenter = 1,
        kAlignRight = 2,
        kAlignEqualize = 3,
    };
    // Style flags.
    enum Style : std::int32_t {
        kStyleBold = 0x08,
        kStyleItalic = 0x10,
        kStyleUnderline = 0x20,
        kStyleStrikeout = 0x40,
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

    // The default face name in `encoding`.
    static std::string defaultFace(int encoding);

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

    float left = 0.0f;
    float top = 0.0f;
    float width = 640.0f;
    float height = 480.0f;
    float entireAnchorX = 0.0f;
    float entireAnchorY = 0.0f;
    bool anchorCenter = true;
    float entireAlpha = 1.0f;  // 0-1
    float entireXScale = 1.0f;
    float entireYScale = 1.0f;
    float entireRotation = 0.0f;
    std::int32_t layerMode = kLayerNormal;
    bool visible = true;
    float alpha = 1.0f;  // 0-1
    float xScale = 1.0f;
    float yScale = 1.0f;
    float rotation = 0.0f;
    std::string face;
    std::string rubyFace;
    std::int32_t size = 24;
    std::int32_t shadow = 0;
    std::int32_t outline = 0;
    std::int32_t rubySize = 8;
    std::int32_t rubyShadow = 0;
    std::int32_t rubyOutline = 0;
    float spaceTop = 0.0f;
    float spaceMiddle = 0.0f;
    float spaceBottom = 0.0f;
    float kerning = 0.0f;
    float rubyKerning = 0.0f;
    std::uint32_t colour = 0xFFFFFF;  // 0xRRGGBB
    std::uint32_t shadowColour = 0;
    std::uint32_t outlineColour = 0;
    std::int32_t align = kAlignLeft;
    std::int32_t style = 0;
    bool vertical = false;
    bool hung = true;
    std::int32_t overflow = 0;
};

}  // namespace velmira
