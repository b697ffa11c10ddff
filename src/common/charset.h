#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmira {

// The byte-string encodings the engine knows. The process charset is one of these and is
// fixed during start-up; scenario text, variable values and paths are byte strings in it.
enum Charset : int {
    kCharsetShiftJis = 0,  // code page 932
    kCharsetEucJp = 1,
    kCharsetUtf8 = 2,
};

int processCharset();
void setProcessCharset(int charset);

// True when `c` starts a multi-byte character in `charset`.
bool isLeadByte(unsigned char c, int charset);

// Length in bytes of the character that starts at `p`, never reaching `end` or a NUL byte:
// a buffer that ends in a lead byte (or a UTF-8 lead byte announcing more bytes than
// remain) yields a shorter character instead of reading past its end. Returns 0 at `end`.
std::size_t charLength(const char* p, const char* end, int charset);
inline std::size_t charLength(std::string_view s, std::size_t pos, int charset) {
    return charLength(s.data() + pos, s.data() + s.size(), charset);
}

// Position of the last whole character equal to `c` (an ASCII byte), never the trail byte of
// a multi-byte character; std::string_view::npos when there is none.
std::size_t findLastChar(std::string_view s, char c, int charset);
// Same for the first such character.
std::size_t findFirstChar(std::string_view s, char c, int charset, std::size_t from = 0);

// Replaces every whole-character `from` with `to` (ASCII bytes only).
std::string replaceChar(std::string_view s, char from, char to, int charset);

}  // namespace velmira
