// Charset conversion of arbitrary bytes. The first byte picks the source and target
// encodings; the rest is the text. Checks that a strict conversion, when it succeeds, agrees
// with the lossy one, and that our UTF-8 validator agrees with iconv's UTF-8 decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/text_codec.h"
#include "platform/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    using velmira::Encoding;
    auto& codec = velmira::textCodec();
    const auto from = static_cast<Encoding>(data[0] % 5);
    const auto to = static_cast<Encoding>((data[0] / 5) % 5);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    const auto strict = codec.convert(text, from, to);
    const std::string lossy = codec.convertLossy(text, from, to);
    if (strict && *strict != lossy) std::abort();

    const bool valid = velmira::isValidUtf8(text);
    const auto viaIconv = codec.convert(text, Encoding::Utf8, Encoding::Utf16Le);
    if (valid != viaIconv.has_value()) std::abort();
    if (velmira::charsetToUtf8(text, 2).has_value() != valid) std::abort();
    if (!velmira::isValidUtf8(velmira::charsetToUtf8Lossy(text, data[0] % 3))) std::abort();

    if (text.size() <= 1024) (void)codec.detect(text);
    return 0;
}
