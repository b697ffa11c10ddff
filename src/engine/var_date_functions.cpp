/*
 * Formats a broken-down time by rewriting a pattern string one field at a time. For each field the
 * long pattern is tried first, and the short one is used only when the long one never occurs.
 * Matching walks whole characters of the charset.
 */
#include "engine/var_date_functions.h"

#include <cstdint>
#include <cstdio>

#include "common/charset.h"

namespace velmira {

namespace {

// Replaces every occurrence of `pattern` (ASCII) that starts at a character boundary;
// returns false when there was none and leaves `text` unchanged then.
bool replaceAtBoundaries(std::string& text, std::string_view pattern,
                         const std::string& replacement, int charset) {
    std::string out;
    bool found = false;
    // The bytes of a multibyte character are copied as one unit, so a pattern letter that is a
    // trailing byte of such a character is never matched.
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, pattern.size(), pattern) == 0) {
            out += replacement;
            i += pattern.size();
            found = true;
        } else {
            const std::size_t len = charLength(text, i, charset);
            out.append(text, i, len);
            i += len;
        }
    }
    // `text` is changed only when something matched, which lets `substitute` try the long pattern
    // before the short one.
    if (found) text = std::move(out);
    return found;
}

std::string digits(long long value, int width) {
    char buffer[32];
    // `%0*lld` pads with zeros to `width`: 5 becomes "05" at width 2 and "5" at width 1, and wider
    // values are not cut.
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
    return buffer;
}

// The long pattern with its padded form, or else the short one with `shortForm`.
void substitute(std::string& text, std::string_view longPattern, const std::string& longForm,
                std::string_view shortPattern, const std::string& shortForm, int charset) {
    if (!replaceAtBoundaries(text, longPattern, longForm, charset))
        replaceAtBoundaries(text, shortPattern, shortForm, charset);
}

}  // namespace

std::string formatDateTime(std::string_view format, const std::tm& time, int charset) {
    std::string text(format);
    const long long year = static_cast<long long>(time.tm_year) + 1900;
    long long shortYear = year % 100;
    // C's `%` keeps the sign, so a negative result is shifted into 0..99: year -5 gives -5, then
    // 95.
    if (shortYear < 0) shortYear += 100;
    substitute(text, "yyyy", digits(year, 4), "yy", digits(shortYear, 2), charset);
    substitute(text, "MM", digits(time.tm_mon + 1, 2), "M", digits(time.tm_mon + 1, 1), charset);
    substitute(text, "dd", digits(time.tm_mday, 2), "d", digits(time.tm_mday, 1), charset);
    // At 9:05, "hh:mm" gives "09:05" and "h:m" gives "9:5".
    substitute(text, "hh", digits(time.tm_hour, 2), "h", digits(time.tm_hour, 1), charset);
    substitute(text, "mm", digits(time.tm_min, 2), "m", digits(time.tm_min, 1), charset);
    substitute(text, "ss", digits(time.tm_sec, 2), "s", digits(time.tm_sec, 1), charset);
    return text;
}

}  // namespace velmira
