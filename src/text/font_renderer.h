#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fs/file_factory.h"
#include "render/graphics_renderer.h"
#include "render/image_loaders.h"
#include "text/font.h"
#include "text/glyph_atlas.h"
#include "text/glyph_source.h"
#include "text/system_font_finder.h"

namespace velmira {

class IScenarioLog;

// The engine's glyph source. Each message layer has a renderer of its own with its own three
// font sources, tried in order: a font file of the game (FreeType), a pre-rendered `.rft`
// font, an installed face. Glyphs are composed with outline, shadow, underline and
// strike-out into 32-bit tiles of a process-wide atlas, each glyph in each style once per
// process.
class CFontRenderer : public IGlyphSource {
public:
    using CClippedSurface = CGlyphTile;
    using CAtlas = CGlyphAtlas;

    // Style flags.
    enum Style : int {
        kBold = 0x01,
        kItalic = 0x02,
        kUnderline = 0x08,
        kStrikeout = 0x10,
    };

    // The engine's three sources: font files and `.rft` files come through `files` (the
    // engine's own when empty), `.rft` glyph images through `loaders`, installed faces
    // through `finder`. Atlas pages are made by `renderer`. Texts are in `encoding`.
    // The renderer and its sources report to `log` (the engine's; may be null): damaged
    // font files, stand-in faces, glyphs too large for a page.
    CFontRenderer(std::shared_ptr<IGraphicsRenderer> renderer,
                  std::shared_ptr<CImageLoaders> loaders, IScenarioLog* log,
                  std::shared_ptr<CFileFactory> files = {},
                  std::shared_ptr<ISystemFontFinder> finder = systemFontFinder(),
                  int encoding = processCharset());
    // Sources of the caller's choice, tried in the order given.
    CFontRenderer(std::shared_ptr<IGraphicsRenderer> renderer,
                  std::vector<std::shared_ptr<CFont>> sources, IScenarioLog* log,
                  int encoding = processCharset());
    ~CFontRenderer() override;
    CFontRenderer(const CFontRenderer&) = delete;
    CFontRenderer& operator=(const CFontRenderer&) = delete;

    // Opens `face` in the first source that can; true when none can. Then nothing changes:
    // the previous font, face name, size and style stay (so tiles of the previous font are
    // never filed under the new name). The same arguments again reload nothing.
    bool setFont(const std::string& face, int size, bool bold, bool italic) override;
    // Negative widths are 0.
    void setShadow(int width) override;
    void setOutline(int width) override;
    void setUnderline(bool on) override;
    void setStrikeout(bool on) override;
    // The tile of `code` in the current font and style. Empty for code 0, without a font,
    // when the source has no such glyph, or when the tile would not fit an atlas page (logged
    // once per face, size, shadow and outline).
    CGlyphTile renderGlyph(std::uint16_t code, std::uint32_t colour, std::uint32_t shadowColour,
                           std::uint32_t outlineColour) override;

    // The source serving the current font (its metrics: size, underline and strike-out
    // thickness and position), or nullptr.
    CFont* currentFont() const { return current_; }
    const std::vector<std::shared_ptr<CFont>>& sources() const { return sources_; }
    const std::string& face() const { return face_; }
    int size() const { return size_; }
    int shadow() const { return shadow_; }
    int outline() const { return outline_; }
    int style() const { return style_; }
    int encoding() const { return encoding_; }

    // Bytes of the atlas pages made so far in the process.
    static std::size_t atlasPageBytes();
    // Forgets every process-wide font state: tiles, atlases, shared faces, installed faces,
    // `.rft` metadata and what was logged once. For tests.
    static void resetCaches();

private:
    std::shared_ptr<IGraphicsRenderer> renderer_;
    std::vector<std::shared_ptr<CFont>> sources_;
    CFont* current_ = nullptr;
    int encoding_;
    std::string face_;
    int size_ = 0;
    int shadow_ = 0;
    int outline_ = 0;
    int style_ = 0;
    IScenarioLog* log_ = nullptr;
};

}  // namespace velmira
