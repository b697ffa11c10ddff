/*
 * Produces a UTF-8 listing of a parsed scenario for reading. dumpScenario walks the blocks in
 * order and then the labels, and it passes every name, key and value through readableText.
 * readableText converts the text from the scenario charset and escapes it, and padded right-aligns
 * the numbers. The labels are sorted by index and then by name, so the listing does not depend on
 * the order in which the label table is iterated.
 */
#include "script/scenario_dump.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/int32.h"
#include "platform/text_codec.h"

namespace velmira {

namespace {

// Prepends spaces to reach `width`, so "12" at width 6 becomes "    12". A string already at or
// over the width comes back unchanged.
std::string padded(std::string s, std::size_t width) {
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

}  // namespace

std::string readableText(std::string_view text, int charset) {
    // The hidden names are compared on the raw bytes, before any conversion.
    if (text == kHiddenGotoTag) return "<goto>";
    if (text == kHiddenIndexAttribute) return "<index>";
    // Converted first, so that escapes are made on whole UTF-8 characters (a Shift_JIS
    // trail byte can be a backslash).
    const std::string utf8 = charset == 2 ? std::string(text) : charsetToUtf8Lossy(text, charset);
    std::string out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        // The byte is read as unsigned so that bytes from 0x80 up, the parts of multi-byte UTF-8
        // characters, fall to the default branch and are copied unchanged. Only ASCII control
        // bytes are escaped.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // The remaining control bytes and DEL become four characters: byte 0x07, for
                // example, becomes \x07. The 8-byte buffer holds those four characters and the
                // terminating NUL.
                if (c < 0x20 || c == 0x7F) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    out += hex;
                } else {
                    out.push_back(ch);
                }
        }
    }
    return out;
}

std::string dumpScenario(const CScenario& scenario, int charset) {
    std::string out = "blocks: " + std::to_string(scenario.blocks.size()) + "\n";
    for (std::size_t i = 0; i < scenario.blocks.size(); ++i) {
        const CScriptBlock& block = scenario.blocks[i];
        out += padded(std::to_string(i), 6);
        out += "  line ";
        out += padded(int32ToString(block.line), 5);
        out += "  [";
        out += readableText(block.name, charset);
        for (const auto& [key, value] : block.attributes) {
            out += ' ';
            out += readableText(key, charset);
            out += "=\"";
            out += readableText(value, charset);
            out += '"';
        }
        out += "]\n";
    }
    // Each entry points at a key inside scenario.labels, so the list is only valid while the
    // scenario stays unchanged, which holds within this call.
    std::vector<std::pair<std::int32_t, const std::string*>> labels;
    for (const auto& [name, index] : scenario.labels)
        labels.emplace_back(index, &name);
    std::sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) {
        // Labels that share an index are ordered by a plain comparison of their names.
        return a.first != b.first ? a.first < b.first : *a.second < *b.second;
    });
    out += "labels: " + std::to_string(labels.size()) + "\n";
    // Each label line is the index padded to 6 columns, then "  *", then the label's name.
    for (const auto& [index, name] : labels)
        out += padded(int32ToString(index), 6) + "  *" + readableText(*name, charset) + "\n";
    return out;
}

}  // namespace velmira
