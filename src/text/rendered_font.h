#pragma once

#include <memory>
#include <string>

#include "fs/file_factory.h"
#include "render/image_loaders.h"
#include "render/surface.h"
#include "text/font.h"
#include "text/rendered_font_file.h"

namespace velmira {

// Pre-rendered fonts: the face "maru" at size 24 is the file "maru_24.rft" (or
// "maru_24.rft.rft"), read through the file layer, one small image per character.
class CRenderedFont : public CFont {
public:
    // Files come from `files` (the engine's own when empty), images are decoded by `loaders`.
    CRenderedFont(std::shared_ptr<CImageLoaders> loaders, std::shared_ptr<CFileFactory> files,
                  int encoding = processCharset());
    ~CRenderedFont() override;

    // Opens the file of `face` at `size`: an "rft3" file gives its metadata, any other kind
    // must hold the glyph "A". Bold, italic and monochrome do not apply.
    bool open(const std::string& face, int charset, int size, bool bold, bool italic,
              bool monochrome) override;
    // The decoded image of `code`: an 8-bit image is coverage, a 32-bit one colour. Without an
    // image, a space is blank and half the size wide, a full-width space blank and the size
    // wide; any other code fails.
    bool getGlyph(std::uint16_t code, CGlyphBitmap& glyph) override;

    const std::string& fileName() const { return fileName_; }
    bool isColor() const { return colour_; }

private:
    std::shared_ptr<CImageLoaders> loaders_;
    CRenderedFontFile file_;
    std::string fileName_;
    bool colour_ = false;
    CSurface surface_;
};

}  // namespace velmira
