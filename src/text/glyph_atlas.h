#pragma once

#include <cstddef>
#include <memory>

#include "render/graphics_renderer.h"
#include "text/glyph_source.h"

namespace velmira {

// A shelf packer over 32-bit pages of 512 x 512 pixels made by the graphics renderer. Tiles
// are placed left to right on a shelf, one pixel apart; a tile that does not fit the page
// width starts a new shelf one pixel below the tallest tile of the last, and one that does
// not fit the page height starts a new page. The old page lives on through its tiles.
// Nothing is ever evicted.
class CGlyphAtlas {
public:
    static constexpr int kPageSize = 512;

    explicit CGlyphAtlas(std::shared_ptr<IGraphicsRenderer> renderer, int pageWidth = kPageSize,
                         int pageHeight = kPageSize);

    // Reserves a tile of `width` x `height` (its pixels are transparent black). An empty tile
    // when the size does not fit a page or no page can be made.
    CGlyphTile allocate(int width, int height);

    int pageWidth() const { return pageWidth_; }
    int pageHeight() const { return pageHeight_; }
    // Bytes of the pages made so far (width x height x 4 each).
    std::size_t pageBytes() const { return pageBytes_; }

private:
    bool newPage();

    std::shared_ptr<IGraphicsRenderer> renderer_;
    int pageWidth_;
    int pageHeight_;
    std::shared_ptr<ISurface> page_;
    int x_ = 0;
    int y_ = 0;
    int shelfHeight_ = 0;
    std::size_t pageBytes_ = 0;
};

}  // namespace velmira
