/*
 * Saves the process's glyph cache to a folder as PNG atlas pages plus a serialized index, and
 * restores it. A restore loads the pages first, then checks each index entry against the sizes of
 * the pages just read. saveFontCache numbers surfaces in the order tiles first use them, writes
 * every page before the index, and removes the page file just past the last one written.
 * restoreFontCache scans pages from 0 until one fails to open. writeFontCacheIndex and
 * readFontCacheIndex share one fixed field order, so both must change together.
 */
#include "text/font_cache_file.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "fs/fs_utils.h"
#include "platform/text_codec.h"
#include "render/png_image.h"
#include "save/serializer.h"
#include "script/scenario_log.h"

namespace velmira {

namespace {

// The smallest entry: an empty face (its length), eight integers and four floats.
constexpr std::size_t kMinEntryBytes = 4 + 8 * 4 + 4 * 4;
// A saved cache holds at most this many pages (1 MiB each) and an index of at most this
// many bytes; more is not a cache this engine wrote.
constexpr std::uint32_t kMaxPages = 1024;
// 64 MiB; a larger size, or a negative one from the file layer, is reported as `tooLarge` instead
// of being read.
constexpr std::size_t kMaxIndexBytes = 64u << 20;
// Reading in 64 KiB pieces means a file whose reported size exceeds its real content grows the
// buffer at most one piece past what was actually read.
constexpr std::size_t kReadPiece = 1u << 16;
// Starting capacity (256 KiB) of the one buffer every page is encoded into in turn.
constexpr std::size_t kPngBufferCapacity = 1u << 18;

// The fixed texts are converted to the process charset; the name is appended as given. Nothing
// happens without a log.
void logName(IScenarioLog* log, std::string_view before, const std::string& name,
             std::string_view after) {
    if (!log) return;
    std::string line = fixedTextInProcessCharset(before);
    line += name;
    line += fixedTextInProcessCharset(after);
    log->log(IScenarioLog::kError, line);
}

// A whole-pixel coordinate inside [0, limit).
bool pixelInside(float v, int limit) {
    // Rejects NaN, infinities, negatives and fractions, and with limit 0 nothing passes. For a
    // page 256 wide, 255.0 passes; 256.0 and 12.5 do not.
    return std::isfinite(v) && v >= 0.0f && v < static_cast<float>(limit) && std::floor(v) == v;
}

// The whole content of `name` through the file layer; false when it does not open. Damaged
// sizes read no more than is there; a file beyond kMaxIndexBytes is refused (`tooLarge`).
bool readIndexFile(CFileFactory& files, const std::string& name, std::string& out, bool& tooLarge) {
    const std::shared_ptr<CFile> file = files.create();
    // open returns true on failure. A missing index yields false, so the caller can tell "no
    // index" from "damaged index".
    if (!file || file->open(name)) return false;
    const std::int32_t size = file->size();
    if (size < 0 || static_cast<std::size_t>(size) > kMaxIndexBytes) {
        tooLarge = true;
        // Returns true with `out` untouched, so the caller treats the index as damaged without
        // parsing it.
        return true;
    }
    const auto wanted = static_cast<std::size_t>(size);
    while (out.size() < wanted) {
        const std::size_t before = out.size();
        const std::size_t piece = std::min(kReadPiece, wanted - before);
        out.resize(before + piece);
        const std::uint32_t n = file->read(out.data() + before, static_cast<std::uint32_t>(piece));
        // Shrinks to the bytes actually read. A read of 0 ends the loop, leaving `out` shorter
        // than `size`.
        out.resize(before + n);
        if (n == 0) break;
    }
    return true;
}

}  // namespace

CMemory writeFontCacheIndex(const std::vector<CFontCacheEntry>& entries) {
    CSerializer writer;
    writer.writeUInt(0, static_cast<std::uint32_t>(entries.size()));
    for (const CFontCacheEntry& e : entries) {
        writer.writeString(0, e.key.face);
        writer.writeInt(0, e.key.size);
        writer.writeInt(0, e.key.shadow);
        writer.writeInt(0, e.key.outline);
        writer.writeUInt(0, e.key.colour);
        writer.writeUInt(0, e.key.shadowColour);
        writer.writeUInt(0, e.key.outlineColour);
        writer.writeUInt(0, e.key.codeAndStyle);
        writer.writeUInt(0, e.page);
        writer.writeFloat(0, e.left);
        writer.writeFloat(0, e.top);
        writer.writeFloat(0, e.right);
        writer.writeFloat(0, e.bottom);
    }
    return writer.finish();
}

bool readFontCacheIndex(const CMemory& body, const std::vector<CFontCachePage>& pages,
                        std::vector<CFontCacheEntry>& out) {
    out.clear();
    CSerializer reader(body, CSerializer::kTrailerTable);
    std::uint32_t count = 0;
    // An unreadable count is damage with no entries.
    if (!reader.readUInt(0, count) || reader.failed()) return true;
    bool damaged = false;
    // A count larger than the bytes could hold is damage; the entries that are there are
    // still read.
    const std::size_t fits = reader.remaining() / kMinEntryBytes;
    // Example: 520 bytes left fit 10 minimal entries of 52 bytes, so a count of 1000 becomes 10
    // and the index is marked damaged.
    if (count > fits) {
        damaged = true;
        count = static_cast<std::uint32_t>(fits);
    }
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        CFontCacheEntry e;
        reader.readString(0, e.key.face);
        reader.readInt(0, e.key.size);
        reader.readInt(0, e.key.shadow);
        reader.readInt(0, e.key.outline);
        reader.readUInt(0, e.key.colour);
        reader.readUInt(0, e.key.shadowColour);
        reader.readUInt(0, e.key.outlineColour);
        reader.readUInt(0, e.key.codeAndStyle);
        reader.readUInt(0, e.page);
        reader.readFloat(0, e.left);
        reader.readFloat(0, e.top);
        reader.readFloat(0, e.right);
        reader.readFloat(0, e.bottom);
        // A read past the end stops here, keeping the entries accepted so far and reporting
        // damage.
        if (reader.failed()) return true;
        // The entry is skipped rather than ending the loop: its bytes were consumed, so later
        // entries stay aligned.
        if (e.page >= pages.size()) {
            damaged = true;
            continue;
        }
        const CFontCachePage& page = pages[e.page];
        // right and bottom are inclusive pixels, so both ends must lie inside the page. right may
        // equal left for a one-pixel tile.
        if (!pixelInside(e.left, page.width) || !pixelInside(e.right, page.width) ||
            !pixelInside(e.top, page.height) || !pixelInside(e.bottom, page.height) ||
            e.right < e.left || e.bottom < e.top) {
            damaged = true;
            continue;
        }
        out.push_back(std::move(e));
    }
    return damaged;
}

bool saveFontCache(const std::string& folder, int encoding, IScenarioLog* log) {
    // Pages are numbered in the order their first tile is met; any numbering the index
    // matches will do.
    std::unordered_map<const ISurface*, std::uint32_t> numbers;
    std::vector<ISurface*> pages;
    std::vector<CFontCacheEntry> entries;
    // Pages are identified by surface address; a surface gets the next number the first time one
    // of its tiles is seen.
    for (const auto& [key, tile] : CGlyphCache::instance().tiles()) {
        if (tile.empty()) continue;
        const auto [it, added] =
            numbers.emplace(tile.surface.get(), static_cast<std::uint32_t>(pages.size()));
        if (added) pages.push_back(tile.surface.get());
        entries.push_back(CFontCacheEntry{key, it->second, tile.rect.left(), tile.rect.top(),
                                          tile.rect.right(), tile.rect.bottom()});
    }
    COutputBuffer png(kPngBufferCapacity);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string name = folder + std::to_string(i) + ".png";
        // Both calls return true on failure. The first failure ends the save, leaving the pages
        // already written and no new index.
        if (CPng().save(*pages[i], png, -1) ||
            writeFileAtomically(
                name, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                encoding)) {
            logName(log, "フォントキャッシュを「", name, "」に書き出せません。");
            return true;
        }
    }
    // Removes only the page one past the last written. After pages 0–2 this is "3.png", so a
    // restore's scan stops there and does not load older pages.
    removeFile(folder + std::to_string(pages.size()) + ".png", encoding);
    const CMemory index = writeFontCacheIndex(entries);
    const std::string name = folder + "index.dat";
    if (writeFileAtomically(
            name, std::string_view(reinterpret_cast<const char*>(index.data()), index.size()),
            encoding)) {
        logName(log, "フォントキャッシュを「", name, "」に書き出せません。");
        return true;
    }
    return false;
}

bool restoreFontCache(const std::string& folder, IGraphicsRenderer& renderer,
                      CImageLoaders& loaders, IScenarioLog* log) {
    CFileFactory& files = *loaders.fileFactory();
    std::vector<std::shared_ptr<ISurface>> surfaces;
    std::vector<CFontCachePage> pages;
    for (std::uint32_t n = 0; n < kMaxPages; ++n) {
        const std::string name = folder + std::to_string(n) + ".png";
        const std::shared_ptr<CFile> file = files.create();
        // The scan ends at the first page that does not open, so page numbers have no gaps.
        if (!file || file->open(name)) break;
        std::shared_ptr<ISurface> surface = renderer.createSurface();
        // A page that does not decode, or not as 32-bit colour with alpha, keeps its number
        // (the index counts on it) but no tile is placed on it.
        if (!surface || loaders.load(*surface, *file) || surface->format() != kSurfaceFormatAlpha) {
            logName(log, "フォントキャッシュの画像「", name, "」が読めません。");
            surface.reset();
        }
        // An unreadable page gets size 0 x 0, so pixelInside rejects every entry naming it and its
        // null surface is never inserted.
        pages.push_back(surface ? CFontCachePage{surface->width(), surface->height()}
                                : CFontCachePage{});
        surfaces.push_back(std::move(surface));
    }

    const std::string name = folder + "index.dat";
    std::string bytes;
    bool tooLarge = false;
    // Without an index nothing is restored, even if pages loaded.
    if (!readIndexFile(files, name, bytes, tooLarge)) return true;
    std::vector<CFontCacheEntry> entries;
    const bool damaged =
        tooLarge || readFontCacheIndex(CMemory::copyOf(bytes.data(), bytes.size()), pages, entries);
    if (damaged)
        logName(log, "フォントキャッシュの索引「", name,
                "」が壊れています。読めたグリフだけを使います。");
    CGlyphCache& cache = CGlyphCache::instance();
    for (const CFontCacheEntry& e : entries)
        cache.insert(e.key,
                     CGlyphTile{surfaces[e.page], TRectF(e.left, e.top, e.right - e.left + 1.0f,
                                                         e.bottom - e.top + 1.0f)});
    // True when no tile was restored, including when every entry was rejected.
    return entries.empty();
}

}  // namespace velmira
