/*
 * Keeps each finished message page as three parallel deques (box and annotation, font stack, tag
 * history), so an index names the same page in all of them. writePage appends to all three and
 * dropOldestPage or restorePages trims all three together. replayPage rebuilds a page's text by
 * running its tags on a text layer. Page mode (openPageMode, stepPage, closeBacklog) replays one
 * page at a time on the live layer. Scroll mode (bind, then onUpdate and onDraw) stacks every page
 * vertically and keeps a cloned text layer only for pages that meet the visible area. A set live_
 * means page mode, and scroll-mode update and draw do nothing while it is set.
 */
#include "text/backlog.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace velmira {

namespace {

// A missing attribute counts as off, and so does the value "0"; any other value, including an
// empty one, counts as on.
bool isOn(const CScriptBlock& tag, std::string_view key) {
    return tag.hasAttribute(key) && tag.attribute(key) != "0";
}

// These are the tags that writePage drops when a page is kept without its fonts.
bool isFontTag(const std::string& name) {
    return name == "font" || name == "/font" || name == "fontinit";
}

// The layer's property with a tag's attributes applied.
CFontProperty propertyWith(const CTextLayer& layer, const CScriptBlock& tag) {
    // The encoding-built property first gets the layer's current property and then the tag's
    // attributes, so attributes the tag leaves out keep the layer's values.
    CFontProperty property(layer.encoding());
    static_cast<CTextLayer::CProperty&>(property) = layer.property();
    property.setFromAttributes(tag.attributes);
    return property;
}

// The outlines of the page's blocks and characters (their glyphs), as the layer draws them
// in its parent's space.
CQuadList pageOutlines(const CTextLayer& layer) {
    CQuadList quads;
    CMatrix2D layerMatrix;
    layer.applyLocalTransform(layerMatrix);
    for (const auto& line : layer.lines()) {
        CMatrix2D lineMatrix = layerMatrix;
        line->applyLocalTransform(lineMatrix);
        for (const auto& block : line->blocks()) {
            block->appendQuad(quads, lineMatrix, false);
            CMatrix2D blockMatrix = lineMatrix;
            block->applyLocalTransform(blockMatrix);
            // Base and ruby characters are both walked; a character without a glyph adds only its
            // own quad.
            for (const auto* chars : {&block->baseChars(), &block->rubyChars()}) {
                for (const auto& character : *chars) {
                    character->appendQuad(quads, blockMatrix, false);
                    if (!character->glyph()) continue;
                    CMatrix2D charMatrix = blockMatrix;
                    character->applyLocalTransform(charMatrix);
                    character->glyph()->appendQuad(quads, charMatrix, false);
                }
            }
        }
    }
    return quads;
}

// The axis-aligned bounds of `rect` under `matrix`.
TRectF transformedBounds(const TRectF& rect, const CMatrix2D& matrix) {
    // All four corners are mapped because a rotating or mirroring matrix can send any corner to
    // any extreme. The +1 keeps right and bottom inclusive, as in CPage: x from 0 to 9 gives a
    // width of 10.
    const float xs[2] = {rect.left(), rect.right()};
    const float ys[2] = {rect.top(), rect.bottom()};
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    for (const float x : xs) {
        for (const float y : ys) {
            const float mx = matrix.mapX(x, y), my = matrix.mapY(x, y);
            minX = std::min(minX, mx);
            maxX = std::max(maxX, mx);
            minY = std::min(minY, my);
            maxY = std::max(maxY, my);
        }
    }
    return TRectF(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

// The edges are inclusive, so rectangles that only touch still meet.
bool meets(const TRectF& a, const TRectF& b) {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
}

}  // namespace

CBackLog::CBackLog() = default;

CBackLog::~CBackLog() = default;

// ---- Pages ----

void CBackLog::writePage(const CTextLayer& layer,
                         const std::vector<CFontProperty>& fontStackAtPageStart,
                         const std::vector<CScriptBlock>& history, bool includeFont,
                         std::string annotation) {
    // A history without a print tag holds no text, so no page is kept.
    if (std::none_of(history.begin(), history.end(),
                     [](const CScriptBlock& tag) { return tag.name == "print"; }))
        return;
    // Dropping at kMaxPages before the push keeps the count at or below kMaxPages: writing the
    // 102nd page first drops the oldest.
    if (pages_.size() >= kMaxPages) dropOldestPage();

    CPage page;
    const CQuadList quads = pageOutlines(layer);
    if (!quads.empty()) {
        // The bounds start at the opposite extremes so the first point sets them. Without quads
        // the box stays at zero, which gives a height of 1.
        page.left = page.top = std::numeric_limits<float>::max();
        page.right = page.bottom = std::numeric_limits<float>::lowest();
        for (const CQuad& quad : quads) {
            for (const TPointF& point : quad) {
                page.left = std::min(page.left, point.x());
                page.top = std::min(page.top, point.y());
                page.right = std::max(page.right, point.x());
                page.bottom = std::max(page.bottom, point.y());
            }
        }
    }
    page.annotation = std::move(annotation);

    CFontStack fonts;
    CHistory kept;
    if (includeFont) {
        kept = history;
        // The entries the page reaches below its start: one for the page's own font, and one
        // more for each `/font` that closes a font opened before the page.
        std::size_t needed = 1;
        // For example, the tags "/font", "font", "/font", "/font" give needed = 3: the first and
        // last close fonts opened before the page, and the middle one closes the page's own font.
        int depth = 0;
        for (const CScriptBlock& tag : history) {
            if (tag.name == "font") {
                ++depth;
            } else if (tag.name == "/font") {
                if (depth > 0)
                    --depth;
                else
                    ++needed;
            }
        }
        const std::size_t taken = std::min(needed, fontStackAtPageStart.size());
        // The needed entries come from the top (end) of the stack. A stack shorter than needed is
        // taken whole.
        fonts.assign(fontStackAtPageStart.end() - static_cast<std::ptrdiff_t>(taken),
                     fontStackAtPageStart.end());
    } else {
        // The font stack stays empty here, so replayPage never sets a property and the page shows
        // in the target layer's own font.
        for (const CScriptBlock& tag : history)
            if (!isFontTag(tag.name)) kept.push_back(tag);
    }

    // A page written while scroll mode shows the backlog goes below the last one.
    if (laidOut_) {
        // scrollMax_ goes negative once the content is taller than the area. The new page gets no
        // layer until onUpdate finds it visible.
        page.offset = contentEnd_;
        contentEnd_ += page.height() + marginMiddle_;
        scrollMax_ = visibleArea().height() - (contentEnd_ + marginBottom_);
    }
    pages_.push_back(std::move(page));
    fontStacks_.push_back(std::move(fonts));
    histories_.push_back(std::move(kept));
}

// All three deques shift down by one, so every stored index is one too high afterwards.
void CBackLog::dropOldestPage() {
    pages_.pop_front();
    fontStacks_.pop_front();
    histories_.pop_front();
    // The displayed range follows the pages it names.
    if (displayedMin_ < 0) return;
    // In page mode only displayedMin_ is in use. It moves down with its page but stays at 0 once
    // it reaches the oldest page.
    if (live_) {
        if (displayedMin_ > 0) --displayedMin_;
        return;
    }
    // In scroll mode, a range whose newest displayed page was the dropped one no longer names any
    // page.
    if (displayedMax_ <= 0) {
        displayedMin_ = displayedMax_ = -1;
        return;
    }
    if (displayedMin_ > 0) --displayedMin_;
    --displayedMax_;
}

void CBackLog::clearPages() {
    for (CPage& page : pages_)
        page.layer.reset();
    pages_.clear();
    fontStacks_.clear();
    histories_.clear();
    // In page mode displayedMin_ is kept; stepPage clamps it into range later.
    if (!live_) displayedMin_ = -1;
    displayedMax_ = -1;
    scrollMax_ = 0;
    laidOut_ = false;
}

void CBackLog::restorePages(const std::deque<CPage>& pages,
                            const std::deque<CFontStack>& fontStacks,
                            const std::deque<CHistory>& histories) {
    clearPages();
    const std::size_t count = std::min({pages.size(), fontStacks.size(), histories.size()});
    // Only the newest pages are copied: with 150 saved pages, first is 49 and pages 49 to 149 (101
    // pages) are kept.
    const std::size_t first = count > kMaxPages ? count - kMaxPages : 0;
    for (std::size_t i = first; i < count; ++i) {
        CPage page = pages[i];
        // Saved layers and offsets are discarded. clearPages has already reset laidOut_, so scroll
        // mode lays the pages out again.
        page.layer.reset();
        page.offset = 0;
        pages_.push_back(std::move(page));
        fontStacks_.push_back(fontStacks[i]);
        histories_.push_back(histories[i]);
    }
}

void CBackLog::replayPage(CLinkableTextLayer& target, const CHistory& history,
                          const CFontStack& fontStack, bool scrollMode) {
    // The stack is a working copy, so the kept font stack is never changed by the replay.
    std::vector<CFontProperty> stack(fontStack.begin(), fontStack.end());
    // In scroll mode the page layer itself is placed by setTop(offset), so each font's own top is
    // cleared.
    if (scrollMode)
        for (CFontProperty& entry : stack)
            entry.top = 0;
    if (!stack.empty()) target.setProperty(stack.back());
    bool rubyOn = false;
    std::string base, rubyText;
    auto pop = [&] {
        // The bottom entry is never popped: an unmatched /font keeps the page's base font.
        if (stack.size() <= 1) return;
        stack.pop_back();
        target.setProperty(stack.back());
    };
    for (const CScriptBlock& tag : history) {
        const std::string& name = tag.name;
        if (name == "print") {
            // Inside a ruby, printed text collects in base and is added with its ruby text at
            // /ruby.
            if (rubyOn)
                base += tag.attribute("data");
            else
                target.addText(tag.attribute("data"));
        } else if (name == "rt") {
            target.newLine(isOn(tag, "omitblankline"));
        } else if (name == "font") {
            CFontProperty property = propertyWith(target, tag);
            if (scrollMode) property.top = 0;
            const std::string& exclude = tag.attribute("exclude_backlog");
            // The font is applied only when exclude_backlog is absent, empty or "0".
            if (exclude.empty() || exclude == "0") {
                target.setProperty(property);
            } else {
                // The entry holds the font in force, so that a `/font` of a font nested
                // inside does not bring the excluded one in after all.
                static_cast<CTextLayer::CProperty&>(property) = target.property();
            }
            stack.push_back(std::move(property));
        } else if (name == "/font") {
            pop();
        } else if (name == "ruby") {
            rubyOn = true;
            base.clear();
            rubyText = tag.attribute("text");
        } else if (name == "/ruby") {
            // A /ruby with no open ruby is ignored.
            if (!rubyOn) continue;
            rubyOn = false;
            target.addText(base, rubyText);
        } else if (name == "voice") {
            CFontProperty property = propertyWith(target, tag);
            target.setProperty(property);
            stack.push_back(std::move(property));
            CLinkableTextLayer* layer = &target;
            // The callback holds a raw pointer to the target and a copy of the voice player as it
            // is now. A later setVoicePlayer does not reach links that were already built, and the
            // target must outlive its links.
            CVoicePlayer player = voicePlayer_;
            target.beginLink(
                [layer, player](const CScriptBlock& voice) {
                    if (player) player(voice);
                    layer->enableLinks();
                },
                tag);
        } else if (name == "/voice") {
            target.endLink();
            pop();
        }
    }
    target.finishTweens();
}

// ---- Page mode ----

void CBackLog::showOnLive(std::size_t index, const CTextLayer::CTweenList* appear) {
    // The live layer gets its own property back before every replay, so fonts left over from the
    // previous page do not carry into the next one.
    live_->setProperty(liveProperty_);
    replayPage(*live_, histories_[index], fontStacks_[index], false);
    live_->runTweens(appear ? *appear : CTextLayer::CTweenList(), true);
}

bool CBackLog::openPageMode(std::shared_ptr<CLinkableTextLayer> live) {
    if (!live || pages_.empty()) return false;
    // Scroll mode, if bound, stops showing pages while page mode has the range.
    for (CPage& page : pages_)
        page.layer.reset();
    displayedMax_ = -1;
    laidOut_ = false;
    live_ = std::move(live);
    liveProperty_ = live_->property();
    // Page mode starts on the newest page.
    displayedMin_ = static_cast<int>(pages_.size()) - 1;
    showOnLive(static_cast<std::size_t>(displayedMin_), tweens_.downIn);
    return true;
}

bool CBackLog::stepPage(bool older, bool newer) {
    if (!live_ || pages_.empty()) return true;
    const int last = static_cast<int>(pages_.size()) - 1;
    // dropOldestPage and clearPages can leave displayedMin_ out of range, for example at -1; the
    // clamp turns -1 into 0.
    displayedMin_ = std::clamp(displayedMin_, 0, last);
    if (older) {
        // Older takes precedence when both are asked. At the oldest page nothing changes and the
        // backlog stays open.
        if (displayedMin_ == 0) return false;
        live_->clearText(tweens_.downOut ? *tweens_.downOut : CTextLayer::CTweenList());
        --displayedMin_;
        showOnLive(static_cast<std::size_t>(displayedMin_), tweens_.downIn);
        return false;
    }
    if (newer) {
        // Newer on the newest page returns true, which tells the caller to close the backlog.
        if (displayedMin_ == last) return true;
        live_->clearText(tweens_.upOut ? *tweens_.upOut : CTextLayer::CTweenList());
        ++displayedMin_;
        showOnLive(static_cast<std::size_t>(displayedMin_), tweens_.upIn);
    }
    return false;
}

void CBackLog::closeBacklog() {
    if (live_) {
        live_->clearText(tweens_.upOut ? *tweens_.upOut : CTextLayer::CTweenList());
        live_->setProperty(liveProperty_);
        live_.reset();
    } else {
        for (CPage& page : pages_)
            page.layer.reset();
        displayedMax_ = -1;
        scrollMax_ = 0;
        laidOut_ = false;
    }
    displayedMin_ = -1;
}

// ---- Scroll mode ----

void CBackLog::bind(std::shared_ptr<CLinkableTextLayer> pageTemplate) {
    // Layout waits for the next onUpdate because laidOut_ is cleared here.
    template_ = std::move(pageTemplate);
    live_.reset();
    for (CPage& page : pages_)
        page.layer.reset();
    displayedMin_ = displayedMax_ = -1;
    scrollMax_ = 0;
    laidOut_ = false;
    bound_ = true;
    markChanged(kChangeContent);
}

void CBackLog::unbind() {
    bound_ = false;
    closeBacklog();
    markChanged(kChangeContent);
}

TRectF CBackLog::visibleArea() const {
    // The callback comes first, then the renderer's size; without either the area is an empty
    // rectangle.
    if (visibleArea_) return visibleArea_();
    if (renderer_)
        return TRectF(0, 0, static_cast<float>(renderer_->width()),
                      static_cast<float>(renderer_->height()));
    return TRectF();
}

void CBackLog::layOutPages() {
    // For example, marginTop 10, middle 5 and heights 100 and 50 give offsets 10 and 115 and a
    // contentEnd_ of 170. With an area height of 600 and marginBottom 10, scrollMax_ is 420, which
    // places the newest page at the bottom of the view.
    float y = marginTop_;
    for (CPage& page : pages_) {
        page.offset = y;
        y += page.height() + marginMiddle_;
    }
    contentEnd_ = y;
    scrollMax_ = visibleArea().height() - (y + marginBottom_);
    setTop(scrollMax_);
    laidOut_ = true;
    const int newest = static_cast<int>(pages_.size()) - 1;
    displayedMin_ = displayedMax_ = newest;
    showPage(static_cast<std::size_t>(newest));
}

void CBackLog::showPage(std::size_t index) {
    CPage& page = pages_[index];
    // The layer is cloned and replayed only once while the page stays shown. A clone that is not a
    // CLinkableTextLayer leaves the page without a layer.
    if (!page.layer && template_) {
        page.layer = std::dynamic_pointer_cast<CLinkableTextLayer>(template_->clone(true));
        if (page.layer) {
            replayPage(*page.layer, histories_[index], fontStacks_[index], true);
            // Characters wait for their appearance; a page scrolled into view is there at once.
            page.layer->runTweens({}, true);
        }
    }
    // The top is set on every call, so the layer follows the page's current offset.
    if (page.layer) page.layer->setTop(page.offset);
}

void CBackLog::hidePage(std::size_t index) {
    pages_[index].layer.reset();
}

int CBackLog::changes() const {
    // Page layers are held here rather than as children, so their changes are merged into this
    // layer's changes.
    int bits = CLayer::changes();
    for (const CPage& page : pages_)
        if (page.layer) bits |= page.layer->changes();
    return bits;
}

void CBackLog::commitChanges() {
    CLayer::commitChanges();
    for (const CPage& page : pages_)
        if (page.layer) page.layer->commitChanges();
}

void CBackLog::onUpdate(const CMatrix2D&, float alpha, int) {
    // An unbound backlog, an open page mode or an empty backlog does no scroll-mode work.
    if (!bound_ || live_ || pages_.empty()) return;
    if (!laidOut_) {
        layOutPages();
        // The layout moved the backlog: this pass already sees it where it now stands.
        updateWorldMatrix();
    }
    const TRectF area = visibleArea();
    int first = -1, last = -1;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        const CPage& page = pages_[i];
        // The box uses the stored width and height but its scroll offset as its top, not the top
        // the page had in the message layer.
        const TRectF box(page.left, page.offset, page.right - page.left + 1, page.height());
        if (meets(transformedBounds(box, worldMatrix_), area)) {
            showPage(i);
            if (first < 0) first = static_cast<int>(i);
            last = static_cast<int>(i);
        } else {
            hidePage(i);
        }
    }
    // The range is -1 to -1 when no page meets the area.
    displayedMin_ = first;
    displayedMax_ = last;
    if (first < 0) return;
    for (int i = first; i <= last; ++i)
        if (const auto& layer = pages_[static_cast<std::size_t>(i)].layer)
            layer->update(worldMatrix_, alpha);
}

void CBackLog::onDraw(const CMatrix2D& worldMatrix, float alpha, int) {
    if (!bound_ || live_ || displayedMin_ < 0 || displayedMax_ < 0) return;
    // The range is clamped because pages can be dropped between update and draw.
    const int last = std::min(displayedMax_, static_cast<int>(pages_.size()) - 1);
    for (int i = displayedMin_; i <= last; ++i)
        if (const auto& layer = pages_[static_cast<std::size_t>(i)].layer)
            layer->draw(worldMatrix, alpha);
}

}  // namespace velmira
