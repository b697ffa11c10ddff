/*
 * Holds the shared parts of font sources: finishing a glyph's cell and logging a face name between
 * fixed texts.
 */
#include "text/font.h"

#include <algorithm>

#include "platform/text_codec.h"
#include "script/scenario_log.h"

namespace velmira {

bool CGlyphBitmap::finish() {
    left = std::max(left, 0);
    top = std::max(top, 0);
    // For example, a left of -2 becomes 0, so a bitmap of width 10 grows an advance of 8 to 10.
    advance = std::max(advance, left + width);
    lineHeight = std::max(lineHeight, top + rows);
    return advance > 0 && lineHeight > 0;
}

CFont::~CFont() = default;

void CFont::logName(int level, std::string_view utf8Before, std::string_view name,
                    std::string_view utf8After) const {
    if (!log_) return;
    std::string line = fixedTextInProcessCharset(utf8Before);
    line += name;
    line += fixedTextInProcessCharset(utf8After);
    log_->log(level, line);
}

}  // namespace velmira
