/*
 * Extends the text layer with links. beginLink opens a link, and makeChar ties each character made
 * while it is open to it. Each frame, onUpdate maps the pointer into layer coordinates and hovers
 * the first enabled link whose per-line rectangles contain it. A click there goes to that link's
 * handler. Links hold only weak references to their characters and recompute their rectangles from
 * those still on a line; resetPage drops every link with the page.
 */
#include "text/linkable_text_layer.h"

#include <algorithm>
#include <cmath>

namespace velmira {

CLinkableTextLayer::CLinkableTextLayer(std::shared_ptr<IGraphicsRenderer> renderer,
                                       std::shared_ptr<IGlyphSource> glyphs, int encoding,
                                       CTweenRegistry* tweens)
    : CTextLayer(std::move(renderer), std::move(glyphs), encoding, tweens) {}

CLinkableTextLayer::~CLinkableTextLayer() = default;

std::shared_ptr<IDisplayObject> CLinkableTextLayer::clone(bool copyProperties) const {
    // The copy starts with empty links_, so only the text settings carry over.
    auto copy = std::make_shared<CLinkableTextLayer>(renderer(), glyphSource(), encoding(),
                                                     tweenRegistry());
    copy->copyTextSettings(*this, copyProperties);
    return copy;
}

void CLinkableTextLayer::resetPage() {
    // The hover, the open link and the list are all dropped before the base page reset, so no
    // pointer into the old page's links stays behind.
    hovered_.reset();
    open_.reset();
    links_.clear();
    CTextLayer::resetPage();
}

std::shared_ptr<CTextLayer::COneChar> CLinkableTextLayer::makeChar(std::uint16_t code, bool ruby) {
    // Outside a link, characters are plain ones from the base class.
    if (!open_) return CTextLayer::makeChar(code, ruby);
    const CProperty& p = property_;
    auto character = std::make_shared<CLinkableOneChar>();
    character->link_ = open_;
    character->normal_ = glyphs_->renderGlyph(code, p.color, p.shadowColor, p.outlineColor);
    // The hover look is rendered now, while the glyph source has the character's font.
    character->hover_ =
        open_->highlighted
            ? glyphs_->renderGlyph(code, open_->color, open_->shadowColor, open_->outlineColor)
            : character->normal_;
    // The character is set up with its normal tile, so it first appears in its own look.
    initChar(*character, code, ruby, character->normal_);
    // The link keeps only a weak reference; the character stays owned by the page.
    open_->chars_.push_back(character);
    return character;
}

void CLinkableTextLayer::beginLink(std::shared_ptr<COneLink> link) {
    // Ending first closes a link left open. links_ keeps begin order, which decides which of two
    // overlapping links onUpdate picks.
    endLink();
    open_ = link;
    links_.push_back(std::move(link));
}

void CLinkableTextLayer::beginLink(CLinkHandler handler, CScriptBlock record) {
    auto link = std::make_shared<COneLink>();
    link->handler = std::move(handler);
    link->record = std::move(record);
    beginLink(std::move(link));
}

void CLinkableTextLayer::beginHighlightedLink(CLinkHandler handler, CScriptBlock record,
                                              std::uint32_t color, std::uint32_t shadowColor,
                                              std::uint32_t outlineColor) {
    auto link = std::make_shared<COneLink>();
    link->handler = std::move(handler);
    link->record = std::move(record);
    link->highlighted = true;
    link->color = color;
    link->shadowColor = shadowColor;
    link->outlineColor = outlineColor;
    beginLink(std::move(link));
}

void CLinkableTextLayer::endLink() {
    open_.reset();
}

void CLinkableTextLayer::enableLinks() {
    for (const auto& link : links_)
        link->enabled = true;
}

void CLinkableTextLayer::disableLinks() {
    for (const auto& link : links_)
        link->enabled = false;
    // Clearing the hover returns a highlighted link's characters to their own tiles.
    hover(nullptr);
}

void CLinkableTextLayer::hover(const std::shared_ptr<COneLink>& link) {
    // Tiles are swapped only when the hovered link changes, not on every frame.
    if (link == hovered_) return;
    if (hovered_) hovered_->setHighlight(false);
    hovered_ = link;
    if (hovered_) hovered_->setHighlight(true);
}

void CLinkableTextLayer::onUpdate(const CMatrix2D& worldMatrix, float alpha, int changes) {
    // The base update runs first; the hit test then uses inverseWorld() as it stands after it.
    CTextLayer::onUpdate(worldMatrix, alpha, changes);
    std::shared_ptr<COneLink> over;
    const std::shared_ptr<IMouseSource>& mouse = mouseSource();
    if (mouse && !links_.empty()) {
        // The pointer in the layer's own coordinates.
        const TPointF p = mouse->mouseTargetPosition();
        const float x = inverseWorld().mapX(p.x(), p.y());
        const float y = inverseWorld().mapY(p.x(), p.y());
        for (const auto& link : links_) {
            // The first enabled link in begin order that contains the point wins.
            if (link->enabled && link->contains(x, y)) {
                over = link;
                break;
            }
        }
    }
    // A null link also passes through hover, so leaving every link removes the highlight.
    hover(over);
    // takeClick is asked only while a link is under the pointer. A link without a handler still
    // takes the click.
    if (over && mouse->takeClick() && over->handler) {
        // The handler may clear the page and with it the link: call a copy.
        const CLinkHandler handler = over->handler;
        const CScriptBlock record = over->record;
        handler(record);
    }
}

std::vector<std::shared_ptr<CLinkableTextLayer::CLinkableOneChar>>
CLinkableTextLayer::COneLink::characters() const {
    std::vector<std::shared_ptr<CLinkableOneChar>> out;
    // Expired characters and those not yet placed in a block on a line are left out.
    for (const auto& weak : chars_) {
        std::shared_ptr<CLinkableOneChar> c = weak.lock();
        if (c && c->block() && c->block()->line()) out.push_back(std::move(c));
    }
    return out;
}

std::vector<TRectF> CLinkableTextLayer::COneLink::hitRects() const {
    struct CBounds {
        const COneLine* line;
        float left, top, right, bottom;
    };
    std::vector<CBounds> bounds;
    for (const auto& c : characters()) {
        const std::shared_ptr<ILayer>& glyph = c->glyph();
        if (!glyph) continue;
        const COneBlock& block = *c->block();
        const COneLine& line = *block.line();
        // The character's cell in its line, turned as the line is.
        CMatrix2D m;
        // Mapping all four corners through the line's transform gives, for a rotated line, the
        // axis-aligned box around the turned cell.
        line.applyLocalTransform(m);
        const float x0 = block.layoutX() + c->left(), y0 = block.layoutY() + c->top();
        const float x1 = x0 + glyph->width(), y1 = y0 + glyph->height();
        const float xs[4] = {x0, x1, x1, x0};
        const float ys[4] = {y0, y0, y1, y1};
        // Infinite starting bounds let the first corner set all four edges.
        CBounds b{&line, INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (int i = 0; i < 4; ++i) {
            const float x = m.mapX(xs[i], ys[i]), y = m.mapY(xs[i], ys[i]);
            b.left = std::min(b.left, x);
            b.top = std::min(b.top, y);
            b.right = std::max(b.right, x);
            b.bottom = std::max(b.bottom, y);
        }
        // Only the previous entry is merged into. Characters on lines A, A, B give two rectangles,
        // and A, B, A would give three.
        if (!bounds.empty() && bounds.back().line == &line) {
            CBounds& last = bounds.back();
            last.left = std::min(last.left, b.left);
            last.top = std::min(last.top, b.top);
            last.right = std::max(last.right, b.right);
            last.bottom = std::max(last.bottom, b.bottom);
        } else {
            bounds.push_back(b);
        }
    }
    std::vector<TRectF> rects;
    for (const CBounds& b : bounds)
        rects.emplace_back(b.left, b.top, b.right - b.left, b.bottom - b.top);
    return rects;
}

bool CLinkableTextLayer::COneLink::contains(float x, float y) const {
    for (const TRectF& r : hitRects()) {
        // Half-open edges: a point at exactly left + width is outside.
        if (x >= r.left() && x < r.left() + r.width() && y >= r.top() && y < r.top() + r.height())
            return true;
    }
    return false;
}

void CLinkableTextLayer::COneLink::setHighlight(bool on) {
    // Links without hover colours keep their characters' tiles unchanged.
    if (!highlighted) return;
    for (const auto& weak : chars_) {
        if (const std::shared_ptr<CLinkableOneChar> c = weak.lock()) c->setHighlight(on);
    }
}

void CLinkableTextLayer::CLinkableOneChar::setHighlight(bool on) {
    const std::shared_ptr<ILayer>& layer = glyph();
    const CGlyphTile& tile = on ? hover_ : normal_;
    // With no glyph layer, or an empty tile (code 0 or a missing glyph), the glyph is left as it
    // is.
    if (!layer || tile.empty()) return;
    layer->setSurface(tile.surface);
    layer->setClipRect(tile.rect);
}

}  // namespace velmira
