/*
 * Gives CFontProperty three conversions: from a tag's attribute map, to a "font,name,value,…"
 * text, and to and from a saved record with numbered fields. Layer mode, alignment and style bits
 * go through small tables of word and value, which are searched in both directions.
 * setFromAttributes divides alpha values by 255 and scale values by 100 to store fractions, and
 * toText multiplies them back. deserialize reads every field by number and then converts records
 * older than kVersion, which kept shadow and outline in the style bits.
 */
#include "text/font_property.h"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/int32.h"
#include "platform/text_codec.h"
#include "save/serializer.h"

namespace velmira {

namespace {

// A word of a tag attribute and the value it stands for. Each table below holds exactly four
// entries, which the array parameters of wordOf and setByWord require.
struct NamedValue {
    std::string_view name;
    std::int32_t value;
};

constexpr NamedValue kLayerModes[] = {
    {"normal", CFontProperty::kLayerNormal},
    {"add", CFontProperty::kLayerAdd},
    {"multiply", CFontProperty::kLayerMultiply},
    {"screen", CFontProperty::kLayerScreen},
};
constexpr NamedValue kAligns[] = {
    {"left", CFontProperty::kAlignLeft},
    {"center", CFontProperty::kAlignCenter},
    {"right", CFontProperty::kAlignRight},
    {"equalize", CFontProperty::kAlignEqualize},
};
// Style words map to bits that are OR-ed together. Shadow and outline effects are separate words
// handled in setFromAttributes.
constexpr NamedValue kStyles[] = {
    {"bold", CFontProperty::kStyleBold},
    {"italic", CFontProperty::kStyleItalic},
    {"underline", CFontProperty::kStyleUnderline},
    {"strikeout", CFontProperty::kStyleStrikeout},
};

// A decimal as the C library reads it: leading blanks skipped, the longest number prefix
// taken, 0 when there is none.
float decimal(const std::string& text) {
    // Example: " 1.5px" gives 1.5; "abc" gives 0.
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

bool flag(const std::string& text) {
    return atoi32(text) != 0;
}

// Strips only spaces and tabs, at both ends.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Splits at every comma and trims each word. "bold, italic" gives "bold" and "italic"; an empty
// text gives one empty word; a trailing comma adds an empty last word.
std::vector<std::string_view> commaList(std::string_view text) {
    std::vector<std::string_view> words;
    for (;;) {
        const std::size_t comma = text.find(',');
        words.push_back(trimmed(text.substr(0, comma)));
        if (comma == std::string_view::npos) return words;
        text.remove_prefix(comma + 1);
    }
}

// The shortest decimal that reads back as the same float.
std::string floatText(float value) {
    // 64 bytes is more than any float's shortest text needs, so to_chars does not run out of room.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string hexText(std::uint32_t value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    std::string text = "0x";
    for (const char* p = buffer; p != result.ptr; ++p)
        text += (*p >= 'a' && *p <= 'f') ? static_cast<char>(*p - 'a' + 'A') : *p;
    return text;
}

std::string_view wordOf(const NamedValue (&table)[4], std::int32_t value) {
    for (const NamedValue& entry : table)
        if (entry.value == value) return entry.name;
    // A value not in the table is written as its first word, "normal" or "left".
    return table[0].name;
}

// A word not in the table leaves `value` unchanged.
void setByWord(const NamedValue (&table)[4], const std::string& word, std::int32_t& value) {
    for (const NamedValue& entry : table) {
        if (entry.name == word) {
            value = entry.value;
            return;
        }
    }
}

}  // namespace

CFontProperty::CFontProperty(int encoding) {
    // Text and ruby start with the same default face for the encoding.
    face = rubyFace = defaultFace(encoding);
}

CFontProperty::~CFontProperty() = default;

bool CFontProperty::operator==(const CFontProperty& o) const {
    const auto fields = [](const CFontProperty& p) {
        // Equality compares exactly the fields tied here as one tuple; a field left out of this
        // list does not affect equality.
        return std::tie(p.left, p.top, p.width, p.height, p.entireAnchorX, p.entireAnchorY,
                        p.anchorCenter, p.entireAlpha, p.entireXScale, p.entireYScale,
                        p.entireRotate, p.layerMode, p.visible, p.alpha, p.xScale, p.yScale,
                        p.rotate, p.face, p.rubyFace, p.size, p.shadow, p.outline, p.rubySize,
                        p.rubyShadow, p.rubyOutline, p.spaceTop, p.spaceMiddle, p.spaceBottom,
                        p.kerning, p.rubyKerning, p.color, p.shadowColor, p.outlineColor, p.align,
                        p.style, p.vertical, p.hung, p.overflow);
    };
    return fields(*this) == fields(o);
}

void CFontProperty::setFromAttributes(const std::map<std::string, std::string>& attributes) {
    // `apply` runs only for an attribute that is present, so absent ones keep their current value.
    const auto each = [&](const char* name, auto&& apply) {
        const auto it = attributes.find(name);
        if (it != attributes.end()) apply(it->second);
    };
    // The attribute is divided by `divisor` to get the stored value. Alpha "128" over 255 gives
    // about 0.502; xscale "150" over 100 gives 1.5.
    const auto real = [&](const char* name, float& field, float divisor = 1.0f) {
        each(name, [&](const std::string& v) { field = decimal(v) / divisor; });
    };
    const auto integer = [&](const char* name, std::int32_t& field) {
        each(name, [&](const std::string& v) { field = atoi32(v); });
    };
    const auto boolean = [&](const char* name, bool& field) {
        each(name, [&](const std::string& v) { field = flag(v); });
    };
    const auto colourOf = [&](const char* name, std::uint32_t& field) {
        // Colours are read in base 16.
        each(name, [&](const std::string& v) { field = strtoul32(v, nullptr, 16); });
    };

    real("left", left);
    real("top", top);
    real("width", width);
    real("height", height);
    real("entireanchorx", entireAnchorX);
    real("entireanchory", entireAnchorY);
    boolean("anchorcenter", anchorCenter);
    real("entirealpha", entireAlpha, 255.0f);
    real("entirexscale", entireXScale, 100.0f);
    real("entireyscale", entireYScale, 100.0f);
    real("entirerotate", entireRotate);
    each("layermode", [&](const std::string& v) { setByWord(kLayerModes, v, layerMode); });
    boolean("visible", visible);
    real("alpha", alpha, 255.0f);
    real("xscale", xScale, 100.0f);
    real("yscale", yScale, 100.0f);
    real("rotate", rotate);
    each("face", [&](const std::string& v) { face = v; });
    each("rubyface", [&](const std::string& v) { rubyFace = v; });
    integer("size", size);
    integer("shadow", shadow);
    integer("outline", outline);
    integer("rubysize", rubySize);
    integer("rubyshadow", rubyShadow);
    integer("rubyoutline", rubyOutline);
    real("spacetop", spaceTop);
    real("spacemiddle", spaceMiddle);
    real("spacebottom", spaceBottom);
    real("kerning", kerning);
    real("rubykerning", rubyKerning);
    colourOf("color", color);
    colourOf("shadowcolor", shadowColor);
    colourOf("outlinecolor", outlineColor);
    each("align", [&](const std::string& v) { setByWord(kAligns, v, align); });
    boolean("vertical", vertical);
    boolean("hung", hung);
    integer("overflow", overflow);

    // The style attribute replaces all style bits, even when it names none: "underline" alone
    // clears bold.
    each("style", [&](const std::string& v) {
        const std::vector<std::string_view> words = commaList(v);
        style = 0;
        bool effects = false;
        for (std::string_view word : words) {
            for (const NamedValue& entry : kStyles)
                if (entry.name == word) style |= entry.value;
            // Any of these effect words resets shadow and outline, and then the second pass sets
            // the ones named.
            if (word == "single" || word == "shadow" || word == "outline" ||
                word == "outline_shadow")
                effects = true;
        }
        // Without an effect word, shadow and outline keep their values, so "bold" alone changes
        // only the style bits.
        if (!effects) return;
        // "bold,single" gives bold with no shadow and no outline; "outline_shadow" turns both on.
        // Each applies to text and ruby alike.
        shadow = outline = rubyShadow = rubyOutline = 0;
        for (std::string_view word : words) {
            if (word == "shadow" || word == "outline_shadow") shadow = rubyShadow = 1;
            if (word == "outline" || word == "outline_shadow") outline = rubyOutline = 1;
        }
    });
}

std::string CFontProperty::toText() const {
    // Each field is appended as ",name,value", using the same attribute names setFromAttributes
    // reads.
    std::string text = "font";
    const auto put = [&](std::string_view name, const std::string& value) {
        text += ',';
        text += name;
        text += ',';
        text += value;
    };
    const auto bit = [](bool b) { return std::string(b ? "1" : "0"); };
    put("left", floatText(left));
    put("top", floatText(top));
    put("width", floatText(width));
    put("height", floatText(height));
    // Scaled back to the attribute's range: entireAlpha 0.5 is written as 127.5.
    put("entirealpha", floatText(entireAlpha * 255.0f));
    put("entireanchorx", floatText(entireAnchorX));
    put("entireanchory", floatText(entireAnchorY));
    put("entirerotate", floatText(entireRotate));
    put("alpha", floatText(alpha * 255.0f));
    put("rotate", floatText(rotate));
    put("size", int32ToString(size));
    put("shadow", int32ToString(shadow));
    put("outline", int32ToString(outline));
    put("rubysize", int32ToString(rubySize));
    put("rubyshadow", int32ToString(rubyShadow));
    put("rubyoutline", int32ToString(rubyOutline));
    put("spacetop", floatText(spaceTop));
    put("spacemiddle", floatText(spaceMiddle));
    put("spacebottom", floatText(spaceBottom));
    put("kerning", floatText(kerning));
    put("rubykerning", floatText(rubyKerning));
    put("overflow", int32ToString(overflow));
    put("entirexscale", floatText(entireXScale * 100.0f));
    put("entireyscale", floatText(entireYScale * 100.0f));
    put("xscale", floatText(xScale * 100.0f));
    put("yscale", floatText(yScale * 100.0f));
    put("color", hexText(color));
    put("shadowcolor", hexText(shadowColor));
    put("outlinecolor", hexText(outlineColor));
    put("face", face);
    put("rubyface", rubyFace);
    put("anchorcenter", bit(anchorCenter));
    put("visible", bit(visible));
    put("vertical", bit(vertical));
    put("hung", bit(hung));
    put("layermode", std::string(wordOf(kLayerModes, layerMode)));
    put("align", std::string(wordOf(kAligns, align)));
    std::string styles;
    for (const NamedValue& entry : kStyles) {
        if (!(style & entry.value)) continue;
        // Words are joined by a backslash and comma, because a plain comma would look like a
        // separator between the name and value items of this text.
        if (!styles.empty()) styles += "\\,";
        styles += entry.name;
    }
    // Only the bits from kStyles are listed; the shadow and outline effects appear as their own
    // numbers above.
    put("style", styles);
    return text;
}

void CFontProperty::serialize(CSerializer& s) const {
    // The version lets deserialize tell records with old style bits from current ones.
    s.writeInt(kFieldVersion, kVersion);
    s.writeString(kFieldFace, face);
    s.writeString(kFieldRubyFace, rubyFace);
    s.writeFloat(kFieldLeft, left);
    s.writeFloat(kFieldTop, top);
    s.writeFloat(kFieldWidth, width);
    s.writeFloat(kFieldHeight, height);
    s.writeFloat(kFieldEntireAnchorX, entireAnchorX);
    s.writeFloat(kFieldEntireAnchorY, entireAnchorY);
    s.writeBool(kFieldAnchorCenter, anchorCenter);
    s.writeFloat(kFieldEntireAlpha, entireAlpha);
    s.writeFloat(kFieldEntireXScale, entireXScale);
    s.writeFloat(kFieldEntireYScale, entireYScale);
    s.writeFloat(kFieldEntireRotation, entireRotate);
    s.writeInt(kFieldLayerMode, layerMode);
    s.writeBool(kFieldVisible, visible);
    s.writeFloat(kFieldAlpha, alpha);
    s.writeFloat(kFieldXScale, xScale);
    s.writeFloat(kFieldYScale, yScale);
    s.writeFloat(kFieldRotation, rotate);
    s.writeInt(kFieldSize, size);
    s.writeInt(kFieldRubySize, rubySize);
    s.writeFloat(kFieldSpaceTop, spaceTop);
    s.writeFloat(kFieldSpaceMiddle, spaceMiddle);
    s.writeFloat(kFieldSpaceBottom, spaceBottom);
    s.writeUInt(kFieldColour, color);
    s.writeUInt(kFieldShadowColour, shadowColor);
    s.writeUInt(kFieldOutlineColour, outlineColor);
    s.writeInt(kFieldAlign, align);
    s.writeInt(kFieldStyle, style);
    s.writeBool(kFieldVertical, vertical);
    s.writeBool(kFieldHung, hung);
    s.writeFloat(kFieldKerning, kerning);
    s.writeFloat(kFieldRubyKerning, rubyKerning);
    s.writeInt(kFieldOverflow, overflow);
    s.writeInt(kFieldShadow, shadow);
    s.writeInt(kFieldOutline, outline);
    s.writeInt(kFieldRubyShadow, rubyShadow);
    s.writeInt(kFieldRubyOutline, rubyOutline);
}

void CFontProperty::deserialize(CSerializer& s) {
    // Stays 1 when the record has no version field, so unversioned records are converted like
    // version 1.
    std::int32_t version = 1;
    s.readInt(kFieldVersion, version);
    s.readString(kFieldFace, face);
    s.readString(kFieldRubyFace, rubyFace);
    s.readFloat(kFieldLeft, left);
    s.readFloat(kFieldTop, top);
    s.readFloat(kFieldWidth, width);
    s.readFloat(kFieldHeight, height);
    s.readFloat(kFieldEntireAnchorX, entireAnchorX);
    s.readFloat(kFieldEntireAnchorY, entireAnchorY);
    s.readBool(kFieldAnchorCenter, anchorCenter);
    s.readFloat(kFieldEntireAlpha, entireAlpha);
    s.readFloat(kFieldEntireXScale, entireXScale);
    s.readFloat(kFieldEntireYScale, entireYScale);
    s.readFloat(kFieldEntireRotation, entireRotate);
    s.readInt(kFieldLayerMode, layerMode);
    s.readBool(kFieldVisible, visible);
    s.readFloat(kFieldAlpha, alpha);
    s.readFloat(kFieldXScale, xScale);
    s.readFloat(kFieldYScale, yScale);
    s.readFloat(kFieldRotation, rotate);
    s.readInt(kFieldSize, size);
    s.readInt(kFieldRubySize, rubySize);
    s.readFloat(kFieldSpaceTop, spaceTop);
    s.readFloat(kFieldSpaceMiddle, spaceMiddle);
    s.readFloat(kFieldSpaceBottom, spaceBottom);
    s.readUInt(kFieldColour, color);
    s.readUInt(kFieldShadowColour, shadowColor);
    s.readUInt(kFieldOutlineColour, outlineColor);
    s.readInt(kFieldAlign, align);
    s.readInt(kFieldStyle, style);
    s.readBool(kFieldVertical, vertical);
    s.readBool(kFieldHung, hung);
    s.readFloat(kFieldKerning, kerning);
    s.readFloat(kFieldRubyKerning, rubyKerning);
    s.readInt(kFieldOverflow, overflow);
    // These are read before the conversion below, which overrides them for old records.
    s.readInt(kFieldShadow, shadow);
    s.readInt(kFieldOutline, outline);
    s.readInt(kFieldRubyShadow, rubyShadow);
    s.readInt(kFieldRubyOutline, rubyOutline);
    // Example: an old style of 6 turns on shadow and outline for text and ruby. Clearing the low
    // three bits then leaves only the higher style bits.
    if (version < kVersion) {
        // Version 1 kept shadow and outline in the low style bits.
        if (style & 2) shadow = rubyShadow = 1;
        if (style & 4) outline = rubyOutline = 1;
        style &= ~7;
    }
}

}  // namespace velmira
