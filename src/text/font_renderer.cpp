/*
 * Turns characters into glyph tiles. setFont picks the first font source that opens a face.
 * renderGlyph looks the glyph up in the process-wide glyph cache; on a miss it rasterises the
 * glyph, allocates a tile in the atlas for the font's size, composes colours, shadow, outline and
 * lines into it, and caches it. The cache key holds face, size, widths, colours and style, so
 * changing any of these renders anew. renderGlyph returns empty tiles until a setFont call has
 * succeeded.
 */
#include "text/font_renderer.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "platform/text_codec.h"
#include "script/scenario_log.h"
#include "text/character_code.h"
#include "text/freetype_font.h"
#include "text/glyph_cache.h"
#include "text/glyph_composer.h"
#include "text/rendered_font.h"
#include "text/rendered_font_file.h"
#include "text/system_font.h"

namespace velmira {

namespace {

// The character set number the sources are asked with.
constexpr int kCharset = 128;

// Face, size, shadow and outline whose glyphs were too large for a page, already logged.
std::set<std::tuple<std::string, int, int, int>>& oversizeLogged() {
    // Process-wide, so each oversized combination is logged once until resetCaches clears the set.
    static std::set<std::tuple<std::string, int, int, int>> logged;
    return logged;
}

bool isSpace(std::uint16_t code, int encoding) {
    // 0x8140 counts as a space only under Shift JIS.
    return code == 0x20 || code == 0x3000 || (encoding == kCharsetShiftJis && code == 0x8140);
}

}  // namespace

CFontRenderer::CFontRenderer(std::shared_ptr<IGraphicsRenderer> renderer,
                             std::shared_ptr<CImageLoaders> loaders, IScenarioLog* log,
                             std::shared_ptr<CFileFactory> files,
                             std::shared_ptr<ISystemFontFinder> finder, int encoding)
    : CFontRenderer(std::move(renderer),
                    {std::make_shared<CFreeTypeFont>(files, encoding),
                     std::make_shared<CRenderedFont>(std::move(loaders), files, encoding),
                     std::make_shared<CSystemFont>(std::move(finder), encoding)},
                    log, encoding) {}

CFontRenderer::CFontRenderer(std::shared_ptr<IGraphicsRenderer> renderer,
                             std::vector<std::shared_ptr<CFont>> sources, IScenarioLog* log,
                             int encoding)
    : renderer_(std::move(renderer)), sources_(std::move(sources)), encoding_(encoding), log_(log) {
    for (const auto& source : sources_)
        source->setLog(log);
}

CFontRenderer::~CFontRenderer() = default;

bool CFontRenderer::setFont(const std::string& face, int size, bool bold, bool italic) {
    // Keeps the underline and strikeout bits and replaces bold and italic.
    const int style = (style_ & ~(kBold | kItalic)) | (bold ? kBold : 0) | (italic ? kItalic : 0);
    if (current_ && face == face_ && size == size_ && style == style_) return false;
    for (const auto& source : sources_) {
        // open returns true on failure, and the next source is tried.
        if (source->open(face, kCharset, size, bold, italic, false)) continue;
        current_ = source.get();
        face_ = face;
        size_ = size;
        style_ = style;
        return false;
    }
    // No source opened the face; the previous font, face, size and style stay in effect.
    return true;
}

void CFontRenderer::setShadow(int width) {
    // A negative width is treated as 0.
    shadow_ = std::max(0, width);
}

void CFontRenderer::setOutline(int width) {
    outline_ = std::max(0, width);
}

void CFontRenderer::setUnderline(bool on) {
    style_ = on ? style_ | kUnderline : style_ & ~kUnderline;
}

void CFontRenderer::setStrikeout(bool on) {
    style_ = on ? style_ | kStrikeout : style_ & ~kStrikeout;
}

CGlyphTile CFontRenderer::renderGlyph(std::uint16_t code, std::uint32_t colour,
                                      std::uint32_t shadowColour, std::uint32_t outlineColour) {
    if (code == 0 || !current_) return {};
    CGlyphCache& cache = CGlyphCache::instance();
    const CGlyphKey key{
        face_,  size_,        shadow_,       outline_,
        colour, shadowColour, outlineColour, code + static_cast<std::uint32_t>(style_) * 65536u};
    if (const CGlyphTile* tile = cache.find(key)) return *tile;

    CGlyphBitmap glyph;
    if (current_->getGlyph(code, glyph)) return {};
    // Shadow and outline widths come from tags: wide enough ones would overflow an int.
    const std::int64_t wide = std::int64_t{glyph.advance} + shadow_ + 2 * std::int64_t{outline_};
    const std::int64_t tall = std::int64_t{glyph.lineHeight} + shadow_ + 2 * std::int64_t{outline_};
    // The atlas is chosen by the source's size.
    CGlyphAtlas& atlas = cache.atlas(current_->size(), renderer_);
    if (wide > atlas.pageWidth() || tall > atlas.pageHeight()) {
        if (log_ && oversizeLogged().emplace(face_, size_, shadow_, outline_).second) {
            std::string line = fixedTextInProcessCharset("フォント「");
            line += face_;
            line += fixedTextInProcessCharset(
                "」のグリフ（サイズ " + std::to_string(size_) + "、影 " + std::to_string(shadow_) +
                "、縁取り " + std::to_string(outline_) + "）は大きすぎて描けません。");
            log_->log(IScenarioLog::kError, line);
        }
        return {};
    }
    const int width = static_cast<int>(wide), height = static_cast<int>(tall);
    CGlyphTile tile = atlas.allocate(width, height);
    // A failed allocation is not cached, so the next call tries again.
    if (tile.empty()) return {};

    const bool underline = style_ & kUnderline, strikeout = style_ & kStrikeout;
    // A space still gets a cached tile, but nothing is drawn on it unless underline or strikeout
    // crosses it.
    if (!isSpace(code, encoding_) || underline || strikeout) {
        CGlyphStyle style;
        style.colour = colour;
        style.shadowColour = shadowColour;
        style.outlineColour = outlineColour;
        style.outline = outline_;
        style.shadow = shadow_;
        if (underline) {
            style.underlineTop = current_->underlinePosition();
            style.underlineRows = current_->underlineThickness();
        }
        if (strikeout) {
            style.strikeoutTop = current_->strikeoutPosition();
            style.strikeoutRows = current_->strikeoutThickness();
        }
        ISurface& page = *tile.surface;
        page.lock();
        const int x = static_cast<int>(tile.rect.left()), y = static_cast<int>(tile.rect.top());
        // Starts at the tile's top-left byte in the page, at 4 bytes per pixel.
        composeGlyph(glyph, style, page.row(y) + x * 4, page.pitch(), width, height);
    }
    cache.insert(key, tile);
    return tile;
}

std::size_t CFontRenderer::atlasPageBytes() {
    return CGlyphCache::instance().pageBytes();
}

void CFontRenderer::resetCaches() {
    CGlyphCache::instance().reset();
    oversizeLogged().clear();
    CFreeTypeFont::forgetFaces();
    CSystemFont::forgetFaces();
    CRenderedFontFile::forgetMetadata();
}

}  // namespace velmira
