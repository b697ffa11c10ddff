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
        if (length == 0) length = 1;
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

}  // namespace velmira
