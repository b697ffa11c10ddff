// Feeds arbitrary bytes as a font file ("face.ttf") read through the file layer: FreeType
// reads the face through its stream over the open file, at two sizes, bold and italic, and
// renders the glyphs of characters at and around the common ranges. Every glyph row the
// bitmap describes must be readable.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/freetype_font.h"

#include "input_files.h"

namespace {

using namespace velmira;

constexpr std::uint16_t kCodes[] = {0x00,   0x20,   0x41,   0x7E,   0xA0,  0x3000,
                                    0x3042, 0x4E00, 0x9FFF, 0xFF01, 0xFFFF};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CFreeTypeFont::forgetFaces();
    auto files = std::make_shared<fuzz::CInputFiles>("face.ttf", data, size);
    for (const int fontSize : {8, 24}) {
        for (const bool styled : {false, true}) {
            CFreeTypeFont font(files, kCharsetUtf8);
            if (font.open("face.ttf", 128, fontSize, styled, styled, false)) continue;
            for (const std::uint16_t code : kCodes) {
                CGlyphBitmap glyph;
                if (font.getGlyph(code, glyph) || !glyph.bitmap) continue;
                unsigned sum = 0;
                for (int y = 0; y < glyph.rows; ++y)
                    for (int x = 0; x < glyph.width * glyph.bytesPerPixel; ++x)
                        sum += glyph.bitmap[y * glyph.pitch + x];
                if (sum == 0xFFFFFFFFu) __builtin_trap();
            }
        }
    }
    CFreeTypeFont::forgetFaces();
    return 0;
}
