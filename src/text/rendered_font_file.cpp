/*
 * Finds one glyph's bytes inside a pre-rendered font file and serves them as a small read-only
 * file. openGlyph drives the lookup: openContainer opens or reuses the underlying file and reads
 * its magic, entryIndex turns the code into a table index for that kind, and readEntry reads the
 * eight-byte (offset, size) entry. That span becomes the view that read, seek, tell and size work
 * within. innerPosition_ tracks where the underlying file stands so that repeated lookups and
 * sequential reads skip needless seeks, and a process-wide cache keeps each "rft3" file's metadata
 * flags.
 */
#include "text/rendered_font_file.h"

#include <cstring>
#include <limits>
#include <span>
#include <unordered_map>
#include <vector>

#include "script/ini.h"

namespace velmira {

namespace {

struct CodeRange {
    std::uint16_t first;
    std::uint16_t last;
};

// The Shift_JIS ranges are dense in code value, unused trail bytes included.
constexpr CodeRange kRft0Ranges[] = {
    {0x21, 0x7E}, {0xA1, 0xDF}, {0x8141, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC},
};
// Same as the rft0 table but starting the double-byte span at 0x8140, so each later code sits one
// entry higher than in an rft0 file: 0x8141 is entry 157 in rft0 and 158 here.
constexpr CodeRange kRft1Ranges[] = {
    {0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC},
};
// The {0x00, 0x00} span puts code 0 at entry 0, where the metadata text lives, and moves every
// glyph entry up by one.
constexpr CodeRange kRft3ShiftJisRanges[] = {
    {0x00, 0x00}, {0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC},
};
constexpr CodeRange kRft3Utf8Ranges[] = {
    {0x00, 0x00},
    {0x21, 0x7E},
    {0x80, 0xD7FF},
    {0xE000, 0xFFFF},
};

// The table index of `code` in `ranges`; false when no range holds it.
bool entryIndex(std::span<const CodeRange> ranges, std::uint16_t code, std::uint32_t& index) {
    // Adds up the sizes of the earlier spans, then the offset inside the matching one. With
    // kRft1Ranges, 'A' (0x41) gives 0x41 - 0x21 = 32, and 0x8140 gives 94 + 63 + 0 = 157.
    std::uint32_t before = 0;
    for (const CodeRange& range : ranges) {
        if (code >= range.first && code <= range.last) {
            index = before + (code - range.first);
            return true;
        }
        before += static_cast<std::uint32_t>(range.last - range.first) + 1;
    }
    return false;
}

std::uint32_t littleEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct MetadataFlags {
    bool utf8 = false;
    bool colour = false;
};

// What the metadata of each "rft3" file said, by file name, for the life of the process.
std::unordered_map<std::string, MetadataFlags>& metadataCache() {
    static std::unordered_map<std::string, MetadataFlags> cache;
    return cache;
}

}  // namespace

// Missing keys give their defaults: no CHARSET means the Shift_JIS ranges, no COLOR_32 means 8-bit
// images, and each metric is 0. CHARSET must be exactly "UTF-8".
CRenderedFontMetadata parseRenderedFontMetadata(std::string_view text) {
    CIni ini;
    ini.read(text);
    CRenderedFontMetadata m;
    m.utf8 = ini.getString("FONT", "CHARSET", "") == "UTF-8";
    m.colour = ini.getInt("FONT", "COLOR_32", 0) != 0;
    m.strikeoutThickness = ini.getInt("FONT", "STRIKEOUT_SIZE", 0);
    m.strikeoutPosition = ini.getInt("FONT", "STRIKEOUT_POSITION", 0);
    m.underlineThickness = ini.getInt("FONT", "UNDERSCORE_SIZE", 0);
    m.underlinePosition = ini.getInt("FONT", "UNDERSCORE_POSITION", 0);
    return m;
}

CRenderedFontFile::CRenderedFontFile(std::shared_ptr<CFile> inner) : inner_(std::move(inner)) {}

CRenderedFontFile::~CRenderedFontFile() = default;

void CRenderedFontFile::forgetMetadata() {
    metadataCache().clear();
}

std::shared_ptr<CFile> CRenderedFontFile::clone(bool copyState) {
    // Without state, or with no glyph open, the copy gets a fresh inner clone and starts closed.
    if (!copyState || !viewOpen_) return std::make_shared<CRenderedFontFile>(inner_->clone(false));
    // The copy takes over the open file and the view; this object is left closed.
    auto copy = std::make_shared<CRenderedFontFile>(inner_->clone(true));
    copy->requestedName_ = std::move(requestedName_);
    copy->fileSize_ = fileSize_;
    copy->kind_ = kind_;
    copy->colour_ = colour_;
    copy->utf8_ = utf8_;
    copy->offset_ = offset_;
    copy->size_ = size_;
    copy->position_ = position_;
    copy->innerPosition_ = innerPosition_;
    copy->viewOpen_ = true;
    copy->markOpenWithoutStream();
    // Closing here and clearing requestedName_ and innerPosition_ makes the next openGlyph on this
    // object reopen and seek again instead of relying on a file it handed over.
    closeView();
    requestedName_.clear();
    innerPosition_ = -1;
    return copy;
}

bool CRenderedFontFile::open(std::string_view) {
    closeView();
    return true;
}

std::uint32_t CRenderedFontFile::read(void* dst, std::uint32_t count) {
    // Reads stop at the glyph's end: with size_ 100 and position_ 90, a request for 64 bytes is
    // cut to 10.
    if (!viewOpen_ || position_ >= size_) return 0;
    count = std::min(count, size_ - position_);
    const std::int64_t at = static_cast<std::int64_t>(offset_) + position_;
    // Sequential reads leave innerPosition_ at the next byte, so only the first read of a glyph,
    // or one after a seek, moves the underlying file.
    if (innerPosition_ != at) {
        if (inner_->seek(static_cast<std::int32_t>(at), 0) != 0) return 0;
        innerPosition_ = at;
    }
    const std::uint32_t n = inner_->read(dst, count);
    position_ += n;
    innerPosition_ += n;
    return n;
}

int CRenderedFontFile::seek(std::int32_t offset, int origin) {
    if (!viewOpen_) return -1;
    std::int64_t target = 0;
    switch (origin) {
        case 0:
            target = offset;
            break;
        case 1:
            target = static_cast<std::int64_t>(position_) + offset;
            if (target < 0 || target > size_) return 0;
            position_ = static_cast<std::uint32_t>(target);
            return 0;
        case 2:
            target = static_cast<std::int64_t>(size_) + offset;
            break;
        default:
            return -1;
    }
    if (target < 0 || target > size_) return -1;
    position_ = static_cast<std::uint32_t>(target);
    return 0;
}

std::int32_t CRenderedFontFile::tell() {
    return viewOpen_ ? static_cast<std::int32_t>(position_) : -1;
}

std::int32_t CRenderedFontFile::size() {
    return viewOpen_ ? static_cast<std::int32_t>(size_) : -1;
}

int CRenderedFontFile::close() {
    if (!viewOpen_) return -1;
    closeView();
    return 0;
}

std::string CRenderedFontFile::fileName() const {
    return viewOpen_ ? inner_->fileName() : std::string();
}

void CRenderedFontFile::closeView() {
    if (viewOpen_) CFile::close();
    viewOpen_ = false;
    offset_ = size_ = position_ = 0;
}

bool CRenderedFontFile::openContainer(const std::string& name) {
    // The file stays open between glyphs: looking each glyph up costs one seek and two
    // reads, not a new open.
    if (inner_->isOpen() && requestedName_ == name) return false;
    requestedName_.clear();
    innerPosition_ = -1;
    // Each open reports failure as true. The plain name is tried first, the ".rft" name only when
    // that fails, and failing both fails the lookup.
    if (inner_->open(name) && inner_->open(name + ".rft")) return true;
    fileSize_ = inner_->size();
    char magic[4];
    if (fileSize_ < 4 || inner_->seek(0, 0) != 0 || inner_->read(magic, 4) != 4) {
        inner_->close();
        return true;
    }
    innerPosition_ = 4;
    colour_ = false;
    utf8_ = false;
    if (std::memcmp(magic, "rft0", 4) == 0) {
        kind_ = kRft0;
    } else if (std::memcmp(magic, "rft1", 4) == 0) {
        kind_ = kRft1;
    } else if (std::memcmp(magic, "rft2", 4) == 0) {
        kind_ = kRft1;
        colour_ = true;
    } else if (std::memcmp(magic, "rft3", 4) == 0) {
        kind_ = kRft3;
        if (readMetadataFlags(inner_->fileName(), utf8_, colour_)) {
            inner_->close();
            return true;
        }
    } else {
        inner_->close();
        return true;
    }
    // This is recorded only on success, so the early return above reuses only a file whose magic
    // and flags were read.
    requestedName_ = name;
    return false;
}

bool CRenderedFontFile::readEntry(std::uint32_t index, std::uint32_t& offset, std::uint32_t& size) {
    // Entry n follows the 4-byte magic at 4 + 8n: entry 157 spans bytes 1260 to 1267, so the file
    // must be at least 1268 bytes long.
    const std::int64_t at = 4 + 8 * static_cast<std::int64_t>(index);
    if (at + 8 > fileSize_) return false;
    std::uint8_t entry[8];
    if (innerPosition_ != at) {
        if (inner_->seek(static_cast<std::int32_t>(at), 0) != 0) {
            // After a failed seek or read the inner position is unknown, and -1 forces the next
            // access to seek.
            innerPosition_ = -1;
            return false;
        }
    }
    innerPosition_ = at;
    if (inner_->read(entry, 8) != 8) {
        innerPosition_ = -1;
        return false;
    }
    innerPosition_ = at + 8;
    offset = littleEndian32(entry);
    size = littleEndian32(entry + 4);
    // The glyph must lie inside the file.
    return static_cast<std::int64_t>(offset) + size <= fileSize_;
}

bool CRenderedFontFile::readMetadataFlags(const std::string& name, bool& utf8, bool& colour) {
    auto& cache = metadataCache();
    // Flags are keyed by the inner file's name, and a hit reads nothing, so later opens of the
    // same file skip entry 0.
    if (const auto it = cache.find(name); it != cache.end()) {
        utf8 = it->second.utf8;
        colour = it->second.colour;
        return false;
    }
    std::uint32_t offset = 0, size = 0;
    if (!readEntry(0, offset, size)) return true;
    std::string text(size, '\0');
    if (inner_->seek(static_cast<std::int32_t>(offset), 0) != 0 ||
        inner_->read(text.data(), size) != size) {
        innerPosition_ = -1;
        return true;
    }
    innerPosition_ = static_cast<std::int64_t>(offset) + size;
    const CRenderedFontMetadata metadata = parseRenderedFontMetadata(text);
    utf8 = metadata.utf8;
    colour = metadata.colour;
    cache[name] = {utf8, colour};
    return false;
}

bool CRenderedFontFile::openGlyph(const std::string& name, std::uint16_t code) {
    // Any earlier view is closed first, so a failure below leaves no glyph open.
    closeView();
    if (openContainer(name)) return true;
    std::span<const CodeRange> ranges = kRft1Ranges;
    if (kind_ == kRft0) ranges = kRft0Ranges;
    if (kind_ == kRft3)
        ranges = utf8_ ? std::span<const CodeRange>(kRft3Utf8Ranges)
                       : std::span<const CodeRange>(kRft3ShiftJisRanges);
    std::uint32_t index = 0;
    if (!entryIndex(ranges, code, index)) return true;
    std::uint32_t offset = 0, size = 0;
    // An empty entry is a character the file does not have.
    if (!readEntry(index, offset, size) || size == 0) return true;
    // read passes positions to the inner file's seek as 32-bit signed values, so a start beyond
    // INT32_MAX is refused.
    if (offset > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return true;
    offset_ = offset;
    size_ = size;
    position_ = 0;
    viewOpen_ = true;
    markOpenWithoutStream();
    return false;
}

}  // namespace velmira
