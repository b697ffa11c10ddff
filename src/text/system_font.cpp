#include "text/system_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

#include "platform/text_codec.h"
#include "script/scenario_log.h"
#include "text/character_code.h"

namespace velmira {

namespace {

struct SystemFontState {
    bool listed = false;
    std::unordered_set<std::string> installed;  // family names in the system encoding
    std::map<std::pair<std::string, int>, std::shared_ptr<CFreeTypeFace>> faces;
    std::set<std::string> unreadable;             // font files FreeType could not read
    std::unordered_set<std::string> substituted;  // face names whose stand-in was logged
};

SystemFontState& state() {
    static SystemFontState s;
    return s;
}

// Converts font units to pixels, truncating toward zero: 50 units at 24 ppem in a 1000-unit em is
// 1200 / 1000 = 1. An em size of zero gives 0.
int scaled(std::int64_t units, std::int64_t ppem, std::int64_t upem) {
    return upem > 0 ? static_cast<int>(units * ppem / upem) : 0;
}

}  // namespace

CSystemFont::CSystemFont(std::shared_ptr<ISystemFontFinder> finder, int encoding)
    : CFont(encoding), finder_(std::move(finder)) {}

// The installed families are listed once per process, when a system face is first opened:
// a game whose faces all come from its own font files never starts the system's font service.
void CSystemFont::listInstalledFaces() {
    SystemFontState& s = state();
    if (s.listed || !finder_) return;
    s.listed = true;
    for (const std::string& family : finder_->installedFamilies()) {
        if (std::optional<std::string> name = utf8ToCharset(family, encoding_))
            s.installed.insert(std::move(*name));
    }
}

CSystemFont::~CSystemFont() = default;

void CSystemFont::forgetFaces() {
    state() = SystemFontState{};
}

bool CSystemFont::open(const std::string& face, int, int size, bool bold, bool italic,
                       bool monochrome) {
    // The size is kept in 8 bits, so only its low byte counts: a size such as 256, whose low byte
    // is 0, fails below.
    const auto size8 = static_cast<std::uint8_t>(size);
    if (face_ && face == name_ && size8 == size_ && bold == bold_ && italic == italic_ &&
        monochrome == monochrome_)
        return false;
    if (size8 == 0 || !finder_) return true;
    listInstalledFaces();
    SystemFontState& s = state();
    const bool installed = s.installed.count(face) != 0;
    const std::string utf8 = charsetToUtf8Lossy(face, encoding_);
    const std::optional<CSystemFontMatch> match = finder_->match(utf8, bold, italic, !installed);
    if (!match) return true;

    const std::pair<std::string, int> key(match->file, match->index);
    std::shared_ptr<CFreeTypeFace> shared;
    if (const auto it = s.faces.find(key); it != s.faces.end()) {
        shared = it->second;
    } else {
        // A file that failed once is not tried again, so its error is logged only once.
        if (s.unreadable.count(match->file)) return true;
        shared = CFreeTypeFace::fromFile(match->file, match->index);
        if (!shared) {
            s.unreadable.insert(match->file);
            logName(IScenarioLog::kError, "システムフォント「", face,
                    "」のフォントファイルが読めません。");
            return true;
        }
        s.faces.emplace(key, shared);
    }
    // The face may be shared with instances opened at other sizes, so this instance's size is set
    // on it before the metrics are read.
    if (shared->ensureSize(size8)) return true;
    if (!installed && s.substituted.insert(face).second) {
        logName(IScenarioLog::kInformation, "フォント「", face,
                "」はインストールされていないため「" + match->family + "」で代用します。");
    }

    FT_Face ft = shared->face();
    const std::int64_t yPpem = ft->size->metrics.y_ppem;
    const std::int64_t xPpem = ft->size->metrics.x_ppem;
    const std::int64_t upem = ft->units_per_EM;
    // The ascender is in 26.6 fixed point, and adding 32 rounds to whole pixels: 1200 becomes 1232
    // / 64 = 19.
    const int ascent = static_cast<int>((ft->size->metrics.ascender + 32) / 64);
    int underlineThickness = std::max(1, scaled(ft->underline_thickness, yPpem, upem));
    // FreeType's underline position counts upward from the baseline and is usually negative, so
    // subtracting it from the ascent gives rows from the cell top: ascent 19 and -2 pixels give
    // row 21.
    int underlinePosition = ascent - scaled(ft->underline_position, yPpem, upem);
    int strikeoutThickness = underlineThickness;
    // Without an OS/2 table the strike-out sits at 70% of the ascent: 19 * 7 / 10 = 13.
    int strikeoutPosition = ascent * 7 / 10;
    int averageWidth = size8 / 2;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        os2 && upem > 0) {
        strikeoutThickness = std::max(1, scaled(os2->yStrikeoutSize, yPpem, upem));
        strikeoutPosition = ascent - scaled(os2->yStrikeoutPosition, yPpem, upem);
        if (os2->xAvgCharWidth > 0) averageWidth = scaled(os2->xAvgCharWidth, xPpem, upem);
    }
    if (upem == 0) underlinePosition = ascent + 1;
    // The lines stay inside the cell.
    if (underlinePosition + underlineThickness > size8)
        underlinePosition = std::max(0, size8 - underlineThickness);
    // Clamped to 0 through size minus thickness: at size 24 with thickness 2, a position of 23
    // becomes 22.
    strikeoutPosition = std::clamp(strikeoutPosition, 0, std::max(0, size8 - strikeoutThickness));

    // Members change only here, after every failure point, so a failed open keeps the face opened
    // before it.
    face_ = std::move(shared);
    name_ = face;
    family_ = match->family;
    size_ = size8;
    bold_ = bold;
    italic_ = italic;
    monochrome_ = monochrome;
    // A face that is not bold or italic itself is widened or slanted.
    embolden_ = bold && !(ft->style_flags & FT_STYLE_FLAG_BOLD);
    slant_ = italic && !(ft->style_flags & FT_STYLE_FLAG_ITALIC);
    ascent_ = ascent;
    averageWidth_ = std::max(1, averageWidth);
    underlineThickness_ = underlineThickness;
    underlinePosition_ = underlinePosition;
    strikeoutThickness_ = strikeoutThickness;
    strikeoutPosition_ = strikeoutPosition;
    return false;
}

bool CSystemFont::getGlyph(std::uint16_t code, CGlyphBitmap& glyph) {
    if (!face_) return true;
    const std::optional<std::uint32_t> character = CFreeTypeFace::unicodeOf(code, encoding_);
    if (!character || face_->ensureSize(size_)) return true;
    const FT_UInt index = FT_Get_Char_Index(face_->face(), *character);
    int baselineTop = 0;
    // Glyph index 0 means the face lacks the character. That case and a failed render both become
    // an empty bitmap, which is handled as blank below.
    if (index == 0 || face_->renderGlyph(index, embolden_, slant_, monochrome_, glyph, baselineTop))
        glyph = CGlyphBitmap{};
    glyph.lineHeight = size_;
    if (glyph.width == 0 || glyph.rows == 0) {
        // A blank glyph: only spaces have one.
        glyph = CGlyphBitmap{};
        glyph.lineHeight = size_;
        if (code == 0x20)
            glyph.advance = averageWidth_;
        else if (code == fullWidthSpace(encoding_))
            glyph.advance = 2 * averageWidth_;
        else
            return true;
        return !glyph.finish();
    }
    glyph.top = ascent_ - baselineTop;
    return !glyph.finish();
}

}  // namespace velmira
