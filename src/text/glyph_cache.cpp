/*
 * Holds the process's single glyph cache: a map of tiles by the full key, and one atlas per size
 * bucket, made on demand.
 */
#include "text/glyph_cache.h"

#include <functional>

namespace velmira {

std::size_t CGlyphKeyHash::operator()(const CGlyphKey& key) const noexcept {
    std::size_t h = std::hash<std::string>{}(key.face);
    const auto mix = [&h](std::uint64_t v) {
        // Folds a value into h the hash_combine way; packing two 32-bit fields per value covers
        // every key field in four mixes.
        h ^= std::hash<std::uint64_t>{}(v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    };
    mix(static_cast<std::uint32_t>(key.size) | std::uint64_t{key.codeAndStyle} << 32);
    mix(static_cast<std::uint32_t>(key.shadow) |
        std::uint64_t{static_cast<std::uint32_t>(key.outline)} << 32);
    mix(key.colour | std::uint64_t{key.shadowColour} << 32);
    mix(key.outlineColour);
    return h;
}

CGlyphCache& CGlyphCache::instance() {
    static CGlyphCache cache;
    return cache;
}

const CGlyphTile* CGlyphCache::find(const CGlyphKey& key) const {
    const auto it = tiles_.find(key);
    return it == tiles_.end() ? nullptr : &it->second;
}

void CGlyphCache::insert(const CGlyphKey& key, CGlyphTile tile) {
    tiles_.insert_or_assign(key, std::move(tile));
}

CGlyphAtlas& CGlyphCache::atlas(int size, const std::shared_ptr<IGraphicsRenderer>& renderer) {
    // Sizes 16 to 23 share bucket 2; size 24 starts bucket 3.
    const int bucket = size / 8;
    auto it = atlases_.find(bucket);
    // Only the first call's renderer makes the atlas; later renderers are ignored.
    if (it == atlases_.end()) it = atlases_.emplace(bucket, CGlyphAtlas(renderer)).first;
    return it->second;
}

std::size_t CGlyphCache::pageBytes() const {
    std::size_t bytes = 0;
    for (const auto& [bucket, atlas] : atlases_)
        bytes += atlas.pageBytes();
    return bytes;
}

void CGlyphCache::reset() {
    tiles_.clear();
    // Tiles already handed out still hold their pages.
    atlases_.clear();
}

}  // namespace velmira
