// Feeds arbitrary bytes as a pre-rendered font file ("f_24.rft"): the glyph view of codes at
// and around every range boundary, the "rft3" metadata, and the font source's glyph records.
// Glyph images go to a small stand-in decoder (the PNG, JPEG and PSD decoders have targets
// of their own) that reads a width, a height and 8-bit rows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "render/image_loaders.h"
#include "text/rendered_font.h"
#include "text/rendered_font_file.h"

#include "input_files.h"

namespace {

using namespace velmira;

// Width and height (one byte each, 1-32), then width x height coverage bytes.
class CTinyImage : public IImageLoader {
public:
    void extensions(std::vector<std::string>& out) const override { out.push_back("tiny"); }
    bool load(ISurface& surface, CFile& file) override {
        std::uint8_t size[2];
        if (file.read(size, 2) != 2) return true;
        const int width = size[0] % 32 + 1, height = size[1] % 32 + 1;
        if (surface.create(width, height, size[0] & 0x80 ? 2 : 0, false)) return true;
        for (int y = 0; y < height; ++y) {
            const auto bytes = static_cast<std::uint32_t>(width * surface.bytesPerPixel());
            if (file.read(surface.row(y), bytes) != bytes) return true;
        }
        return false;
    }
};

constexpr std::uint16_t kCodes[] = {
    0x00,   0x20,   0x21,   0x41,   0x7E,   0x7F,   0x80,   0xA1,   0xDF,
    0xE0,   0x8140, 0x8141, 0x82A0, 0x9FFC, 0x9FFD, 0xE040, 0xEAA4, 0xF040,
    0xF9FC, 0xF9FD, 0x3000, 0xD7FF, 0xD800, 0xE000, 0xFFFF,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CRenderedFontFile::forgetMetadata();
    auto files = std::make_shared<fuzz::CInputFiles>("f_24.rft", data, size);

    CRenderedFontFile view(files->create());
    for (std::uint16_t code : kCodes) {
        if (view.openGlyph("f_24.rft", code)) continue;
        char buffer[64];
        view.seek(static_cast<std::int32_t>(code % 7), 0);
        while (view.read(buffer, sizeof buffer) != 0) {
        }
    }

    auto loaders = std::make_shared<CImageLoaders>(files);
    loaders->addLoader(std::make_shared<CTinyImage>());
    for (int encoding : {kCharsetShiftJis, kCharsetUtf8}) {
        CRenderedFontFile::forgetMetadata();
        CRenderedFont font(loaders, files, encoding);
        if (font.open("f", 128, 24, false, false, false)) continue;
        for (std::uint16_t code : kCodes) {
            CGlyphBitmap glyph;
            if (font.getGlyph(code, glyph) || !glyph.bitmap) continue;
            // Every byte the record describes must be readable.
            unsigned sum = 0;
            for (int y = 0; y < glyph.rows; ++y)
                for (int x = 0; x < glyph.width * glyph.bytesPerPixel; ++x)
                    sum += glyph.bitmap[y * glyph.pitch + x];
            if (glyph.left + glyph.width > glyph.advance || sum == 0xFFFFFFFFu) __builtin_trap();
        }
    }
    return 0;
}
