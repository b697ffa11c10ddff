// Blocks and characters: making a unit's block with its ruby, and its characters' glyphs.

#include "text/character_code.h"
#include "text/text_layer.h"

namespace velmira {

using COneBlock = CTextLayer::COneBlock;
using COneChar = CTextLayer::COneChar;

namespace {

// An attached layer stands just past the block's right edge.
CMatrix2D attachedMatrix(const CMatrix2D& blockMatrix, float blockWidth) {
    CMatrix2D matrix = blockMatrix;
    matrix.translate(blockWidth, 0);
    return matrix;
}

}  // namespace

// A block reports itself changed when it, any character or its attached layer changed, so one
// check at the block covers them all.
int COneBlock::changes() const {
    int bits = CDisplayObject::changes();
    for (const auto& c : base_)
        bits |= c->changes();
    for (const auto& c : ruby_)
        bits |= c->changes();
    if (attached_) bits |= attached_->changes();
    return bits;
}

// Commits every child that changes() gathers from, so no child's bits are left to report again.
void COneBlock::commitChanges() {
    CDisplayObject::commitChanges();
    for (const auto& c : base_)
        c->commitChanges();
    for (const auto& c : ruby_)
        c->commitChanges();
    if (attached_) attached_->commitChanges();
}

// Children get the block's own world matrix; each character's left and top, set by lineUp, place
// it inside the block.
void COneBlock::onUpdate(const CMatrix2D& worldMatrix, float alpha, int) {
    for (const auto& c : base_)
        c->update(worldMatrix, alpha);
    for (const auto& c : ruby_)
        c->update(worldMatrix, alpha);
    if (attached_) attached_->update(attachedMatrix(worldMatrix, width_), alpha);
}

void COneBlock::onDraw(const CMatrix2D& worldMatrix, float alpha, int) {
    // Ruby characters draw first, so base glyphs cover them where the two overlap.
    for (const auto& c : ruby_)
        c->draw(worldMatrix, alpha);
    for (const auto& c : base_)
        c->draw(worldMatrix, alpha);
    if (attached_) attached_->draw(attachedMatrix(worldMatrix, width_), alpha);
}

void COneBlock::setAttached(std::shared_ptr<ILayer> layer) {
    attached_ = std::move(layer);
    // Marks the block changed so the new layer is drawn even though no character changed.
    markChanged(kChangeContent);
}

void COneBlock::setSize(float width, float height) {
    width_ = width;
    height_ = height;
    // Whole-block tweens scale and turn the block about its middle.
    setAnchorX(width / 2);
    setAnchorY(height / 2);
}

void COneBlock::setText(std::string_view text, std::string_view ruby) {
    text_.assign(text);
    rubyText_.assign(ruby);
}

void COneBlock::addChar(std::shared_ptr<COneChar> character) {
    // A plain back-pointer: the block holds its characters through shared pointers, not the
    // reverse.
    character->block_ = this;
    (character->isRuby() ? ruby_ : base_).push_back(std::move(character));
}

// Base characters come before ruby; a block with neither gives -1.
int COneBlock::firstSequence() const {
    if (!base_.empty()) return base_.front()->sequence();
    if (!ruby_.empty()) return ruby_.front()->sequence();
    return -1;
}

// Layout position and offset are kept apart and summed: layout x 100 with offset -4 puts the left
// at 96, and either can change later without losing the other.
void COneBlock::setLayoutPosition(float x, float y) {
    layoutX_ = x;
    layoutY_ = y;
    setLeft(x + offsetX_);
    setTop(y + offsetY_);
}

void COneBlock::setOffsetX(float v) {
    offsetX_ = v;
    setLeft(layoutX_ + v);
}

void COneBlock::setOffsetY(float v) {
    offsetY_ = v;
    setTop(layoutY_ + v);
}

int COneChar::changes() const {
    int bits = CDisplayObject::changes();
    if (glyph_) bits |= glyph_->changes();
    return bits;
}

void COneChar::commitChanges() {
    CDisplayObject::commitChanges();
    if (glyph_) glyph_->commitChanges();
}

void COneChar::onUpdate(const CMatrix2D& worldMatrix, float alpha, int) {
    if (glyph_) glyph_->update(worldMatrix, alpha);
}

void COneChar::onDraw(const CMatrix2D& worldMatrix, float alpha, int) {
    if (glyph_) glyph_->draw(worldMatrix, alpha);
}

void COneChar::setGlyph(std::shared_ptr<ILayer> glyph) {
    glyph_ = std::move(glyph);
    markChanged(kChangeContent);
}

std::shared_ptr<ILayer> CTextLayer::makeGlyphLayer(const CGlyphTile& tile) {
    std::shared_ptr<ILayer> glyph;
    // A layer from the renderer is used when it makes one; otherwise a plain layer is made with
    // the text layer's mouse source.
    if (renderer_) glyph = renderer_->createLayer();
    if (!glyph) {
        auto layer = std::make_shared<CLayer>();
        layer->setMouseSource(mouseSource_);
        glyph = std::move(layer);
    }
    glyph->setSurface(tile.surface);
    glyph->setClipRect(tile.rect);
    // Anchored at the tile's middle, so per-glyph scale and rotation turn each glyph about its
    // centre.
    glyph->setAnchorX(tile.rect.width() / 2);
    glyph->setAnchorY(tile.rect.height() / 2);
    glyph->setLayerMode(property_.layerMode);
    glyph->setAlpha(property_.alpha);
    glyph->setXScale(property_.xScale);
    glyph->setYScale(property_.yScale);
    glyph->setRotate(property_.rotate);
    return glyph;
}

void CTextLayer::initChar(COneChar& character, std::uint16_t code, bool ruby,
                          const CGlyphTile& tile) {
    // Sequences count up across every character this layer makes, in creation order.
    character.sequence_ = counter_++;
    character.code_ = code;
    character.ruby_ = ruby;
    float width = 0;
    // An empty tile gets no glyph layer and zero width, but its advance still includes the
    // kerning.
    if (!tile.empty()) {
        character.setGlyph(makeGlyphLayer(tile));
        width = tile.rect.width();
        character.restAlpha_ = property_.alpha;
        character.restXScale_ = property_.xScale;
        character.restYScale_ = property_.yScale;
        character.restRotate_ = character.glyph()->rotate();
    }
    // Kerning is part of each advance: a 22-wide glyph with kerning 2 advances 24.
    character.advance_ = width + (ruby ? property_.rubyKerning : property_.kerning);
}

std::shared_ptr<COneChar> CTextLayer::makeChar(std::uint16_t code, bool ruby) {
    auto character = std::make_shared<COneChar>();
    initChar(
        *character, code, ruby,
        glyphs_->renderGlyph(code, property_.color, property_.shadowColor, property_.outlineColor));
    return character;
}

namespace {

// Positions characters one after another from `x`, with `gap` before each and after the
// last.
void lineUp(const std::vector<std::shared_ptr<COneChar>>& chars, float x, float gap, float y) {
    for (const auto& c : chars) {
        x += gap;
        c->setLeft(x);
        c->setTop(y);
        x += c->advance();
    }
}

}  // namespace

std::shared_ptr<COneBlock> CTextLayer::makeBlock(std::string_view text, std::string_view ruby) {
    const CProperty& p = property_;
    auto block = std::make_shared<COneBlock>();
    block->setText(text, ruby);
    block->color = p.color;
    block->shadowColor = p.shadowColor;
    block->outlineColor = p.outlineColor;
    block->style = p.style;

    // 1. The flags of a single character.
    std::size_t length = 0;
    characterCode(text, 0, encoding_, &length);
    // Flags apply only when the text is one whole character, that is, when its first character
    // runs to the end of the text.
    if (length != 0 && length == text.size()) {
        int flags = 0;
        // Head and foot flags are skipped at a line start.
        if (!lineStart_) {
            if (head_.contains(text)) flags |= kFlagHead;
            if (foot_.contains(text)) flags |= kFlagFoot;
        }
        if (openers_.contains(text)) {
            flags |= kFlagOpensIndent;
        } else if (!indents_.empty() && indents_.back().closer == text) {
            flags |= kFlagClosesIndent;
        }
        block->setFlags(flags);
    }

    // 2. The characters, base then ruby, each in its own font.
    const bool bold = (p.style & CProperty::kStyleBold) != 0;
    const bool italic = (p.style & CProperty::kStyleItalic) != 0;
    auto makeChars = [&](std::string_view chars, const std::string& face, int size, int shadow,
                         int outline, bool isRuby) {
        float sum = 0;
        // setFont reports failure as true; an empty part, or a face that cannot be set, adds no
        // characters and gives width 0.
        if (chars.empty() || glyphs_->setFont(face, size, bold, italic)) return sum;
        glyphs_->setUnderline((p.style & CProperty::kStyleUnderline) != 0);
        glyphs_->setStrikeout((p.style & CProperty::kStyleStrikeout) != 0);
        glyphs_->setShadow(shadow);
        glyphs_->setOutline(outline);
        std::size_t pos = 0;
        while (pos < chars.size()) {
            std::size_t n = 0;
            const std::uint16_t code = characterCode(chars, pos, encoding_, &n);
            std::shared_ptr<COneChar> c = makeChar(code, isRuby);
            sum += c->advance();
            block->addChar(std::move(c));
            pos += n;
        }
        return sum;
    };
    const float baseSum = makeChars(text, p.face, p.size, p.shadow, p.outline, false);
    const float rubySum =
        makeChars(ruby, p.rubyFace, p.rubySize, p.rubyShadow, p.rubyOutline, true);

    // 3. Widths: the wider of base and ruby sets the block's width, and the narrower is spread
    // over it with equal gaps before, between and after its characters.
    const auto& base = block->baseChars();
    const auto& rubies = block->rubyChars();
    // The kerning after the last character is dropped, so b and r measure from the first glyph to
    // the end of the last: two base characters of advance 26 with kerning 2 give b = 52 - 2 = 50.
    const float b = base.empty() ? 0 : baseSum - p.kerning;
    const float r = rubies.empty() ? 0 : rubySum - p.rubyKerning;
    const float baseY = p.baseTop();
    const float rubyY = p.spaceTop;
    float width;
    if (r <= b) {
        width = baseSum;
        lineUp(base, 0, 0, baseY);
        // The narrower part's gaps split the difference: with b = 50, r = 32 and three ruby
        // characters, the gap is (50 - 32) / 4 = 4.5, placed before each character.
        const float gap = r == b ? 0 : (b - r) / static_cast<float>(rubies.size() + 1);
        lineUp(rubies, 0, gap, rubyY);
    } else {
        // When the ruby is wider, the block takes the ruby's width and the base is spread the same
        // way.
        width = rubySum;
        lineUp(rubies, 0, 0, rubyY);
        lineUp(base, 0, (r - b) / static_cast<float>(base.size() + 1), baseY);
    }

    // 4. Height: the ruby band and the base.
    block->setSize(width, p.lineHeight());
    return block;
}

}  // namespace velmira
