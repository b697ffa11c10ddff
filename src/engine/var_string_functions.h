#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_codec.h"

namespace velmira {

// The string library of the `var` tag. Texts are byte strings; functions that count or
// split characters step over whole multi-byte characters of `charset` (a process charset
// number) and never read past the end of their input.

// Number of characters of `text`; a truncated trailing character counts as one.
std::int32_t characterCount(std::string_view text, int charset);

// Byte offset of the first occurrence of `needle` in `text` (plain byte search; an empty
// needle is found at 0), or -1.
std::int32_t findBytes(std::string_view text, std::string_view needle);

// Why substring() refused its arguments.
enum class SubstringError {
    kNone,
    kNegative,  // position or length below 0
    kTooLong,   // position + length beyond the byte length of the text
};

// `length` bytes (byCharacter false) or `length` characters (byCharacter true) of `text`
// starting at byte or character `position`. The bound check counts bytes in both modes;
// in character mode a position or length running past the last character stops at the
// end of the text.
SubstringError substring(std::string_view text, std::int32_t position, std::int32_t length,
                         bool byCharacter, int charset, std::string& out);

// Splits `text` at every occurrence of `delimiter` that starts at a character boundary. A
// single-byte character listed in `escapes` is dropped and the character after it is taken
// literally (an escape before a line feed drops both). The result has at least one piece.
// An empty delimiter matches nowhere, so the text stays one piece.
std::vector<std::string> explode(std::string_view text, std::string_view delimiter,
                                 std::string_view escapes, int charset);

// Numeric character references (&#NNN; and &#xHHH;) replaced by the UTF-8 form of their
// low 16 bits; every other byte copied. A reference that comes to 0 is dropped.
std::string characterReferencesToUtf8(std::string_view text);

// Percent-encoding of every byte but A-Z a-z 0-9 - . _ ~ (upper-case digits), and its
// inverse ('+' is a space; a fragment that decodes to a NUL byte is dropped).
std::string urlEncode(std::string_view bytes);
std::string urlDecode(std::string_view text);

// Base64 with the standard alphabet and '=' padding.
std::string base64Encode(std::string_view bytes);
// The Base64 form of HMAC-SHA1 of `message` under `key`.
std::string hmacSha1Base64(std::string_view message, std::string_view key);

// The encoding named by a `var` attribute: "sjis", "euc", "jis" or "utf8".
std::optional<Encoding> encodingFromName(std::string_view name);
// The encoding the detector sees in `bytes`; `fallback` when it cannot tell or sees an
// encoding other than the four above (plain ASCII reads the same in all of them).
Encoding detectEncoding(std::string_view bytes, Encoding fallback);

}  // namespace velmira
