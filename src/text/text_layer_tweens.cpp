// Per-character tweens of a text layer: appearing text, clearing the page, completion.

#include <algorithm>
#include <cmath>
#include <functional>

#include "display/tween.h"
#include "display/tween_registry.h"
#include "text/text_layer.h"

namespace velmira {

namespace {

using CSetter = std::function<void(float)>;

// The value a tween of `property` starts from on a display object, and its setter.
std::pair<float, CSetter> animated(IDisplayObject* o, int property) {
    switch (property) {
        case CTextLayer::CTweenInfo::kX:
            return {o->left(), [o](float v) { o->setLeft(v); }};
        case CTextLayer::CTweenInfo::kY:
            return {o->top(), [o](float v) { o->setTop(v); }};
        case CTextLayer::CTweenInfo::kAlpha:
            return {o->alpha(), [o](float v) { o->setAlpha(v); }};
        case CTextLayer::CTweenInfo::kXScale:
            return {o->xScale(), [o](float v) { o->setXScale(v); }};
        case CTextLayer::CTweenInfo::kYScale:
            return {o->yScale(), [o](float v) { o->setYScale(v); }};
        default:
            return {o->rotate(), [o](float v) { o->setRotate(v); }};
    }
}

// A whole block moves by an offset on top of where its line puts it, so that the line may
// lay it out again while the tween runs.
std::pair<float, CSetter> animated(CTextLayer::COneBlock* block, int property) {
    if (property == CTextLayer::CTweenInfo::kX)
        return {block->offsetX(), [block](float v) { block->setOffsetX(v); }};
    if (property == CTextLayer::CTweenInfo::kY)
        return {block->offsetY(), [block](float v) { block->setOffsetY(v); }};
    return animated(static_cast<IDisplayObject*>(block), property);
}

std::uint32_t milliseconds(double v) {
    if (!(v > 0)) return 0;
    return v >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(v);
}

// Starts one tween of the entry on a target: an appearing entry puts the property at once at
// its value + change and tweens it back; a disappearing one tweens it to value + change.
std::int32_t startTween(CTweenRegistry& registry, std::pair<float, CSetter> target,
                        std::weak_ptr<const void> life, const CTextLayer::CTweenInfo& info,
                        std::uint32_t delay) {
    auto& [value, setter] = target;
    const bool appearing = info.direction == CTextLayer::CTweenInfo::kAppearing;
    const double changed = static_cast<double>(value) + static_cast<double>(info.change);
    const double from = appearing ? changed : value;
    const double to = appearing ? value : changed;
    if (appearing) setter(tweenValue<float>(from));
    auto tween = std::make_unique<TTween<float>>(from, to, milliseconds(info.time), delay,
                                                 std::move(setter));
    tween->setEasing(info.easing);
    tween->setTarget(std::move(life));
    return registry.registerTween(std::move(tween));
}

bool anyRunning(const CTweenRegistry* registry, const std::vector<std::int32_t>& ids) {
    return registry && std::any_of(ids.begin(), ids.end(),
                                   [&](std::int32_t id) { return registry->isRunning(id); });
}

}  // namespace

void CTextLayer::shuffle(std::vector<double>& values) {
    for (std::size_t i = values.size(); i > 1; --i)
        std::swap(values[i - 1], values[randomBelow(static_cast<std::uint32_t>(i))]);
}

void CTextLayer::startTweens(const std::vector<std::shared_ptr<COneLine>>& lines,
                             const CTweenList& list, int mark, std::vector<std::int32_t>& ids) {
    if (!tweens_ || list.empty()) return;

    // The blocks taking part, in page order, and the three ordinal lists: base characters
    // count 0, 1, 2...; a block's m ruby characters share out its n base ordinals from b as
    // b, b + n/m, b + 2n/m...; a block counts the base characters of the blocks before it.
    std::vector<std::shared_ptr<COneBlock>> blocks;
    std::vector<double> baseOrdinals, rubyOrdinals, blockOrdinals;
    double count = 0;
    for (const auto& line : lines) {
        for (const auto& block : line->blocks()) {
            if (block->firstSequence() < mark) continue;
            blocks.push_back(block);
            blockOrdinals.push_back(count);
            const double first = count;
            const double n = static_cast<double>(block->baseChars().size());
            const double m = static_cast<double>(block->rubyChars().size());
            for (std::size_t i = 0; i < block->baseChars().size(); ++i)
                baseOrdinals.push_back(count++);
            for (std::size_t k = 0; k < block->rubyChars().size(); ++k)
                rubyOrdinals.push_back(first + static_cast<double>(k) * n / m);
        }
    }

    for (const CTweenInfo& info : list) {
        if (info.property < CTweenInfo::kX || info.property >= CTweenInfo::kNone) continue;
        std::vector<double> shuffled[3];
        const std::vector<double>* base = &baseOrdinals;
        const std::vector<double>* ruby = &rubyOrdinals;
        const std::vector<double>* whole = &blockOrdinals;
        if (info.random) {
            // A fresh shuffle for every entry.
            const std::vector<double>* built[3] = {base, ruby, whole};
            for (int i = 0; i < 3; ++i) {
                shuffled[i] = *built[i];
                shuffle(shuffled[i]);
            }
            base = &shuffled[0];
            ruby = &shuffled[1];
            whole = &shuffled[2];
        }
        const double step = std::max(info.delayStep, 0);
        std::size_t baseNext = 0, rubyNext = 0, blockNext = 0;
        for (const auto& block : blocks) {
            if (info.wholeBlock) {
                const double ordinal = (*whole)[blockNext++];
                ids.push_back(startTween(*tweens_, animated(block.get(), info.property), block,
                                         info, milliseconds(std::trunc(step * ordinal))));
                continue;
            }
            auto each = [&](const std::vector<std::shared_ptr<COneChar>>& chars,
                            const std::vector<double>& ordinals, std::size_t& next) {
                for (const auto& c : chars) {
                    const double ordinal = ordinals[next++];
                    const std::shared_ptr<ILayer>& glyph = c->glyph();
                    if (!glyph) continue;
                    ids.push_back(startTween(*tweens_, animated(glyph.get(), info.property), glyph,
                                             info, milliseconds(std::trunc(step * ordinal))));
                }
            };
            each(block->baseChars(), *base, baseNext);
            each(block->rubyChars(), *ruby, rubyNext);
        }
    }
}

void CTextLayer::runTweens(const CTweenList& tweens, bool keepMark) {
    if (!keepMark) mark_ = 0;
    // Ids of tweens that have ended are of no more use.
    std::erase_if(runningTweens_,
                  [&](std::int32_t id) { return !tweens_ || !tweens_->isRunning(id); });
    startTweens(lines_, tweens, mark_, runningTweens_);
    mark_ = counter_;
}

void CTextLayer::finishTweens() {
    std::vector<std::int32_t> ids;
    ids.swap(runningTweens_);
    if (!tweens_) return;
    for (std::int32_t id : ids)
        tweens_->finishTween(id);
}

void CTextLayer::restoreCharacters() {
    finishTweens();
    for (const auto& line : lines_) {
        for (const auto& block : line->blocks()) {
            block->setOffsetX(0);
            block->setOffsetY(0);
            block->setAlpha(1);
            block->setXScale(1);
            block->setYScale(1);
            block->setRotate(0);
            for (const auto* chars : {&block->baseChars(), &block->rubyChars()}) {
                for (const auto& c : *chars) {
                    const std::shared_ptr<ILayer>& glyph = c->glyph();
                    if (!glyph) continue;
                    glyph->setLeft(0);
                    glyph->setTop(0);
                    glyph->setAlpha(c->restAlpha_);
                    glyph->setXScale(c->restXScale_);
                    glyph->setYScale(c->restYScale_);
                    glyph->setRotate(c->restRotate_);
                }
            }
        }
    }
}

bool CTextLayer::isTextComplete() const {
    return !anyRunning(tweens_, runningTweens_);
}

bool CTextLayer::isClearComplete() const {
    return !anyRunning(tweens_, clearTweens_);
}

void CTextLayer::pruneDisappearing() {
    if (disappearing_.empty() || !isClearComplete()) return;
    disappearing_.clear();
    clearTweens_.clear();
    markChanged(kChangeContent);
}

void CTextLayer::clearText(const CTweenList& tweens) {
    // An earlier clear still under way ends at once.
    std::vector<std::int32_t> earlier;
    earlier.swap(clearTweens_);
    if (tweens_) {
        for (std::int32_t id : earlier)
            tweens_->finishTween(id);
    }
    disappearing_.clear();
    // Appearing tweens still running would fight the disappearing ones over the same values.
    finishTweens();
    if (hasText()) {
        std::vector<std::int32_t> ids;
        startTweens(lines_, tweens, 0, ids);
        if (!ids.empty()) {
            clearTweens_ = std::move(ids);
            disappearing_ = std::move(lines_);
        }
    }
    resetPage();
    placeCarried();
}

void CTextLayer::clearText() {
    clearText(CTweenList{});
}

}  // namespace velmira
