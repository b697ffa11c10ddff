/*
 * Helpers for the image tests. The file factory serves named byte strings and logs each name asked
 * for, with a mutex guarding the map and the log. The fake renderer has one working member, which
 * makes plain surfaces. PNG and JPEG encoders build fixture bytes directly through libpng and
 * libjpeg. A test adds files, hands the factory to the loader, and reads opened() afterwards to
 * see which names were tried. PngFixture describes an image as raw PNG row bytes; encodePng pads
 * or cuts those rows to the size libpng computes.
 */
#pragma once

// Shared helpers of the image tests: in-memory files found by name, a renderer that only
// makes surfaces, and PNG / JPEG encoders written straight on libpng and libjpeg so the
// fixtures do not depend on the code under test.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>

#include "fs/file_factory.h"
#include "fs/memory.h"
#include "render/graphics_renderer.h"
#include "fs/memory_file.h"
#include "render/surface.h"

namespace velmira::test {

// Files held in memory, opened by exact name; records every name asked for.
class CFakeFiles : public CFileFactory {
public:
    class File : public CMemoryFile {
    public:
        // Holds the factory by reference, so the factory must outlive every file it creates.
        explicit File(CFakeFiles& files) : files_(files) {}
        // The name is logged and the bytes copied while the lock is held, and the file is filled
        // only after the lock is released. A name not in the map falls to the base open, whose
        // result is returned as is. A hit returns false, the success value.
        bool open(std::string_view name) override {
            std::string bytes;
            bool found = false;
            {
                std::lock_guard<std::mutex> lock(files_.mutex_);
                files_.opened_.emplace_back(name);
                const auto it = files_.files_.find(std::string(name));
                if (it != files_.files_.end()) {
                    bytes = it->second;
                    found = true;
                }
            }
            if (!found) return CMemoryFile::open(name);
            assign(CMemory::copyOf(bytes.data(), bytes.size()), std::string(name));
            return false;
        }

    private:
        CFakeFiles& files_;
    };

    // Each call makes a new file that reads from this factory's shared map.
    std::shared_ptr<CFile> create() override { return std::make_shared<File>(*this); }

    // Adding an existing name replaces its bytes.
    void add(const std::string& name, std::string bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        files_[name] = std::move(bytes);
    }
    // Returns a copy, so callers can inspect it while other threads keep opening files.
    std::vector<std::string> opened() {
        std::lock_guard<std::mutex> lock(mutex_);
        return opened_;
    }
    void clearOpened() {
        std::lock_guard<std::mutex> lock(mutex_);
        opened_.clear();
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::vector<std::string> opened_;
};

// Only createSurface matters to the image code.
class CFakeRenderer : public IGraphicsRenderer {
public:
    // init and beginFrame report success, width and height are zero, the render target is an empty
    // surface, and no layer, shader or mouse source is made.
    bool init(IWindow&) override { return false; }
    bool beginFrame() override { return false; }
    void present() override {}
    void clear() override {}
    int width() const override { return 0; }
    int height() const override { return 0; }
    ISurface& renderTarget() override { return frame_; }
    void setRenderTarget(std::shared_ptr<ISurface>) override {}
    void capture(ISurface&) override {}
    bool replaceNextDraw() const override { return false; }
    void setReplaceNextDraw(bool) override {}
    std::shared_ptr<ILayer> createLayer() override { return nullptr; }
    std::shared_ptr<ISurface> createSurface() override { return std::make_shared<CSurface>(); }
    std::string compileShader(const std::string&, const std::string&) override { return {}; }
    void setMouseSource(std::shared_ptr<IMouseSource>) override {}
    std::shared_ptr<IMouseSource> mouseSource() const override { return nullptr; }

private:
    CSurface frame_;
};

inline CMemoryFile memoryFile(const std::string& bytes) {
    // Gives a decoder the fixture bytes as an open file named "memory", without going through the
    // factory.
    return CMemoryFile(CMemory::copyOf(bytes.data(), bytes.size()), "memory");
}

// A PNG written by libpng from raw PNG rows (samples big-endian, packed below 8 bits).
struct PngFixture {
    PngFixture(int w, int h, int type, int depth, std::vector<std::uint8_t> rowBytes = {},
               std::vector<png_color> plte = {}, std::vector<std::uint8_t> trns = {})
        : width(w),
          height(h),
          colorType(type),
          bitDepth(depth),
          rows(std::move(rowBytes)),
          palette(std::move(plte)),
          transparency(std::move(trns)) {}
    // Rvalue-qualified so it chains on a temporary, as in PngFixture(...).interlace(), and moves
    // the fixture out.
    PngFixture&& interlace() && {
        interlaced = true;
        return std::move(*this);
    }

    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    // For example, 3 pixels of 8-bit RGB take 9 bytes a row, while 3 pixels of 1-bit palette take
    // 1 byte.
    std::vector<std::uint8_t> rows;  // height rows of PNG row bytes, back to back
    std::vector<png_color> palette;
    std::vector<std::uint8_t> transparency;  // tRNS entries of a palette image
    // Filled after construction; each pair becomes an uncompressed text chunk.
    std::vector<std::pair<std::string, std::string>> texts;
};

inline std::string encodePng(const PngFixture& f) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The write callback appends each block libpng emits to out through the io pointer; no flush
    // callback is given.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))
                ->append(reinterpret_cast<const char*>(data), n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(f.width), static_cast<png_uint_32>(f.height),
                 f.bitDepth, f.colorType, f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!f.palette.empty())
        png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
    // Written with no colour value, so it carries palette alpha entries only.
    if (!f.transparency.empty())
        png_set_tRNS(png, info, f.transparency.data(), static_cast<int>(f.transparency.size()),
                     nullptr);
    std::vector<png_text> texts;
    for (const auto& [key, value] : f.texts) {
        png_text t{};
        t.compression = PNG_TEXT_COMPRESSION_NONE;
        t.key = const_cast<char*>(key.c_str());
        t.text = const_cast<char*>(value.c_str());
        texts.push_back(t);
    }
    if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    png_write_info(png, info);
    // Follows the width, depth and colour type given to IHDR: 2 pixels of 16-bit gray take 4
    // bytes.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rowPointers;
    std::vector<std::uint8_t> rows = f.rows;
    // Short row data is zero-padded and long data is cut, so a fixture may give fewer bytes than
    // the image needs.
    rows.resize(rowBytes * static_cast<std::size_t>(f.height));
    for (int y = 0; y < f.height; ++y)
        rowPointers.push_back(rows.data() + rowBytes * y);
    // png_write_image runs the Adam7 passes itself, so interlaced fixtures still give rows top to
    // bottom.
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A baseline JPEG of `components` (1 gray, 3 RGB) interleaved samples.
inline std::string encodeJpeg(int width, int height, int components,
                              const std::vector<std::uint8_t>& samples, int quality = 95) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // With the standard error manager, a fatal libjpeg error exits the process instead of
    // returning.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and sets size as compression finishes; the bytes are copied out
    // and the buffer is released with std::free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space must be set first.
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // samples must hold width * height * components bytes; scanline 2 of a 4-pixel RGB image
        // starts at 2 * 4 * 3 = 24.
        JSAMPROW row = const_cast<std::uint8_t*>(samples.data()) +
                       static_cast<std::size_t>(cinfo.next_scanline) * width * components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

// Samples of a flat colour.
inline std::vector<std::uint8_t> flatSamples(int width, int height,
                                             std::vector<std::uint8_t> pixel) {
    // The pixel's bytes repeat once per pixel: width 2, height 1 and {1, 2, 3} give {1, 2, 3, 1,
    // 2, 3}.
    std::vector<std::uint8_t> out;
    for (int i = 0; i < width * height; ++i)
        out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

inline std::uint8_t byteAt(ISurface& s, int x, int y, int byte) {
    // With 4-byte pixels, x 2 and byte 1 read offset 9 of row y.
    return s.row(y)[x * s.bytesPerPixel() + byte];
}

}  // namespace velmira::test
