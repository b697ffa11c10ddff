#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "render/graphics_renderer.h"
#include "text/glyph_atlas.h"
#include "text/glyph_source.h"

namespace velmira {

// What makes a glyph tile different from another: the face name, size, shadow and outline
// widths, the three colours, and the code with the style flags above it.
struct CGlyphKey {
    std::string face;
    std::int32_t size = 0;
    std::int32_t shadow = 0;
    std::int32_t outline = 0;
    std::uint32_t colour = 0;
    std::uint32_t shadowColour = 0;
    std::uint32_t outlineColour = 0;
    std::uint32_t codeAndStyle = 0;  // code + style flags x 65536

    bool operator==(const CGlyphKey&) const = default;
};

struct CGlyphKeyHash {
    std::size_t operator()(const CGlyphKey& key) const noexcept;
};

// The process's glyph tiles and the atlases they are packed into, one atlas per size bucket
// (size / 8), made at first use. Tiles and pages live until the process ends (tests reset
// them).
class CGlyphCache {
public:
    using Tiles = std::unordered_map<CGlyphKey, CGlyphTile, CGlyphKeyHash>;

    static CGlyphCache& instance();

    // The cached tile of `key`, or nullptr.
    const CGlyphTile* find(const CGlyphKey& key) const;
    // Inserts or replaces the tile of `key`.
    void insert(const CGlyphKey& key, CGlyphTile tile);
    const Tiles& tiles() const { return tiles_; }

    // The atlas of the size bucket of `size`, made with `renderer` at first use.
    CGlyphAtlas& atlas(int size, const std::shared_ptr<IGraphicsRenderer>& renderer);
    // Bytes of every atlas page made so far.
    std::size_t pageBytes() const;

    // Forgets every tile and atlas.
    void reset();

private:
    Tiles tiles_;
    std::map<int, CGlyphAtlas> atlases_;
};

}  // namespace velmira
