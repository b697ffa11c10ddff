// Image decoding figures for a 1920 x 1080 image, each through the engine's loaders and,
// where a library does the work, against that library used directly in the same run:
// - PNG (RGB and RGBA): CPng from a memory file (read whole, then decoded) and from bytes,
//   against plain libpng reading the same bytes from memory into one buffer with the same
//   transforms (BGR order, filler byte);
// - JPEG: CJpg from a memory file, against plain libjpeg decoding the same bytes to BGRA;
// - MJA: one colour + alpha frame through CMjaFile, against plain libjpeg decoding both
//   images and merging the alpha plane;
// - PSD merged image, raw and PackBits (no library to compare with);
// - making a new 1920 x 1080 surface, which every loader does and the plain figures do not;
// - surface manager: bind + unbind of a bound name and of a cached name.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "fs/file_factory.h"
#include "fs/memory.h"
#include "fs/memory_file.h"
#include "render/graphics_renderer.h"
#include "render/image_fixtures.h"
#include "render/image_loaders.h"
#include "render/jpeg_image.h"
#include "render/mja_file.h"
#include "render/png_image.h"
#include "render/psd_image.h"
#include "render/surface.h"
#include "render/surface_manager.h"

namespace {

using namespace velmira;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A picture-like image: smooth gradients with a little noise, so that it compresses like
// a real background rather than a flat colour.
void makePicture(CSurface& s, int format) {
    s.create(kWidth, kHeight, format, false);
    std::uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = s.row(y);
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int n = static_cast<int>((noise >> 16) & 7);
            row[x * 4 + 0] = static_cast<std::uint8_t>((x / 8 + n) & 255);
            row[x * 4 + 1] = static_cast<std::uint8_t>((y / 5 + n) & 255);
            row[x * 4 + 2] = static_cast<std::uint8_t>(((x + y) / 12 + n) & 255);
            row[x * 4 + 3] =
                format == kSurfaceFormatAlpha ? static_cast<std::uint8_t>((x * 255) / kWidth) : 255;
        }
    }
}

// Fixtures are made once per process: the encoders are slow in a sanitizer build.
const std::vector<std::uint8_t>& pngOf(int format) {
    static std::vector<std::uint8_t> cache[3];
    if (!cache[format].empty()) return cache[format];
    CSurface s;
    makePicture(s, format);
    CPng png;
    COutputBuffer out(1 << 20);
    png.save(s, out, 6);
    cache[format].assign(out.data(), out.data() + out.size());
    return cache[format];
}

const std::vector<std::uint8_t>& jpegOf(int components) {
    static std::vector<std::uint8_t> cache[4];
    if (!cache[components].empty()) return cache[components];
    CSurface s;
    makePicture(s, kSurfaceFormatAlpha);
    std::vector<std::uint8_t> samples;
    samples.reserve(static_cast<std::size_t>(kWidth) * kHeight * components);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t* p = s.row(y) + x * 4;
            if (components == 1) {
                samples.push_back(p[3]);
            } else {
                samples.push_back(p[2]);
                samples.push_back(p[1]);
                samples.push_back(p[0]);
            }
        }
    const std::string jpeg = test::encodeJpeg(kWidth, kHeight, components, samples, 90);
    cache[components].assign(jpeg.begin(), jpeg.end());
    return cache[components];
}

void put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x >> 8));
    v.push_back(static_cast<std::uint8_t>(x));
}
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    put16(v, x >> 16);
    put16(v, x & 0xFFFF);
}
void putLe32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}

// A 4-channel PSD of the picture; PackBits rows as literal runs with repeats where bytes
// repeat (as an encoder would).
std::vector<std::uint8_t> psdOf(bool packed) {
    CSurface s;
    makePicture(s, kSurfaceFormatAlpha);
    static constexpr int kByte[4] = {2, 1, 0, 3};
    std::vector<std::uint8_t> out = {'8', 'B', 'P', 'S'};
    put16(out, 1);
    out.insert(out.end(), 6, 0);
    put16(out, 4);
    put32(out, kHeight);
    put32(out, kWidth);
    put16(out, 8);
    put16(out, 3);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put16(out, packed ? 1 : 0);
    std::vector<std::vector<std::uint8_t>> rows;
    for (int c = 0; c < 4; ++c)
        for (int y = 0; y < kHeight; ++y) {
            std::vector<std::uint8_t> plane(kWidth);
            for (int x = 0; x < kWidth; ++x)
                plane[x] = s.row(y)[x * 4 + kByte[c]];
            if (!packed) {
                rows.push_back(plane);
                continue;
            }
            std::vector<std::uint8_t> row;
            int x = 0;
            while (x < kWidth) {
                int run = 1;
                while (x + run < kWidth && run < 128 && plane[x + run] == plane[x])
                    ++run;
                if (run >= 3) {
                    row.push_back(static_cast<std::uint8_t>(257 - run));
                    row.push_back(plane[x]);
                    x += run;
                    continue;
                }
                int n = 0;
                while (x + n < kWidth && n < 128 &&
                       !(x + n + 2 < kWidth && plane[x + n] == plane[x + n + 1] &&
                         plane[x + n] == plane[x + n + 2]))
                    ++n;
                if (n == 0) n = 1;
                row.push_back(static_cast<std::uint8_t>(n - 1));
                row.insert(row.end(), plane.begin() + x, plane.begin() + x + n);
                x += n;
            }
            rows.push_back(row);
        }
    if (packed)
        for (const auto& r : rows)
            put16(out, static_cast<std::uint32_t>(r.size()));
    for (const auto& r : rows)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

std::shared_ptr<CMemoryFile> fileOf(const std::vector<std::uint8_t>& bytes) {
    return std::make_shared<CMemoryFile>(CMemory::copyOf(bytes.data(), bytes.size()), "bench");
}

// ---- PNG ----

struct PlainPngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

// Plain libpng from memory into one buffer, with the transforms the engine needs.
bool plainPngDecode(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& pixels) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }
    PlainPngSource source{bytes.data(), bytes.size(), 0};
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t n) {
        auto* s = static_cast<PlainPngSource*>(png_get_io_ptr(p));
        std::memcpy(out, s->data + s->pos, n);
        s->pos += n;
    });
    png_read_info(png, info);
    png_set_bgr(png);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    pixels.resize(rowBytes * h);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = pixels.data() + rowBytes * y;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
}

// range(0): the format; range(1): 1 a new output buffer for every image (as a loader must
// make a new surface), 0 one buffer reused.
void BM_PngPlainLibpng(benchmark::State& state) {
    const auto bytes = pngOf(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        if (state.range(1)) pixels = std::vector<std::uint8_t>();
        if (plainPngDecode(bytes, pixels)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_PngPlainLibpng)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond);

void BM_PngLoadFromFile(benchmark::State& state) {
    const auto bytes = pngOf(static_cast<int>(state.range(0)));
    auto file = fileOf(bytes);
    CPng png;
    CSurface s;
    for (auto _ : state) {
        file->seek(0, 0);
        if (png.load(s, *file)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(s.row(0));
    }
}
BENCHMARK(BM_PngLoadFromFile)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PngDecodeBytes(benchmark::State& state) {
    const auto bytes = pngOf(static_cast<int>(state.range(0)));
    CPng png;
    CSurface s;
    for (auto _ : state) {
        if (png.decode(s, bytes.data(), bytes.size())) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(s.row(0));
    }
}
BENCHMARK(BM_PngDecodeBytes)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---- JPEG ----

// Plain libjpeg from memory into one buffer (or plane) of `components` bytes per pixel.
void plainJpegDecode(const std::vector<std::uint8_t>& bytes, J_COLOR_SPACE space,
                     std::vector<std::uint8_t>& pixels) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = space;
    jpeg_start_decompress(&cinfo);
    const std::size_t pitch =
        static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components;
    pixels.resize(pitch * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[16];
        int n = 0;
        for (; n < 16 && cinfo.output_scanline + n < cinfo.output_height; ++n)
            rows[n] = pixels.data() + (cinfo.output_scanline + n) * pitch;
        jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
    }
    jpeg_destroy_decompress(&cinfo);
}

// range(0): 1 a new output buffer for every image, 0 one buffer reused.
void BM_JpegPlainLibjpeg(benchmark::State& state) {
    const auto bytes = jpegOf(3);
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        if (state.range(0)) pixels = std::vector<std::uint8_t>();
        plainJpegDecode(bytes, JCS_EXT_BGRA, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_JpegPlainLibjpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_JpegLoadFromFile(benchmark::State& state) {
    const auto bytes = jpegOf(3);
    auto file = fileOf(bytes);
    CJpg jpg;
    CSurface s;
    for (auto _ : state) {
        file->seek(0, 0);
        if (jpg.load(s, *file)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(s.row(0));
    }
}
BENCHMARK(BM_JpegLoadFromFile)->Unit(benchmark::kMillisecond);

// What making a new 1920 x 1080 surface costs by itself (range(0): the format); every
// loader pays it, the plain library figures pay only for a zero-filled buffer.
void BM_SurfaceCreate(benchmark::State& state) {
    CSurface s;
    for (auto _ : state) {
        s.create(kWidth, kHeight, static_cast<int>(state.range(0)), false);
        benchmark::DoNotOptimize(s.row(0));
    }
}
BENCHMARK(BM_SurfaceCreate)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---- MJA ----

// range(0): 1 a new output buffer for every frame, 0 one buffer reused (the alpha plane is
// always reused, as CJpg reuses its own).
void BM_MjaFramePlainLibjpeg(benchmark::State& state) {
    const auto colour = jpegOf(3);
    const auto alpha = jpegOf(1);
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> plane;
    for (auto _ : state) {
        if (state.range(0)) pixels = std::vector<std::uint8_t>();
        plainJpegDecode(alpha, JCS_GRAYSCALE, plane);
        plainJpegDecode(colour, JCS_EXT_BGRA, pixels);
        for (std::size_t i = 0; i < plane.size(); ++i)
            pixels[i * 4 + 3] = plane[i];
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_MjaFramePlainLibjpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MjaFrame(benchmark::State& state) {
    const auto colour = jpegOf(3);
    const auto alpha = jpegOf(1);
    std::vector<std::uint8_t> file = {'M', 'J', 'A', 1};
    putLe32(file, 30);
    for (int i = 0; i < 2; ++i) {
        putLe32(file, static_cast<std::uint32_t>(colour.size()));
        file.insert(file.end(), colour.begin(), colour.end());
        putLe32(file, static_cast<std::uint32_t>(alpha.size()));
        file.insert(file.end(), alpha.begin(), alpha.end());
    }
    CMjaFile mja;
    if (mja.open(fileOf(file))) state.SkipWithError("open failed");
    CSurface s;
    int frame = 0;
    for (auto _ : state) {
        if (mja.decodeFrame(frame, s)) state.SkipWithError("decode failed");
        frame ^= 1;
        benchmark::DoNotOptimize(s.row(0));
    }
}
BENCHMARK(BM_MjaFrame)->Unit(benchmark::kMillisecond);

// ---- PSD ----

void BM_PsdLoad(benchmark::State& state) {
    const auto bytes = psdOf(state.range(0) != 0);
    auto file = fileOf(bytes);
    CPsdLoader psd;
    CSurface s;
    for (auto _ : state) {
        file->seek(0, 0);
        if (psd.load(s, *file)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(s.row(0));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_PsdLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- surface manager ----

// range(0): 0 the name stays bound by another user, 1 it goes back to the cache each time.
void BM_SurfaceManagerHit(benchmark::State& state) {
    auto files = std::make_shared<test::CFakeFiles>();
    const std::vector<std::uint8_t> png = pngOf(2);
    files->add("bg\\room.png", std::string(png.begin(), png.end()));
    auto loaders = std::make_shared<CImageLoaders>(files);
    loaders->addLoader(std::make_shared<CPng>());
    CSurfaceManager manager(std::make_shared<test::CFakeRenderer>(), loaders, 64 << 20);
    auto held = manager.bind("bg\\room.png");
    if (!held) state.SkipWithError("load failed");
    if (state.range(0) == 1) manager.unbind(held);
    for (auto _ : state) {
        auto s = manager.bind("bg\\room.png");
        benchmark::DoNotOptimize(s.get());
        manager.unbind(s);
    }
}
BENCHMARK(BM_SurfaceManagerHit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
