#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmira {

// The 16-bit glyph code of the character at `pos` of `text` in `encoding` (0 Shift_JIS,
// 1 EUC-JP, 2 UTF-8), and its length in bytes through `length`:
// - Shift_JIS and EUC-JP: a lead byte and the byte after it give lead x 256 + trail; any
//   other byte is its own code;
// - UTF-8: the first UTF-16 code unit of the character (a character beyond U+FFFF gives its
//   high surrogate); a malformed sequence gives U+FFFD and ends before the first byte that
//   does not continue it.
// Never reads past the text: a lead byte at its very end is a character of one byte. At or
// past the end the code and the length are 0.
std::uint16_t characterCode(std::string_view text, std::size_t pos, int encoding,
                            std::size_t* length = nullptr);

// The full-width space of `encoding`: 0x8140 in Shift_JIS, U+3000 otherwise.
inline std::uint16_t fullWidthSpace(int encoding) {
    return encoding == 0 ? 0x8140 : 0x3000;
}

}  // namespace velmira
