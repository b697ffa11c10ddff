/*
 * Converts a tag to and from its one-line text form. tagLineForm writes the name and each key and
 * value, all separated by commas, and escapes commas that occur inside values. splitTagLineForm
 * cuts such a line back into its comma-separated items. Both functions step through the text by
 * charLength in the given charset, so a comma byte inside a multi-byte character is never escaped
 * and never taken as a separator.
 */
#include "script/tag_line_form.h"

#include <string_view>

#include "common/charset.h"
#include "script/script_block.h"

namespace velmira {

namespace {

void appendEscaped(std::string& out, std::string_view value, int charset) {
    std::size_t i = 0;
    while (i < value.size()) {
        std::size_t length = charLength(value, i, charset);
        // A length of 0 from charLength would stall the loop, so one byte is taken instead.
        if (length == 0) length = 1;
        // Only a one-byte comma in the value is escaped; the name and keys are appended unescaped.
        if (length == 1 && value[i] == ',') out += '\\';
        out.append(value.substr(i, length));
        i += length;
    }
}

}  // namespace

std::string tagLineForm(const CScriptBlock& tag, int charset) {
    std::string line = tag.name;
    // The attribute map is ordered by byte comparison of the keys already.
    for (const auto& [key, value] : tag.attributes) {
        line += ',';
        line += key;
        line += ',';
        appendEscaped(line, value, charset);
    }
    return line;
}

std::vector<std::string> splitTagLineForm(std::string_view line, int charset) {
    // Starts with one empty item, so an empty line gives one empty string, and "a,b\,c" gives "a"
    // and "b,c".
    std::vector<std::string> items(1);
    std::size_t i = 0;
    while (i < line.size()) {
        // The backslash itself is dropped, and the character after it is appended as is, even when
        // it is a comma.
        if (line[i] == '\\') {
            ++i;
            // A backslash at the very end of the line is discarded.
            if (i >= line.size()) break;
        } else if (line[i] == ',') {
            items.emplace_back();
            ++i;
            continue;
        }
        std::size_t length = charLength(line, i, charset);
        if (length == 0) length = 1;
        items.back().append(line.substr(i, length));
        i += length;
    }
    return items;
}

}  // namespace velmira
