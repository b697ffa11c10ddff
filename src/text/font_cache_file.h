#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/memory.h"
#include "render/graphics_renderer.h"
#include "render/image_loaders.h"
#include "text/glyph_cache.h"

namespace velmira {

class IScenarioLog;

// The glyph cache written to a folder: the atlas pages its tiles use as "0.png", "1.png", ...
// and "index.dat", the key, page number and rectangle (left, top, right, bottom, the last
// pixel included) of every tile.
struct CFontCacheEntry {
    CGlyphKey key;
    std::uint32_t page = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
};

// The size of a restored page; 0 x 0 for one that could not be read.
struct CFontCachePage {
    int width = 0;
    int height = 0;
};

// An index body (serializer, trailer table): the entry count, then per entry the face,
// size, shadow, outline, colour, shadow colour, outline colour, code with style, page
// number, and the rectangle as four floats.
CMemory writeFontCacheIndex(const std::vector<CFontCacheEntry>& entries);

// Reads an index body from disk, which is not trusted: the entry count is bounded by the
// bytes there, and an entry is kept only when its page is in `pages` and usable and its
// rectangle is whole pixels inside that page. True when anything was damaged (entries
// skipped, or reading stopped early); `out` then holds the entries read up to there.
bool readFontCacheIndex(const CMemory& body, const std::vector<CFontCachePage>& pages,
                        std::vector<CFontCacheEntry>& out);

// Writes the process's glyph cache to `folder` (an engine path in `encoding` that ends in a
// separator; folders are made as needed). A page file after the last one written is
// removed, so a restore does not load a page of an older save. True on failure (logged).
bool saveFontCache(const std::string& folder, int encoding, IScenarioLog* log = nullptr);

// Reads a saved cache back through the file layer of `loaders`: the pages from "0.png" on
// until one is missing (each into a new surface of `renderer`), then "index.dat", whose
// tiles are inserted into the glyph cache (replacing tiles of the same key). Restored pages
// take no new glyphs. A folder without pages or index changes nothing; a damaged page or
// index is logged and restores what is intact. True when nothing could be restored.
bool restoreFontCache(const std::string& folder, IGraphicsRenderer& renderer,
                      CImageLoaders& loaders, IScenarioLog* log = nullptr);

}  // namespace velmira
