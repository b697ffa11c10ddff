/*
 * Decodes PNG images through libpng, from bytes in memory or streamed from a CFile, and encodes
 * surfaces into a growable COutputBuffer. A separate hand-written chunk walk reads tEXt comments.
 * For both decode and encode, the public entry point creates the libpng structs inside a job
 * struct that lives in its own frame. A run function then calls setjmp, so the longjmp from
 * onPngError lands there and returns true, and the job's destructor frees everything. Throughout,
 * true means failure.
 */
#include "render/png_image.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace velmira {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kHeaderCheckSize = 16;  // signature, IHDR length, "IHDR"

// The known ancillary chunks other than tRNS, as a list of 4-letter names each followed by
// a zero byte.
constexpr png_byte kIgnoredChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0"
    "sTER\0tEXt\0tIME\0zTXt";

// Needs 16 readable bytes: the 8-byte signature, then the chunk type at bytes 12 to 15, which must
// be IHDR; the IHDR length at bytes 8 to 11 is not checked.
bool isPngHeader(const std::uint8_t* p) {
    return std::memcmp(p, kSignature, 8) == 0 && std::memcmp(p + 12, "IHDR", 4) == 0;
}

// Chunk lengths are big-endian: bytes 00 00 01 0A give 266.
std::uint32_t readBigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// libpng reports errors here; the decode or encode then ends at its setjmp point. Nothing
// is printed: a damaged image is an ordinary failed load.
[[noreturn]] void onPngError(png_structp png, png_const_charp) {
    // Lands at the setjmp in runRead or runWrite, which then returns true.
    png_longjmp(png, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

struct MemorySource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    // position never exceeds size, so the subtraction cannot wrap; a short source raises a libpng
    // error instead of handing back partial data.
    if (source->size - source->position < count) png_error(png, "truncated");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

void readFromFile(png_structp png, png_bytep out, png_size_t count) {
    auto* file = static_cast<CFile*>(png_get_io_ptr(png));
    while (count > 0) {
        // Pieces are capped at 2^30 so each count fits the 32-bit read; a 3 GiB request becomes
        // three reads.
        const auto piece = static_cast<std::uint32_t>(count > 0x40000000 ? 0x40000000 : count);
        if (file->read(out, piece) != piece) png_error(png, "truncated");
        out += piece;
        count -= piece;
    }
}

// Everything that must outlive a longjmp lives here, in the caller's frame; the function
// that calls setjmp holds no object with a destructor.
struct ReadJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
    ISurface* surface = nullptr;

    // info is passed only when it was created; this runs on every exit, including after a longjmp.
    ~ReadJob() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

bool runRead(ReadJob& job, void* io, png_rw_ptr readFn) {
    png_structp png = job.png;
    png_infop info = job.info;
    // Nonzero when onPngError jumped back; everything allocated so far lives in `job`, so
    // returning is enough.
    if (setjmp(png_jmpbuf(png))) return true;
    png_set_read_fn(png, io, readFn);
    // Only the image and its transparency matter here. Every other ancillary chunk is
    // skipped unread: libpng would otherwise allocate a text or profile chunk at its
    // declared length (up to 2 GiB) before finding that the file is much shorter.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    // Each name takes 4 letters and a zero byte, the last zero being the literal's terminator, so
    // 18 names fill 90 bytes and sizeof / 5 gives 18.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks,
                                static_cast<int>(sizeof kIgnoredChunks / 5));
    png_read_info(png, info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    int format;
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
            // Depths below 8 are widened here; 16-bit gray is scaled further down.
            if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
            format = kSurfaceFormatMask;
            break;
        case PNG_COLOR_TYPE_RGB:
            if (bitDepth != 8 && bitDepth != 16) return true;
            // Swaps to blue, green, red order; the filler then pads each pixel to 4 bytes with
            // 255.
            png_set_bgr(png);
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            format = kSurfaceFormatOpaque;
            break;
        case PNG_COLOR_TYPE_PALETTE:
            // Expanding the palette also turns a tRNS chunk into alpha.
            png_set_palette_to_rgb(png);
            png_set_bgr(png);
            // Asked after the expansion has been requested; with tRNS the expanded pixels already
            // carry 4 bytes, so no filler is added.
            if (png_get_valid(png, info, PNG_INFO_tRNS)) {
                format = kSurfaceFormatAlpha;
            } else {
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
                format = kSurfaceFormatOpaque;
            }
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            // No BGR swap is needed: the three copied colour bytes are equal.
            png_set_gray_to_rgb(png);
            format = kSurfaceFormatAlpha;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            if (bitDepth != 8 && bitDepth != 16) return true;
            png_set_bgr(png);
            format = kSurfaceFormatAlpha;
            break;
        default:
            return true;
    }
    // 16-bit samples are rounded, not cut: libpng's scaling gives v / 257 to the nearest
    // integer, which is (v * 255 + 32895) >> 16: 0x00FF becomes 1 and 0x10A0 becomes 0x11,
    // where cutting to v >> 8 would give 0 and 0x10.
    if (bitDepth == 16) png_set_scale_16(png);
    // Lets png_read_image deinterlace Adam7 images into whole rows.
    png_set_interlace_handling(png);
    // Updates the info so png_get_rowbytes reflects the transforms above.
    png_read_update_info(png, info);

    if (width > INT_MAX || height > INT_MAX) return true;
    ISurface& surface = *job.surface;
    if (surface.create(static_cast<int>(width), static_cast<int>(height), format, false))
        return true;
    // libpng writes rowbytes into each row pointer, so this keeps every write inside its row: 100
    // pixels of format 2 give 400 bytes, and the pitch must be 400.
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(surface.pitch())) return true;
    surface.lock();
    // Kept in the job so the vector is freed even if libpng jumps out of png_read_image.
    job.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        job.rows[y] = surface.row(static_cast<int>(y));
        if (!job.rows[y]) return true;
    }
    png_read_image(png, job.rows.data());
    return false;
}

bool readPng(ISurface& surface, void* io, png_rw_ptr readFn) {
    ReadJob job;
    job.surface = &surface;
    // Both structs are freed by ReadJob's destructor on every return below.
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (!job.png) return true;
    job.info = png_create_info_struct(job.png);
    if (!job.info) return true;
    return runRead(job, io, readFn);
}

void writeToBuffer(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<COutputBuffer*>(png_get_io_ptr(png));
    // A failed append becomes a libpng error, which ends runWrite through its setjmp.
    if (out->append(data, count)) png_error(png, "out of memory");
}
// Output goes to memory, so there is nothing to flush.
void flushNothing(png_structp) {}

struct WriteJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Entries point into the caller's comment strings, which outlive the write.
    std::vector<png_text> texts;
    ISurface* surface = nullptr;

    ~WriteJob() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

bool runWrite(WriteJob& job, COutputBuffer& out, int compressionLevel) {
    png_structp png = job.png;
    png_infop info = job.info;
    ISurface& surface = *job.surface;
    if (setjmp(png_jmpbuf(png))) return true;
    png_set_write_fn(png, &out, writeToBuffer, flushNothing);
    int colorType;
    switch (surface.format()) {
        case kSurfaceFormatMask:
            colorType = PNG_COLOR_TYPE_GRAY;
            break;
        case kSurfaceFormatOpaque:
            colorType = PNG_COLOR_TYPE_RGB;
            break;
        case kSurfaceFormatAlpha:
            colorType = PNG_COLOR_TYPE_RGB_ALPHA;
            break;
        default:
            return true;
    }
    // Always 8 bits per sample and not interlaced, whatever was loaded.
    png_set_IHDR(png, info, static_cast<png_uint_32>(surface.width()),
                 static_cast<png_uint_32>(surface.height()), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, compressionLevel);
    // Rows are stored unfiltered; only zlib compresses them.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    if (!job.texts.empty())
        png_set_text(png, info, job.texts.data(), static_cast<int>(job.texts.size()));
    // The text chunks go out here, ahead of the image data.
    png_write_info(png, info);
    if (colorType != PNG_COLOR_TYPE_GRAY) png_set_bgr(png);
    // Opaque pixels drop their fourth byte.
    if (colorType == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0, PNG_FILLER_AFTER);
    surface.lock();
    for (int y = 0; y < surface.height(); ++y)
        png_write_row(png, surface.row(y));
    // Writes the IEND chunk.
    png_write_end(png, nullptr);
    return false;
}

}  // namespace

COutputBuffer::COutputBuffer(std::size_t capacity)
    : data_(new std::uint8_t[capacity ? capacity : 1]), capacity_(capacity ? capacity : 1) {}

bool COutputBuffer::append(const void* data, std::size_t count) {
    // Counting mode: only the size grows, as when measuring an encode.
    if (!data_) {
        size_ += count;
        return false;
    }
    if (capacity_ - size_ < count) {
        std::size_t capacity = capacity_;
        // Doubles until the piece fits: capacity 8, size 6 and count 20 go 8, 16, 32, since 32 - 6
        // = 26 is at least 20. It stops before a doubling could overflow size_t.
        while (capacity - size_ < count) {
            if (capacity > SIZE_MAX / 2) return true;
            capacity *= 2;
        }
        std::unique_ptr<std::uint8_t[]> larger(new (std::nothrow) std::uint8_t[capacity]);
        // The old block and size stay untouched on failure.
        if (!larger) return true;
        if (size_) std::memcpy(larger.get(), data_.get(), size_);
        data_ = std::move(larger);
        capacity_ = capacity;
    }
    if (count) std::memcpy(data_.get() + size_, data, count);
    size_ += count;
    return false;
}

void CPng::extensions(std::vector<std::string>& out) const {
    out.emplace_back("png");
    out.emplace_back("PNG");
}

bool CPng::decode(ISurface& surface, const std::uint8_t* data, std::size_t size) {
    // Rejects short or non-PNG data before any libpng state is set up.
    if (!data || size < kHeaderCheckSize || !isPngHeader(data)) return true;
    MemorySource source{data, size, 0};
    return readPng(surface, &source, readFromMemory);
}

bool CPng::load(ISurface& surface, CFile& file) {
    if (readWholeFile_) {
        const std::int32_t start = file.tell();
        const std::int32_t end = file.size();
        // A negative position or a size below it means the length is unknown, and control falls
        // through to streaming.
        if (start >= 0 && end >= start) {
            const auto length = static_cast<std::uint32_t>(end - start);
            if (length < kHeaderCheckSize) return true;
            // Not zero-filled first: every byte is read over at once.
            std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[length]);
            if (!bytes || file.read(bytes.get(), length) != length) return true;
            return decode(surface, bytes.get(), length);
        }
        // The size is unknown: stream it instead.
    }
    const std::int32_t start = file.tell();
    std::uint8_t header[kHeaderCheckSize];
    // The header is only peeked: seeking back to `start` lets libpng read the signature itself.
    if (start < 0 || file.read(header, sizeof header) != sizeof header || !isPngHeader(header))
        return true;
    if (file.seek(start, 0) != 0) return true;
    return readPng(surface, &file, readFromFile);
}

bool CPng::readComments(CFile& file, Comments& out) {
    std::uint8_t signature[8];
    // Starts at the current position, unlike load, which tolerates data before the PNG.
    if (file.read(signature, 8) != 8 || std::memcmp(signature, kSignature, 8) != 0) return true;
    const std::int32_t fileSize = file.size();
    std::vector<char> text;
    for (;;) {
        std::uint8_t head[8];
        if (file.read(head, 8) != 8) return true;
        const std::uint32_t length = readBigEndian32(head);
        // IEND ends the walk successfully; its length field is not looked at.
        if (std::memcmp(head + 4, "IEND", 4) == 0) return false;
        // The chunk's data and CRC must lie inside the file: a length is never trusted
        // beyond what is really there.
        const std::int32_t position = file.tell();
        // The data plus its 4-byte CRC must fit in what remains: at position 50 of a 100-byte
        // file, length 47 needs 51 and fails. The 64-bit sum cannot wrap for lengths near 2^32.
        if (fileSize < 0 || position < 0 ||
            std::uint64_t{length} + 4 > static_cast<std::uint64_t>(fileSize - position))
            return true;
        if (std::memcmp(head + 4, "tEXt", 4) == 0) {
            text.resize(length);
            if (length && file.read(text.data(), length) != length) return true;
            const auto zero = std::find(text.begin(), text.end(), '\0');
            // With no zero byte, the whole chunk becomes the key and the value stays empty.
            std::string key(text.begin(), zero);
            // The value ends at the next zero byte, as a terminated string would.
            std::string value;
            if (zero != text.end()) value.assign(zero + 1, std::find(zero + 1, text.end(), '\0'));
            // A repeated key overwrites the earlier value.
            out[std::move(key)] = std::move(value);
            // Skips the CRC without checking it.
            if (file.seek(4, 1) != 0) return true;
        } else {
            // length + 4 is already bounded by the bytes left in the file, so it fits the 32-bit
            // offset.
            if (file.seek(static_cast<std::int32_t>(length + 4), 1) != 0) return true;
        }
    }
}

bool CPng::save(ISurface& surface, COutputBuffer& out, int compressionLevel,
                const Comments& comments) {
    // Emptied first so that every failure below leaves `out` empty.
    out.reset();
    if (surface.width() <= 0 || surface.height() <= 0) return true;
    surface.lock();
    // A null first row means the pixels cannot be read, so nothing is encoded.
    if (!surface.row(0)) return true;
    // -1 asks for zlib's default level.
    if (compressionLevel < -1 || compressionLevel > 9) return true;
    WriteJob job;
    job.surface = &surface;
    for (const auto& [key, value] : comments) {
        // PNG keywords are limited to 1 to 79 bytes.
        if (key.empty() || key.size() > 79) return true;
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        // png_text has non-const char fields; they point into `comments` for the duration of the
        // write.
        text.key = const_cast<char*>(key.c_str());
        text.text = const_cast<char*>(value.c_str());
        text.text_length = value.size();
        job.texts.push_back(text);
    }
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (!job.png) return true;
    job.info = png_create_info_struct(job.png);
    if (!job.info) return true;
    if (runWrite(job, out, compressionLevel)) {
        // Drops any partial output written before the error.
        out.reset();
        return true;
    }
    return false;
}

bool CPng::save(ISurface& surface, COutputBuffer& out, int compressionLevel) {
    // Writes the image with no text chunks.
    return save(surface, out, compressionLevel, Comments{});
}

}  // namespace velmira
