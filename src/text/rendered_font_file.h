#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fs/file.h"

namespace velmira {

// A read-only view of one glyph's bytes inside a pre-rendered font file (`.rft`), like an
// archive entry: reads, seeks, tell and size work in glyph coordinates.
//
// An `.rft` file is the magic "rft0", "rft1", "rft2" or "rft3", a table of (offset, size)
// pairs (32-bit little-endian), one per code of the file's code ranges in range order, and
// one image per glyph. In "rft3" files the entry of code 0 holds INI text: section FONT with
// CHARSET ("UTF-8" selects the UTF-8 ranges), the strike-out and underline metrics and
// COLOR_32. Every entry is checked against the file: one that reaches past its end is no
// glyph.
class CRenderedFontFile : public CFile {
public:
    // The file kinds: "rft0", "rft1" and "rft2", "rft3".
    enum Kind : int {
        kRft0 = 0,
        kRft1 = 1,
        kRft3 = 3,
    };

    // Files are opened through `inner`, closed or not.
    explicit CRenderedFontFile(std::shared_ptr<CFile> inner);
    ~CRenderedFontFile() override;

    std::shared_ptr<CFile> clone(bool copyState) override;
    // A view is made by openGlyph only: this always fails (and closes the view).
    bool open(std::string_view name) override;
    std::uint32_t read(void* dst, std::uint32_t count) override;
    // Origin 0 from the glyph start, 2 from its end: a target outside the glyph fails (-1)
    // without moving. Origin 1 moves only inside the glyph, else returns 0 without moving.
    // Other origins fail. -1 when closed.
    int seek(std::int32_t offset, int origin) override;
    std::int32_t tell() override;
    std::int32_t size() override;
    int close() override;
    std::string fileName() const override;

    // Makes the view the bytes of `code` in the file `name` (or `name` + ".rft" when `name`
    // does not open); false on success. Fails for another magic, a code outside the file's
    // ranges, an empty entry (a character the file does not have) or an entry that does not
    // lie inside the file.
    bool openGlyph(const std::string& name, std::uint16_t code);
    int kind() const { return kind_; }
    // Glyph images are 32-bit colour: "rft2" files, and "rft3" files whose metadata says so.
    bool isColor() const { return colour_; }

    // Forgets what "rft3" metadata said about each file (kept for the life of the process
    // otherwise), for tests.
    static void forgetMetadata();

private:
    bool openContainer(const std::string& name);
    bool readEntry(std::uint32_t index, std::uint32_t& offset, std::uint32_t& size);
    bool readMetadataFlags(const std::string& name, bool& utf8, bool& colour);
    void closeView();

    std::shared_ptr<CFile> inner_;
    std::string requestedName_;  // the name openGlyph was last given, while inner_ is open
    std::int64_t fileSize_ = 0;
    int kind_ = kRft0;
    bool colour_ = false;
    bool utf8_ = false;  // "rft3" with the UTF-8 ranges
    std::uint32_t offset_ = 0;
    std::uint32_t size_ = 0;
    std::uint32_t position_ = 0;
    std::int64_t innerPosition_ = -1;  // where inner_ stands, when known
    bool viewOpen_ = false;
};

// The text of an "rft3" metadata entry parsed: CHARSET, metrics and COLOR_32.
struct CRenderedFontMetadata {
    bool utf8 = false;
    bool colour = false;
    int strikeoutThickness = 0;
    int strikeoutPosition = 0;
    int underlineThickness = 0;
    int underlinePosition = 0;
};
CRenderedFontMetadata parseRenderedFontMetadata(std::string_view text);

}  // namespace velmira
