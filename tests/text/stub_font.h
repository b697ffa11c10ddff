#pragma once

// A font source for renderer tests: it opens the faces it is told to, and draws every
// character as a full box whose coverage tells the face apart.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "text/font.h"

namespace velmira::test {

class CStubFont : public CFont {
public:
    // Opens faces named in `faces`, each drawn with its coverage value.
    explicit CStubFont(std::map<std::string, std::uint8_t> faces, int encoding = kCharsetShiftJis)
        : CFont(encoding), faces_(std::move(faces)) {}

    bool open(const std::string& face, int, int size, bool, bool, bool) override {
        ++opens;
        const auto it = faces_.find(face);
        if (it == faces_.end()) return true;
        face_ = face;
        value_ = it->second;
        size_ = static_cast<std::uint8_t>(size);
        underlinePosition_ = underlinePosition;
        underlineThickness_ = underlineThickness;
        strikeoutPosition_ = strikeoutPosition;
        strikeoutThickness_ = strikeoutThickness;
        return false;
    }
    // Every code but `missing` is a box of `width` x `rows` at (left, top) in a cell of
    // `advance` x the size.
    bool getGlyph(std::uint16_t code, CGlyphBitmap& glyph) override {
        ++glyphs;
        if (code == missing) return true;
        pixels_.assign(static_cast<std::size_t>(width * rows), value_);
        glyph = CGlyphBitmap{};
        glyph.bitmap = pixels_.data();
        glyph.width = width;
        glyph.rows = rows;
        glyph.left = left;
        glyph.top = top;
        glyph.pitch = width;
        glyph.bytesPerPixel = 1;
        glyph.advance = advance;
        glyph.lineHeight = size_;
        return !glyph.finish();
    }
    void addFace(const std::string& face, std::uint8_t value) { faces_[face] = value; }
    const std::string& openFace() const { return face_; }

    int advance = 24, width = 20, rows = 20, left = 2, top = 2;
    int underlinePosition = 22, underlineThickness = 1, strikeoutPosition = 12,
        strikeoutThickness = 2;
    std::uint16_t missing = 0xFFFF;
    int opens = 0;
    int glyphs = 0;

private:
    std::map<std::string, std::uint8_t> faces_;
    std::string face_;
    std::uint8_t value_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace velmira::test
