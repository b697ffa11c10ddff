#include "text/freetype_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "script/scenario_log.h"

namespace velmira {

namespace {

// The faces of font files, by file name, shared by every source for the life of the process.
std::unordered_map<std::string, std::shared_ptr<CFreeTypeFace>>& faces() {
    static std::unordered_map<std::string, std::shared_ptr<CFreeTypeFace>> map;
    return map;
}

// Files that opened but are no font FreeType reads: not read again.
std::unordered_set<std::string>& notFonts() {
    static std::unordered_set<std::string> set;
    return set;
}

}  // namespace

CFreeTypeFont::CFreeTypeFont(std::shared_ptr<CFileFactory> files, int encoding)
    : CFont(encoding), file_(files ? files->create() : CVelmiraPackFileFactory().create()) {}

CFreeTypeFont::~CFreeTypeFont() = default;

void CFreeTypeFont::forgetFaces() {
    faces().clear();
    notFonts().clear();
}

bool CFreeTypeFont::open(const std::string& face, int, int size, bool bold, bool italic, bool) {
    const auto size8 = static_cast<std::uint8_t>(size);
    if (face_ && face == name_ && size8 == size_ && bold == bold_ && italic == italic_)
        return false;
    if (size8 == 0 || notFonts().count(face)) return true;

    std::shared_ptr<CFreeTypeFace> shared;
    if (const auto it = faces().find(face); it != faces().end()) {
        shared = it->second;
    } else {
        if (file_->open(face)) return true;
        // The face reads the file as glyphs need it (a Japanese font is megabytes, of which a
        // game uses a little): it takes the open file over, and this source's file object is
        // left closed for the next face.
        shared = CFreeTypeFace::fromStream(file_->clone(true));
        file_->close();
        if (!shared) {
            notFonts().insert(face);
            logName(IScenarioLog::kError, "フォントファイル「", face,
                    "」はフォントとして読めません。次のフォントを探します。");
            return true;
        }
        faces().emplace(face, shared);
    }
    if (shared->ensureSize(size8)) return true;

    FT_Face ft = shared->face();
    const std::int64_t yPpem = ft->size->metrics.y_ppem;
    const std::int64_t upem = ft->units_per_EM;
    int ascent = 0, underlineThickness = 1, underlinePosition = 0;
    if (upem > 0) {
        ascent = static_cast<int>(ft->ascender * yPpem / upem);
        underlineThickness = std::max(1, static_cast<int>(ft->underline_thickness * yPpem / upem));
        underlinePosition = static_cast<int>(
            yPpem * (ft->ascender - ft->underline_thickness / 2 - ft->underline_position) / upem);
    } else {
        // A face of bitmaps only has no design units: its strike gives the ascent, and the
        // line goes just under the baseline.
        ascent = static_cast<int>(ft->size->metrics.ascender / 64);
        underlinePosition = ascent + 1;
    }
    if (underlinePosition >= size8) underlinePosition = size8 - underlineThickness;

    face_ = std::move(shared);
    name_ = face;
    size_ = size8;
    bold_ = bold;
    italic_ = italic;
    ascent_ = ascent;
    underlineThickness_ = underlineThickness;
    underlinePosition_ = underlinePosition;
    strikeoutThickness_ = underlineThickness;
    strikeoutPosition_ = ascent * 7 / 10;
    return false;
}

bool CFreeTypeFont::getGlyph(std::uint16_t code, CGlyphBitmap& glyph) {
    if (!face_) return true;
    const std::optional<std::uint32_t> character = CFreeTypeFace::unicodeOf(code, encoding_);
    if (!character) return true;
    // Another source may have asked the shared face for another size since.
    if (face_->ensureSize(size_)) return true;
    const FT_UInt index = FT_Get_Char_Index(face_->face(), *character);
    if (index == 0) return true;
    int baselineTop = 0;
    if (face_->renderGlyph(index, bold_, italic_, false, glyph, baselineTop)) return true;
    glyph.lineHeight = size_;
    glyph.top = ascent_ - baselineTop;
    return !glyph.finish();
}

}  // namespace velmira
