/*
 * Decodes JPEG data from memory with libjpeg-turbo. Each decode step keeps a DecompressJob in its
 * caller's frame and sets a setjmp point before creating the decompressor and reading the header.
 * A fatal libjpeg error longjmps back to that point, the step returns true, and the job's
 * destructor frees libjpeg's state. When an alpha stream is given, its grayscale plane is decoded
 * first into a reused scratch buffer. The colour image then goes straight into the surface's rows
 * as BGRA, and finally the plane overwrites each pixel's fourth byte.
 */
#include "render/jpeg_image.h"

#include <climits>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstring>
#include <memory>
#include <new>

#include <jerror.h>
#include <jpeglib.h>

#if !defined(JCS_EXTENSIONS)
#error "libjpeg with the extended colour spaces (libjpeg-turbo) is needed for BGRA output"
#endif

namespace velmira {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to
// the decode's setjmp point. Messages are never printed; running out of data (a truncated
// image, which libjpeg would pad with gray) is remembered and fails the decode.
struct ErrorManager {
    // Must stay the first member: cinfo->err points at pub, and the handlers cast that pointer
    // back to the whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool truncated = false;
};

[[noreturn]] void onJpegError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}
void onJpegMessage(j_common_ptr cinfo, int level) {
    // Negative levels are warnings; other warnings and all trace messages are dropped.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<ErrorManager*>(cinfo->err)->truncated = true;
}
// Replaces libjpeg's default output handler, which prints to stderr.
void onJpegOutput(j_common_ptr) {}

// Everything that must outlive a longjmp lives here, in the caller's frame.
struct DecompressJob {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors;
    // Set only after jpeg_create_decompress has run, so a job that never got that far is not
    // destroyed.
    bool created = false;

    DecompressJob() {
        cinfo.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = onJpegError;
        errors.pub.emit_message = onJpegMessage;
        errors.pub.output_message = onJpegOutput;
    }
    ~DecompressJob() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
    // Copies are barred because cinfo.err points into this object's own errors member.
    DecompressJob(const DecompressJob&) = delete;
    DecompressJob& operator=(const DecompressJob&) = delete;
};

// Number of scanline pointers handed to libjpeg per call; 40 rows are requested as 16, 16 and 8.
constexpr int kRowBatch = 16;

// Creates the decompressor on `data` and reads its header. Call after setjmp.
void startJob(DecompressJob& job, const std::uint8_t* data, std::size_t size) {
    jpeg_create_decompress(&job.cinfo);
    job.created = true;
    jpeg_mem_src(&job.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&job.cinfo, TRUE);
}

bool runReadSize(DecompressJob& job, const std::uint8_t* data, std::size_t size, int& width,
                 int& height) {
    // setjmp sits here, not in startJob, because the jump target must still be on the stack when
    // libjpeg fails anywhere below this function.
    if (setjmp(job.errors.jump)) return true;
    startJob(job, data, size);
    // JDIMENSION is unsigned, and sizes above INT_MAX would turn negative as int.
    if (job.cinfo.image_width > INT_MAX || job.cinfo.image_height > INT_MAX) return true;
    width = static_cast<int>(job.cinfo.image_width);
    height = static_cast<int>(job.cinfo.image_height);
    return false;
}

// Decodes a grayscale plane into `plane` (resized to width x height when needed).
bool runDecodePlane(DecompressJob& job, const std::uint8_t* data, std::size_t size,
                    std::vector<std::uint8_t>& plane, int& width, int& height) {
    if (setjmp(job.errors.jump)) return true;
    startJob(job, data, size);
    jpeg_decompress_struct& cinfo = job.cinfo;
    cinfo.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 1 || cinfo.output_width > INT_MAX ||
        cinfo.output_height > INT_MAX)
        return true;
    const std::size_t w = cinfo.output_width;
    const std::size_t h = cinfo.output_height;
    // The plane only grows, so successive frames reuse one allocation; it may be longer than w*h,
    // and rows are addressed by w.
    if (plane.size() < w * h) plane.resize(w * h);
    JSAMPROW rows[kRowBatch];
    // Each batch starts from output_scanline, so a call that returns fewer rows than asked is
    // picked up by the next batch.
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION first = cinfo.output_scanline;
        int count = 0;
        for (; count < kRowBatch && first + count < cinfo.output_height; ++count)
            rows[count] = plane.data() + (first + count) * w;
        // With the whole image in memory, a call that makes no progress is treated as failure so
        // the loop cannot spin.
        if (jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count)) == 0) return true;
        // Checked after every batch, so decoding stops at the first batch read past the end of the
        // data.
        if (job.errors.truncated) return true;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return false;
}

// Decodes the main image straight into the surface's rows.
bool runDecodeImage(DecompressJob& job, const std::uint8_t* data, std::size_t size,
                    ISurface& surface, bool withAlpha, int alphaWidth, int alphaHeight) {
    if (setjmp(job.errors.jump)) return true;
    startJob(job, data, size);
    jpeg_decompress_struct& cinfo = job.cinfo;
    int format;
    // Three components decode as BGRA and one component without alpha as a one-byte mask; any
    // other component count, and grayscale with alpha, fail.
    if (cinfo.num_components == 3) {
        cinfo.out_color_space = JCS_EXT_BGRA;  // the fourth byte comes out as 255
        format = withAlpha ? kSurfaceFormatAlpha : kSurfaceFormatOpaque;
    } else if (cinfo.num_components == 1 && !withAlpha) {
        cinfo.out_color_space = JCS_GRAYSCALE;
        format = kSurfaceFormatMask;
    } else {
        return true;
    }
    if (cinfo.image_width > INT_MAX || cinfo.image_height > INT_MAX) return true;
    const int width = static_cast<int>(cinfo.image_width);
    const int height = static_cast<int>(cinfo.image_height);
    // The alpha plane is read pixel for pixel with the colour image: its size must match.
    if (withAlpha && (alphaWidth != width || alphaHeight != height)) return true;
    jpeg_start_decompress(&cinfo);
    // The output must match the header size that the surface is created from, or rows would not
    // fit.
    if (static_cast<int>(cinfo.output_width) != width ||
        static_cast<int>(cinfo.output_height) != height)
        return true;
    if (surface.create(width, height, format, false)) return true;
    // BGRA output is 4 bytes per pixel and grayscale 1; a surface reporting another size could not
    // hold the rows libjpeg writes.
    if (cinfo.output_components != surface.bytesPerPixel()) return true;
    surface.lock();
    JSAMPROW rows[kRowBatch];
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION first = cinfo.output_scanline;
        int count = 0;
        for (; count < kRowBatch && first + count < cinfo.output_height; ++count) {
            rows[count] = surface.row(static_cast<int>(first) + count);
            if (!rows[count]) return true;
        }
        if (jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count)) == 0) return true;
        if (job.errors.truncated) return true;
    }
    return false;
}

bool startsLikeJpeg(const std::uint8_t* data, std::size_t size) {
    // 0xFF 0xD8 is the JPEG start-of-image marker; checking it first turns other files away before
    // libjpeg runs.
    return data && size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
}

}  // namespace

void CJpg::extensions(std::vector<std::string>& out) const {
    out.emplace_back("jpg");
    out.emplace_back("jpeg");
    out.emplace_back("JPG");
    out.emplace_back("JPEG");
}

bool CJpg::load(ISurface& surface, CFile& file) {
    // The image runs from the current position to the end of the file; a negative position or a
    // size below it fails.
    const std::int32_t start = file.tell();
    const std::int32_t end = file.size();
    if (start < 0 || end < start) return true;
    const auto length = static_cast<std::uint32_t>(end - start);
    std::uint8_t head[2];
    // Reading two bytes first turns away non-JPEG files without allocating the full length.
    if (length < 2 || file.read(head, 2) != 2 || !startsLikeJpeg(head, 2)) return true;
    // Not zero-filled first: every byte is read over at once.
    std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[length]);
    // The nothrow new turns an allocation that cannot be met into a failure instead of an
    // exception.
    if (!bytes) return true;
    bytes[0] = head[0];
    bytes[1] = head[1];
    if (file.read(bytes.get() + 2, length - 2) != length - 2) return true;
    // No alpha is passed, so this path never touches alphaPlane_.
    return decode(surface, bytes.get(), length);
}

bool CJpg::decode(ISurface& surface, const std::uint8_t* data, std::size_t size,
                  const std::uint8_t* alphaData, std::size_t alphaSize) {
    if (!startsLikeJpeg(data, size)) return true;
    // An alpha pointer with size 0 counts as no alpha.
    const bool withAlpha = alphaData && alphaSize > 0;
    int alphaWidth = 0;
    int alphaHeight = 0;
    if (withAlpha) {
        if (!startsLikeJpeg(alphaData, alphaSize)) return true;
        DecompressJob alphaJob;
        // The alpha goes first so that its size is known when the colour image is checked against
        // it.
        if (runDecodePlane(alphaJob, alphaData, alphaSize, alphaPlane_, alphaWidth, alphaHeight))
            return true;
    }
    {
        // Each stream gets its own job, and this block ends the colour job before the alpha bytes
        // are copied.
        DecompressJob job;
        if (runDecodeImage(job, data, size, surface, withAlpha, alphaWidth, alphaHeight))
            return true;
    }
    if (withAlpha) {
        const std::size_t w = static_cast<std::size_t>(alphaWidth);
        for (int y = 0; y < alphaHeight; ++y) {
            std::uint8_t* row = surface.row(y);
            const std::uint8_t* alpha = alphaPlane_.data() + static_cast<std::size_t>(y) * w;
            for (std::size_t x = 0; x < w; ++x)
                row[x * 4 + 3] = alpha[x];
        }
    }
    return false;
}

bool CJpg::imageSize(const std::uint8_t* data, std::size_t size, int& width, int& height) {
    if (!startsLikeJpeg(data, size)) return true;
    DecompressJob job;
    // Only the header is read; no scanlines are decoded.
    return runReadSize(job, data, size, width, height);
}

}  // namespace velmira
