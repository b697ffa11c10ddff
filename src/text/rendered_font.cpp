/*
 * A font that draws glyphs from pre-rendered images stored in files named face_size.rft. open()
 * picks the file by face and size, where the size is cut to 8 bits, and reads metrics from glyph
 * 0's metadata text, or only the colour flag from glyph 'A'. getGlyph opens each code's image,
 * decodes it through the image loaders into the shared surface_, and points the CGlyphBitmap at
 * that surface, so a glyph stays valid only until the next decode. Both methods return true on
 * failure.
 */
#include "text/rendered_font.h"

#include "text/character_code.h"

namespace velmira {

namespace {

// Without a factory, files come from a default pack file factory.
std::shared_ptr<CFile> newFile(const std::shared_ptr<CFileFactory>& files) {
    return files ? files->create() : CVelmiraPackFileFactory().create();
}

}  // namespace

CRenderedFont::CRenderedFont(std::shared_ptr<CImageLoaders> loaders,
                             std::shared_ptr<CFileFactory> files, int encoding)
    : CFont(encoding), loaders_(std::move(loaders)), file_(newFile(files)) {}

CRenderedFont::~CRenderedFont() = default;

bool CRenderedFont::open(const std::string& face, int, int size, bool, bool, bool) {
    // The size wraps to 8 bits, so 300 names the file with 44.
    const auto size8 = static_cast<std::uint8_t>(size);
    const std::string name = face + "_" + std::to_string(size8) + ".rft";
    // The same file already open counts as success, with nothing reopened.
    if (name == fileName_) return false;
    CRenderedFontMetadata metadata;
    // Glyph 0 holds the metadata as text and is read whole.
    if (!file_.openGlyph(name, 0)) {
        std::string text(static_cast<std::size_t>(file_.size()), '\0');
        text.resize(file_.read(text.data(), static_cast<std::uint32_t>(text.size())));
        metadata = parseRenderedFontMetadata(text);
    } else if (!file_.openGlyph(name, 'A')) {
        metadata.colour = file_.isColor();
    } else {
        return true;
    }
    file_.close();
    fileName_ = name;
    size_ = size8;
    colour_ = metadata.colour;
    strikeoutThickness_ = metadata.strikeoutThickness;
    strikeoutPosition_ = metadata.strikeoutPosition;
    underlineThickness_ = metadata.underlineThickness;
    underlinePosition_ = metadata.underlinePosition;
    return false;
}

bool CRenderedFont::getGlyph(std::uint16_t code, CGlyphBitmap& glyph) {
    if (fileName_.empty()) return true;
    glyph = CGlyphBitmap{};
    const bool found = !file_.openGlyph(fileName_, code);
    // Taken when the code has no image, when there are no loaders, or when decoding fails.
    if (!found || !loaders_ || loaders_->load(surface_, file_)) {
        file_.close();
        // A glyph that exists but cannot be decoded fails.
        if (found) return true;
        // A missing space is synthesised: a normal space advances half the size rounded up (size
        // 15 gives 8), a full-width space the full size; any other missing code fails.
        if (code == 0x20)
            glyph.advance = (size_ + 1) / 2;
        else if (code == fullWidthSpace(encoding_))
            glyph.advance = size_;
        else
            return true;
        glyph.lineHeight = size_;
        // finish()'s result is inverted into this method's true-on-failure convention.
        return !glyph.finish();
    }
    file_.close();
    // The decoded image decides the pixel layout, so a file whose flag and images disagree
    // is never read past an image's end.
    glyph.bitmap = surface_.row(0);
    // The advance equals the image width, so each glyph is spaced by its own image's width.
    glyph.width = glyph.advance = surface_.width();
    glyph.rows = glyph.lineHeight = surface_.height();
    glyph.bytesPerPixel = surface_.bytesPerPixel();
    glyph.pitch = surface_.pitch();
    return !glyph.finish();
}

}  // namespace velmira
