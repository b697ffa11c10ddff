#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmira {

// The published encodings the engine converts between.
enum class Encoding {
    Cp932,      // Shift_JIS with the Windows extensions
    EucJpMs,    // EUC-JP with the Windows extensions
    Iso2022Jp,  //
    Utf16Le,    //
    Utf8,
};

// The encoding of a process charset number (0 Shift_JIS, 1 EUC-JP, 2 UTF-8).
Encoding encodingOfCharset(int charset);

class ITextCodec {
public:
    virtual ~ITextCodec() = default;
    // Converts `in` from one encoding to another; std::nullopt when `in` is not valid in
    // `from` or cannot be represented in `to`.
    virtual std::optional<std::string> convert(std::string_view in, Encoding from, Encoding to) = 0;
    // As convert, but never fails: bytes that do not convert become '?' (for text shown to
    // people, never for paths or data).
    virtual std::string convertLossy(std::string_view in, Encoding from, Encoding to) = 0;
    // The charset name the detector reports ("UTF-8", "SHIFT_JIS", "EUC-JP", "ASCII", …),
    // empty when it cannot tell.
    virtual std::string detect(std::string_view bytes) = 0;
};

// iconv (CP932, EUC-JP-MS, ISO-2022-JP, UTF-16LE, UTF-8) and uchardet.
std::unique_ptr<ITextCodec> createSystemTextCodec();

// The process text codec; the system one unless replaced by setTextCodec (tests).
ITextCodec& textCodec();
void setTextCodec(ITextCodec* codec);

// True when the detector reports UTF-8 text (with or without a byte-order mark). Plain
// ASCII is not reported as UTF-8.
bool looksLikeUtf8(std::string_view bytes);

// Conversions between a process charset and UTF-8.
std::optional<std::string> charsetToUtf8(std::string_view in, int charset);
std::optional<std::string> utf8ToCharset(std::string_view in, int charset);
std::string charsetToUtf8Lossy(std::string_view in, int charset);

// One of the engine's fixed texts (kept in UTF-8 in the source) in the process charset, for
// logs and scenario variables; unchanged when it cannot be converted.
std::string fixedTextInProcessCharset(std::string_view utf8);

}  // namespace velmira
