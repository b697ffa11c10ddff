#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "text/font.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_StreamRec_;

namespace velmira {

class CFile;

// One FreeType face with a library instance of its own, shared by every font source that
// uses the same font. Only one size is requested on a face at a time, so a source asks for
// its size again before each glyph (ensureSize) when another source changed it.
class CFreeTypeFace {
public:
    ~CFreeTypeFace();
    CFreeTypeFace(const CFreeTypeFace&) = delete;
    CFreeTypeFace& operator=(const CFreeTypeFace&) = delete;

    // The face `index` of a font file held in memory (the face keeps the bytes), or of a
    // file of the system; nullptr when FreeType does not read it as a font.
    static std::shared_ptr<CFreeTypeFace> fromBytes(std::vector<std::uint8_t> bytes,
                                                    long index = 0);
    static std::shared_ptr<CFreeTypeFace> fromFile(const std::string& systemPath, long index);
    // The face `index` of the open file `file` of the file layer, which the face keeps open
    // and reads as FreeType asks for its parts: the whole font is never held in memory.
    // nullptr when the file's size is unknown or FreeType does not read it as a font.
    static std::shared_ptr<CFreeTypeFace> fromStream(std::shared_ptr<CFile> file, long index = 0);

    FT_FaceRec_* face() const { return face_; }
    bool scalable() const;

    // Makes `size` (1-255) the face's size: a scalable face gets a cell of `size` pixels
    // (FreeType's cell size request); a face of bitmaps only takes its strike whose height is
    // nearest. false on success; nothing is asked when `size` is already the face's.
    bool ensureSize(int size);
    int requestedSize() const { return requestedSize_; }

    // Loads and renders the glyph `index` as 8-bit coverage into `glyph` (bitmap, its place
    // and size, advance; the caller sets line height and top from its ascent). `top` is the
    // rows from the baseline up to the bitmap's top. Bold widens the outline, italic slants
    // it (x += 0.375 y). The bitmap stays valid until the face renders another glyph. false
    // on success.
    bool renderGlyph(unsigned index, bool bold, bool italic, bool monochrome, CGlyphBitmap& glyph,
                     int& baselineTop);

    // The unicode character of `code` in `encoding`: UTF-8 text gives UTF-16 code units as
    // they are; a Shift_JIS or EUC-JP code above 127 (one byte below 256, two otherwise) is
    // converted. std::nullopt when the code is no character of the encoding.
    static std::optional<std::uint32_t> unicodeOf(std::uint16_t code, int encoding);

private:
    CFreeTypeFace();
    // Either the bytes, a path, or (without either) the stream set up by fromStream.
    static std::shared_ptr<CFreeTypeFace> make(std::vector<std::uint8_t> bytes,
                                               const std::string* path, long index,
                                               std::shared_ptr<CFreeTypeFace> face = nullptr);

    FT_LibraryRec_* library_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
    std::vector<std::uint8_t> bytes_;
    // The file a streamed face reads, and FreeType's stream over it; both outlive face_.
    std::shared_ptr<CFile> file_;
    std::unique_ptr<FT_StreamRec_> stream_;
    int requestedSize_ = 0;
    std::vector<std::uint8_t> converted_;  // bitmaps FreeType gives in other pixel modes
};

}  // namespace velmira
