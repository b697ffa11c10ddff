/*
 * Packs tiles into renderer-made pages with a cursor. allocate moves to a new shelf on width
 * overflow and calls newPage when there is no page or on height overflow. newPage resets the
 * cursor to the top left.
 */
#include "text/glyph_atlas.h"

#include <algorithm>

namespace velmira {

CGlyphAtlas::CGlyphAtlas(std::shared_ptr<IGraphicsRenderer> renderer, int pageWidth, int pageHeight)
    : renderer_(std::move(renderer)), pageWidth_(pageWidth), pageHeight_(pageHeight) {}

bool CGlyphAtlas::newPage() {
    std::shared_ptr<ISurface> page = renderer_ ? renderer_->createSurface() : nullptr;
    // create returns true on failure; the current page and cursor then stay as they were.
    if (!page || page->create(pageWidth_, pageHeight_, kSurfaceFormatAlpha, false)) return true;
    page->lock();
    page->clear();
    page_ = std::move(page);
    // With 512 x 512 pages, each page adds 1,048,576 bytes.
    pageBytes_ += static_cast<std::size_t>(pageWidth_) * pageHeight_ * 4;
    x_ = y_ = 0;
    return false;
}

CGlyphTile CGlyphAtlas::allocate(int width, int height) {
    // A tile larger than a page would be placed across the page's edge.
    if (width <= 0 || height <= 0 || width > pageWidth_ || height > pageHeight_) return {};
    // Example: on a 512-wide page at x_ 500, a 20-wide tile needs 520 > 512, so it starts a new
    // shelf at x_ 0.
    if (x_ + width > pageWidth_) {
        y_ += shelfHeight_ + 1;
        x_ = 0;
        shelfHeight_ = 0;
    }
    if ((!page_ || y_ + height > pageHeight_) && newPage()) return {};
    shelfHeight_ = std::max(shelfHeight_, height);
    CGlyphTile tile{page_, TRectF(static_cast<float>(x_), static_cast<float>(y_),
                                  static_cast<float>(width), static_cast<float>(height))};
    x_ += width + 1;
    return tile;
}

}  // namespace velmira
