// The text layer: construction, its settings, and drawing the page through the display tree.

#include "text/text_layer.h"

#include <algorithm>

#include "common/charset.h"
#include "display/tween_registry.h"
#include "render/graphics_renderer.h"

namespace velmira {

// Encodings other than EUC-JP and UTF-8 fall to the default branch, which returns the same bytes
// as the face and rubyFace initialisers in CProperty.
std::string CTextLayer::CProperty::defaultFace(int encoding) {
    switch (encoding) {
        case kCharsetEucJp:
            return "\xA3\xCD\xA3\xD3 \xA5\xB4\xA5\xB7\xA5\xC3\xA5\xAF";
        case kCharsetUtf8:
            return "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
        default:
            return "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E";
    }
}

// With the defaults this is 8 + 0 + 0 + 2×0 + 0 = 8; outline widths count twice, so rubyOutline 1
// makes it 10.
float CTextLayer::CProperty::baseTop() const {
    return static_cast<float>(rubySize) + spaceTop + static_cast<float>(rubyShadow) +
           2.0f * static_cast<float>(rubyOutline) + spaceMiddle;
}

// With the defaults this is 8 + 24 = 32; outline 2 adds 4, giving 36.
float CTextLayer::CProperty::lineHeight() const {
    return baseTop() + static_cast<float>(size) + static_cast<float>(shadow) +
           2.0f * static_cast<float>(outline) + spaceBottom;
}

CTextLayer::CTextLayer(std::shared_ptr<IGraphicsRenderer> renderer,
                       std::shared_ptr<IGlyphSource> glyphs, int encoding, CTweenRegistry* tweens)
    : glyphs_(std::move(glyphs)),
      encoding_(encoding),
      tweens_(tweens),
      head_(defaultHeadSet(encoding)),
      foot_(defaultFootSet(encoding)) {
    // The mouse source is read before the renderer is moved into setRenderer, after which the
    // local pointer is empty.
    if (renderer) setMouseSource(renderer->mouseSource());
    setRenderer(std::move(renderer));
    // setProperty runs while lines_ is still empty, so its repositioning loop does nothing here.
    // resetPage comes last, so the first line is positioned under the final property.
    property_.face = property_.rubyFace = CProperty::defaultFace(encoding);
    setProperty(property_);
    resetPage();
}

CTextLayer::~CTextLayer() = default;

void CTextLayer::copyTextSettings(const CTextLayer& other, bool copyProperties) {
    // The mouse source and the random source are copied even without copyProperties. Lines,
    // carried blocks and open indents never are, because the copy's constructor has already
    // started an empty page.
    setMouseSource(other.mouseSource_);
    random_ = other.random_;
    if (!copyProperties) return;
    copyLayerProperties(other);
    property_ = other.property_;
    head_ = other.head_;
    foot_ = other.foot_;
    wordParts_ = other.wordParts_;
    openers_ = other.openers_;
    indentPairs_ = other.indentPairs_;
    indentNesting_ = other.indentNesting_;
    indentLineLimit_ = other.indentLineLimit_;
}

std::shared_ptr<IDisplayObject> CTextLayer::clone(bool copyProperties) const {
    auto copy = std::make_shared<CTextLayer>(renderer_, glyphs_, encoding_, tweens_);
    copy->copyTextSettings(*this, copyProperties);
    return copy;
}

float CTextLayer::width() const {
    return property_.vertical ? property_.height : property_.width;
}

float CTextLayer::height() const {
    return property_.vertical ? property_.width : property_.height;
}

// Disappearing lines are included so that a running clear keeps reporting changes until
// pruneDisappearing removes them.
int CTextLayer::changes() const {
    int bits = CLayer::changes();
    for (const auto& line : disappearing_)
        bits |= line->changes();
    for (const auto& line : lines_)
        bits |= line->changes();
    return bits;
}

void CTextLayer::commitChanges() {
    CLayer::commitChanges();
    for (const auto& line : disappearing_)
        line->commitChanges();
    for (const auto& line : lines_)
        line->commitChanges();
}

void CTextLayer::onUpdate(const CMatrix2D& worldMatrix, float alpha, int changes) {
    pruneDisappearing();
    CLayer::onUpdate(worldMatrix, alpha, changes);
}

void CTextLayer::onDraw(const CMatrix2D& worldMatrix, float alpha, int changes) {
    // Pruning first means lines whose clear has ended are neither drawn nor updated. The page
    // lines are drawn after the disappearing ones, so they come out on top.
    pruneDisappearing();
    CLayer::onDraw(worldMatrix, alpha, changes);
    for (const auto& line : disappearing_)
        line->draw(worldMatrix, alpha);
    for (const auto& line : lines_)
        line->draw(worldMatrix, alpha);
}

void CTextLayer::setProperty(const CProperty& property) {
    // property_ is stored before the anchors are computed because width() and height() read
    // property_.vertical. For example, a box of 560×120 turned vertical centres at (60, 280).
    property_ = property;
    const CProperty& p = property_;
    setLeft(p.left);
    setTop(p.top);
    setAnchorX(p.anchorCenter ? width() / 2 : p.entireAnchorX);
    setAnchorY(p.anchorCenter ? height() / 2 : p.entireAnchorY);
    setAlpha(p.entireAlpha);
    setXScale(p.entireXScale);
    setYScale(p.entireYScale);
    setRotate(p.entireRotate);
    setVisible(p.visible);
    // The turn of vertical writing and the box it stands in hold for the whole page.
    for (const auto& line : lines_)
        positionLine(*line, line->layoutTop());
}

void CTextLayer::setProhibit(const CCharacterSet& head, const CCharacterSet& foot) {
    // An empty set restores the default set for the layer's encoding instead of leaving the set
    // empty.
    head_ = head.empty() ? defaultHeadSet(encoding_) : head;
    foot_ = foot.empty() ? defaultFootSet(encoding_) : foot;
}

void CTextLayer::setIndentPairs(const std::vector<CIndentPair>& pairs, bool nesting,
                                int lineLimit) {
    indentPairs_ = pairs;
    // openers_ is rebuilt from scratch, so openers from earlier pairs stop opening indents.
    // Indents that are already open in indents_ stay untouched.
    openers_.clear();
    for (const CIndentPair& pair : pairs)
        openers_.insert(pair.opener);
    indentNesting_ = nesting;
    indentLineLimit_ = lineLimit;
}

void CTextLayer::setWordParts(const CCharacterSet& parts) {
    wordParts_ = parts;
}

bool CTextLayer::hasText() const {
    // A line that holds only indent spacers counts zero characters, so a page of spacers reports
    // no text.
    return std::any_of(lines_.begin(), lines_.end(),
                       [](const auto& line) { return line->characterCount() > 0; });
}

std::string CTextLayer::carriedText() const {
    std::string text;
    for (const auto& block : carried_)
        text += block->text();
    return text;
}

float CTextLayer::indentPosition() const {
    // back() is the innermost indent, since indents are pushed as they open.
    return indents_.empty() ? 0.0f : indentRightEdge(indents_.back());
}

std::uint32_t CTextLayer::randomBelow(std::uint32_t bound) {
    // Bounds 0 and 1 return 0 without consuming either generator.
    if (bound <= 1) return 0;
    const std::uint32_t value =
        random_ ? random_(bound)
                : std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(ownRandom_);
    // This clamps an injected generator that overshoots: with bound 5 and random_ returning 7, the
    // result is 4.
    return std::min(value, bound - 1);
}

// carried_ is kept, so blocks waiting for the next page survive the reset.
void CTextLayer::resetPage() {
    lines_.clear();
    lineIndex_ = 0;
    y_ = 0;
    counter_ = 0;
    mark_ = 0;
    lineStart_ = true;
    retry_ = false;
    indents_.clear();
    // The page always has one current line, at index 0 and top 0.
    lines_.push_back(makeLine());
    positionLine(*lines_.back(), 0);
    markChanged(kChangeContent);
}

}  // namespace velmira
