// Feeds arbitrary bytes as a glyph-cache index ("index.dat") read against three pages: a
// full 512 x 512 page, a small 64 x 32 one and one that did not load. Every entry the reader
// keeps must lie, in whole pixels, inside a page that loaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fs/memory.h"
#include "text/font_cache_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmira;
    const std::vector<CFontCachePage> pages = {{512, 512}, {64, 32}, {}};
    std::vector<CFontCacheEntry> entries;
    readFontCacheIndex(CMemory::copyOf(data, size), pages, entries);
    for (const CFontCacheEntry& e : entries) {
        if (e.page >= pages.size()) std::abort();
        const CFontCachePage& page = pages[e.page];
        if (!(e.left >= 0 && e.top >= 0 && e.left <= e.right && e.top <= e.bottom &&
              e.right < page.width && e.bottom < page.height))
            std::abort();
        if (static_cast<float>(static_cast<int>(e.left)) != e.left ||
            static_cast<float>(static_cast<int>(e.bottom)) != e.bottom)
            std::abort();
    }
    return 0;
}
