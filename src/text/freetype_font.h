#pragma once

#include <memory>
#include <string>

#include "fs/file_factory.h"
#include "text/font.h"
#include "text/freetype_face.h"

namespace velmira {

// Fonts in font files of the game, read whole through the file layer (so fonts inside pack
// archives work): the face name is the file name. One face per file name is shared by every
// source in the process.
class CFreeTypeFont : public CFont {
public:
    using COneFont = CFreeTypeFace;

    // Files come from `files` (the engine's own when empty).
    explicit CFreeTypeFont(std::shared_ptr<CFileFactory> files, int encoding = processCharset());
    ~CFreeTypeFont() override;

    // Opens the font file `face` at `size`. A file that does not open, or is no font, fails;
    // the second is logged once per file name and not read again.
    bool open(const std::string& face, int charset, int size, bool bold, bool italic,
              bool monochrome) override;
    // The glyph of `code`; a character the face has no glyph for fails.
    bool getGlyph(std::uint16_t code, CGlyphBitmap& glyph) override;

    const std::string& faceName() const { return name_; }
    int ascent() const { return ascent_; }

    // Forgets every shared face and every file known not to be a font, for tests.
    static void forgetFaces();

private:
    std::shared_ptr<CFile> file_;
    std::string name_;
    bool bold_ = false;
    bool italic_ = false;
    int ascent_ = 0;
    std::shared_ptr<COneFont> face_;
};

}  // namespace velmira
