#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/charset.h"

namespace velmira {

class IScenarioLog;

// One glyph as a font source hands it out: a bitmap placed in a cell of `lineHeight` rows
// and `advance` columns. The bitmap belongs to the source and stays valid until its next
// getGlyph.
struct CGlyphBitmap {
    const std::uint8_t* bitmap = nullptr;  // first row; none for a blank glyph
    int advance = 0;
    int lineHeight = 0;
    int left = 0;  // the bitmap's place in the cell
    int top = 0;
    int width = 0;  // bitmap size in pixels
    int rows = 0;
    int bytesPerPixel = 0;  // 1 coverage, 4 colour (blue, green, red, alpha), 0 blank
    int pitch = 0;          // bytes from one row to the next

    // What every source does last: left and top are clamped to 0, the cell grows to hold the
    // bitmap. False when the glyph has no cell (advance or line height not above 0).
    bool finish();
};

// A font source: a face at a size that makes glyph bitmaps from 16-bit character codes
// (see characterCode). Sizes are 1-255 pixels: a source keeps only the low 8 bits of the
// size it is asked for.
class CFont {
public:
    explicit CFont(int encoding = processCharset()) : encoding_(encoding) {}
    virtual ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // Opens `face` at `size`; false on success. The character set number is 128 from the
    // font renderer. A failed open leaves the source as it was.
    virtual bool open(const std::string& face, int charset, int size, bool bold, bool italic,
                      bool monochrome) = 0;
    virtual int encoding() const { return encoding_; }
    virtual void setEncoding(int encoding) { encoding_ = encoding; }
    // The glyph of `code` in the open face; false on success.
    virtual bool getGlyph(std::uint16_t code, CGlyphBitmap& glyph) = 0;
    virtual int size() const { return size_; }
    virtual int strikeoutThickness() const { return strikeoutThickness_; }
    virtual int strikeoutPosition() const { return strikeoutPosition_; }
    virtual int underlineThickness() const { return underlineThickness_; }
    // Rows from the top of the cell.
    virtual int underlinePosition() const { return underlinePosition_; }

    // Where the source reports what goes wrong (damaged font files, substituted faces);
    // none by default. Texts are in the source's encoding.
    void setLog(IScenarioLog* log) { log_ = log; }
    IScenarioLog* log() const { return log_; }

protected:
    // Logs `utf8Before` + `name` + `utf8After` (the fixed texts converted to the process
    // charset, the name as it stands) at `level`, when there is a log.
    void logName(int level, std::string_view utf8Before, std::string_view name,
                 std::string_view utf8After) const;

    int encoding_;
    std::uint8_t size_ = 0;
    int strikeoutThickness_ = 0;
    int strikeoutPosition_ = 0;
    int underlineThickness_ = 0;
    int underlinePosition_ = 0;

private:
    IScenarioLog* log_ = nullptr;
};

}  // namespace velmira
