#include "text/freetype_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <climits>
#include <cstdlib>
#include <cstring>

#include "fs/file.h"
#include "platform/text_codec.h"

namespace velmira {

namespace {

// The slant of italic glyphs: x += 0.375 y, in 16.16 fixed point.
constexpr FT_Fixed kItalicShear = 0x6000;

// FreeType's read of a streamed face: `count` bytes at `offset` of the file into `buffer`,
// giving the number read (a short count is FreeType's error), or with a count of 0 a seek,
// giving 0 on success.
unsigned long readFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                           unsigned long count) {
    auto* file = static_cast<CFile*>(stream->descriptor.pointer);
    const bool seekOnly = count == 0;
    if (offset > static_cast<unsigned long>(INT32_MAX) ||
        file->seek(static_cast<std::int32_t>(offset), 0) != 0)
        return seekOnly ? 1 : 0;
    if (seekOnly) return 0;
    // FreeType never asks for more than the file holds; one read of a 32-bit count suffices.
    if (count > static_cast<unsigned long>(INT32_MAX)) return 0;
    return file->read(buffer, static_cast<std::uint32_t>(count));
}

// The file belongs to the face object, which closes it after FreeType is done.
void closeFontFile(FT_Stream) {}

}  // namespace

CFreeTypeFace::CFreeTypeFace() = default;

CFreeTypeFace::~CFreeTypeFace() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
    if (file_) file_->close();
}

std::shared_ptr<CFreeTypeFace> CFreeTypeFace::make(std::vector<std::uint8_t> bytes,
                                                   const std::string* path, long index,
                                                   std::shared_ptr<CFreeTypeFace> face) {
    if (!face) face.reset(new CFreeTypeFace());
    if (FT_Init_FreeType(&face->library_) != 0) {
        face->library_ = nullptr;
        return nullptr;
    }
    face->bytes_ = std::move(bytes);
    FT_Error error = 0;
    if (face->stream_) {
        FT_Open_Args args{};
        args.flags = FT_OPEN_STREAM;
        args.stream = face->stream_.get();
        error = FT_Open_Face(face->library_, &args, index, &face->face_);
    } else if (path) {
        error = FT_New_Face(face->library_, path->c_str(), index, &face->face_);
    } else {
        if (face->bytes_.empty() || face->bytes_.size() > static_cast<std::size_t>(LONG_MAX))
            return nullptr;
        error = FT_New_Memory_Face(face->library_, face->bytes_.data(),
                                   static_cast<FT_Long>(face->bytes_.size()), index, &face->face_);
    }
    if (error != 0) {
        face->face_ = nullptr;
        return nullptr;
    }
    // A face must be scalable or have a strike to choose.
    if (!FT_IS_SCALABLE(face->face_) && face->face_->num_fixed_sizes <= 0) return nullptr;
    return face;
}

std::shared_ptr<CFreeTypeFace> CFreeTypeFace::fromBytes(std::vector<std::uint8_t> bytes,
                                                        long index) {
    return make(std::move(bytes), nullptr, index);
}

std::shared_ptr<CFreeTypeFace> CFreeTypeFace::fromFile(const std::string& systemPath, long index) {
    return make({}, &systemPath, index);
}

std::shared_ptr<CFreeTypeFace> CFreeTypeFace::fromStream(std::shared_ptr<CFile> file, long index) {
    if (!file || !file->isOpen()) return nullptr;
    const std::int32_t size = file->size();
    if (size <= 0) return nullptr;
    std::shared_ptr<CFreeTypeFace> face(new CFreeTypeFace());
    face->file_ = std::move(file);
    face->stream_ = std::make_unique<FT_StreamRec>();
    FT_StreamRec& stream = *face->stream_;
    stream = FT_StreamRec{};
    stream.size = static_cast<unsigned long>(size);
    stream.descriptor.pointer = face->file_.get();
    stream.read = readFontFile;
    stream.close = closeFontFile;
    return make({}, nullptr, index, std::move(face));
}

bool CFreeTypeFace::scalable() const {
    return FT_IS_SCALABLE(face_);
}

bool CFreeTypeFace::ensureSize(int size) {
    if (size <= 0 || size > 255) return true;
    if (size == requestedSize_) return false;
    FT_Error error = 0;
    if (scalable()) {
        FT_Size_RequestRec request{};
        request.type = FT_SIZE_REQUEST_TYPE_CELL;
        request.width = 0;
        request.height = static_cast<FT_Long>(size) * 64;
        error = FT_Request_Size(face_, &request);
    } else {
        // Strikes cannot be scaled to a cell: take the one whose height is nearest.
        int best = 0;
        for (int i = 1; i < face_->num_fixed_sizes; ++i) {
            if (std::abs(face_->available_sizes[i].height - size) <
                std::abs(face_->available_sizes[best].height - size))
                best = i;
        }
        error = FT_Select_Size(face_, best);
    }
    if (error != 0) {
        requestedSize_ = 0;
        return true;
    }
    requestedSize_ = size;
    return false;
}

bool CFreeTypeFace::renderGlyph(unsigned index, bool bold, bool italic, bool monochrome,
                                CGlyphBitmap& glyph, int& baselineTop) {
    if (FT_Load_Glyph(face_, index, FT_LOAD_NO_HINTING | FT_LOAD_TARGET_NORMAL) != 0) return true;
    FT_GlyphSlot slot = face_->glyph;
    if (bold) FT_GlyphSlot_Embolden(slot);
    if (italic && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Matrix shear{0x10000, kItalicShear, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, monochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
        return true;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph = CGlyphBitmap{};
    glyph.advance = static_cast<int>(slot->advance.x / 64);
    glyph.left = slot->bitmap_left;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    baselineTop = slot->bitmap_top;
    if (glyph.width == 0 || glyph.rows == 0) return false;
    // A damaged bitmap font can describe a glyph box without giving its rows (a character
    // with no BITMAP section): there is nothing to draw, so the glyph fails.
    if (!bitmap.buffer) return true;
    glyph.bytesPerPixel = 1;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays == 256 && bitmap.pitch > 0) {
        glyph.bitmap = bitmap.buffer;
        glyph.pitch = bitmap.pitch;
        return false;
    }
    // Other pixel modes (1-bit strikes and monochrome rendering, 2- and 4-bit grey, rows
    // stored bottom up) become 8-bit coverage.
    FT_Bitmap target;
    FT_Bitmap_Init(&target);
    if (FT_Bitmap_Convert(library_, &bitmap, &target, 1) != 0 || target.num_grays < 2) {
        FT_Bitmap_Done(library_, &target);
        return true;
    }
    const int levels = target.num_grays - 1;
    converted_.resize(static_cast<std::size_t>(glyph.width) * glyph.rows);
    for (int y = 0; y < glyph.rows; ++y) {
        const std::uint8_t* in = target.buffer + static_cast<std::ptrdiff_t>(y) * target.pitch;
        std::uint8_t* out = converted_.data() + static_cast<std::size_t>(y) * glyph.width;
        for (int x = 0; x < glyph.width; ++x)
            out[x] = static_cast<std::uint8_t>(std::min(in[x], static_cast<std::uint8_t>(levels)) *
                                               255 / levels);
    }
    FT_Bitmap_Done(library_, &target);
    glyph.bitmap = converted_.data();
    glyph.pitch = glyph.width;
    return false;
}

std::optional<std::uint32_t> CFreeTypeFace::unicodeOf(std::uint16_t code, int encoding) {
    if (encoding == kCharsetUtf8 || code < 0x80) return code;
    char bytes[2];
    std::size_t length = 0;
    if (code > 0xFF) bytes[length++] = static_cast<char>(code >> 8);
    bytes[length++] = static_cast<char>(code & 0xFF);
    const Encoding from = encoding == kCharsetEucJp ? Encoding::EucJpMs : Encoding::Cp932;
    const std::optional<std::string> utf16 =
        textCodec().convert(std::string_view(bytes, length), from, Encoding::Utf16Le);
    if (!utf16 || utf16->size() != 2) return std::nullopt;
    return static_cast<std::uint32_t>(static_cast<unsigned char>((*utf16)[0]) |
                                      static_cast<unsigned char>((*utf16)[1]) << 8);
}

}  // namespace velmira
