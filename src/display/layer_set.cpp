/*
 * Keeps a layer, or a group of named child layers, in two states: a front state that the passes
 * draw and a back state that edits change, and commit() makes the back state the front. Properties
 * live in pages_ and children in children_, each a pair indexed by front and back indices that
 * stay equal until the first edit copies the front (backPage(), makeEditMapPrivate()). A group's
 * page is a CPropertyHolder whose passes call back into the set's children, and drawingBack_ makes
 * those walks take nested sets in their back state. With group rendering on, the children are
 * painted into an offscreen layer that is drawn in their place, and groupDirty_ bits 1 and 2 mark
 * the front and back images awaiting a repaint.
 */
#include "display/layer_set.h"

#include "common/charset.h"

#include <cmath>

namespace velmira {

namespace {
std::shared_ptr<ILayer> asLayer(std::shared_ptr<IDisplayObject> object) {
    return std::dynamic_pointer_cast<ILayer>(std::move(object));
}
}  // namespace

// ---- property holder ----

std::shared_ptr<IDisplayObject> CLayerSet::CPropertyHolder::clone(bool copyProperties) const {
    // The copy walks the same set_'s children; the renderer and mouse source always carry over,
    // layer properties only when asked.
    auto copy = std::make_shared<CPropertyHolder>(set_);
    copy->renderer_ = renderer_;
    copy->mouseSource_ = mouseSource_;
    if (copyProperties) copy->copyLayerProperties(*this);
    return copy;
}

// The page draws nothing of its own: its passes hand their matrix and alpha to the set's children.
void CLayerSet::CPropertyHolder::onUpdate(const CMatrix2D& worldMatrix, float alpha, int) {
    set_->updateChildren(worldMatrix, alpha);
}

void CLayerSet::CPropertyHolder::onDraw(const CMatrix2D& worldMatrix, float alpha, int) {
    set_->drawChildren(worldMatrix, alpha);
}

void CLayerSet::CPropertyHolder::extendBounds(TRectF& rect, const CMatrix2D& matrix,
                                              bool skipOwnTransform) const {
    CMatrix2D m = matrix;
    // The page's own transform is applied unless the caller already did.
    if (!skipOwnTransform) applyLocalTransform(m);
    set_->childrenBounds(rect, m);
}

void CLayerSet::CPropertyHolder::appendQuad(CQuadList& list, const CMatrix2D& matrix,
                                            bool skipOwnTransform) const {
    CMatrix2D m = matrix;
    if (!skipOwnTransform) applyLocalTransform(m);
    set_->childrenQuads(list, m);
}

// ---- construction ----

CLayerSet::CLayerSet(int encoding) : mode_(kModeGroup), encoding_(encoding) {
    // This constructor leaves renderer_ empty, and setGroupRendering() does not start without one.
    pages_[0] = std::make_shared<CPropertyHolder>(this);
}

CLayerSet::CLayerSet(std::shared_ptr<IGraphicsRenderer> renderer, int encoding)
    : renderer_(std::move(renderer)), mode_(kModeGroup), encoding_(encoding) {
    // The page gets the renderer and its mouse source; groups made by makeGroup() are built this
    // way.
    auto page = std::make_shared<CPropertyHolder>(this);
    if (renderer_) {
        page->setRenderer(renderer_);
        page->setMouseSource(renderer_->mouseSource());
    }
    pages_[0] = std::move(page);
}

CLayerSet::CLayerSet(std::shared_ptr<ILayer> page, int encoding)
    : mode_(kModeLeaf), encoding_(encoding) {
    pages_[0] = std::move(page);
}

CLayerSet::~CLayerSet() = default;

std::shared_ptr<CLayerSet> CLayerSet::makeGroup() const {
    return std::make_shared<CLayerSet>(renderer_, encoding_);
}

void CLayerSet::setGroupRendering(bool on) {
    if (on) {
        // A no-op when already on, without a renderer, or on a leaf. Both image slots share one
        // layer until the back state is drawn; dirty 3 asks both states to repaint, and a failed
        // createLayer() leaves it 0.
        if (groupTarget_ || !renderer_ || mode_ == kModeLeaf) return;
        groupTarget_ = renderer_->createLayer();
        groupTargetBack_ = groupTarget_;
        groupDirty_ = groupTarget_ ? 3 : 0;
    } else {
        if (!groupTarget_ && !groupTargetBack_) return;
        groupTarget_.reset();
        groupTargetBack_.reset();
        groupDirty_ = 0;
    }
    // The children are drawn another way from the next frame on.
    markChanged(kChangeContent);
}

void CLayerSet::setGroupFormat(int format) {
    if (format == groupFormat_) return;
    groupFormat_ = format;
    // Detaching the surfaces makes drawGroupImage() create new ones in the new format.
    if (groupTarget_) groupTarget_->setSurface(nullptr);
    if (groupTargetBack_) groupTargetBack_->setSurface(nullptr);
    markChanged(kChangeContent);
}

std::shared_ptr<IDisplayObject> CLayerSet::clone(bool copyProperties) const {
    if (mode_ == kModeLeaf) {
        // A leaf clones its wrapped layer and wraps the copy.
        return std::make_shared<CLayerSet>(asLayer(front().clone(copyProperties)), encoding_);
    }
    auto copy = makeGroup();
    if (copyProperties) {
        const auto* own = dynamic_cast<const CLayer*>(&front());
        auto* theirs = dynamic_cast<CLayer*>(copy->pages_[0].get());
        if (own && theirs) theirs->copyLayerProperties(*own);
        // The copied map holds the same child layer pointers, so the copy's children are shared
        // with this set, not duplicated; without copyProperties the copy starts with no children.
        copy->children_[0] = frontChildMap();
        copy->groupMask_ = groupMask_;
    }
    return copy;
}

// ---- passes ----

void CLayerSet::update(const CMatrix2D& parentMatrix, float parentAlpha) {
    // Plain passes use the front page only; back pages are reached through updateBack() and
    // drawBack() from an enclosing set's back pass.
    pages_[frontPage_]->update(parentMatrix, parentAlpha);
}

void CLayerSet::draw(const CMatrix2D& parentMatrix, float parentAlpha) {
    pages_[frontPage_]->draw(parentMatrix, parentAlpha);
}

void CLayerSet::updateBack(const CMatrix2D& parentMatrix, float parentAlpha) {
    // drawingBack_ is restored, not cleared, so a nested back pass returns to an enclosing one
    // that is still drawing back.
    const bool was = drawingBack_;
    drawingBack_ = true;
    pages_[backPage_]->update(parentMatrix, parentAlpha);
    drawingBack_ = was;
}

void CLayerSet::drawBack(const CMatrix2D& parentMatrix, float parentAlpha) {
    const bool was = drawingBack_;
    drawingBack_ = true;
    pages_[backPage_]->draw(parentMatrix, parentAlpha);
    drawingBack_ = was;
}

void CLayerSet::updateChildren(const CMatrix2D& matrix, float alpha) {
    const bool back = drawingBack_;
    if (groupTarget_) {
        // Change bits are cleared after this pass; the dirty bit keeps the news for the draw.
        if (anyChildChanged(back)) groupDirty_ |= back ? 2 : 1;
        // The image layer of the walked state is updated with the group's matrix and alpha, like a
        // child.
        const std::shared_ptr<ILayer>& target = back ? groupTargetBack_ : groupTarget_;
        if (target) target->update(matrix, alpha);
    }
    // Topmost first. Handlers called from here may edit the tree: edits go to the private
    // edit map, so the front map being walked stays intact.
    const ChildMap& map = visitedChildren();
    for (auto it = map.rbegin(); it != map.rend(); ++it) {
        // In a back pass a child set is taken in its back state; other layers have a single state.
        auto* set = back ? dynamic_cast<CLayerSet*>(it->second.get()) : nullptr;
        if (set) {
            set->updateBack(matrix, alpha);
        } else {
            it->second->update(matrix, alpha);
        }
    }
}

void CLayerSet::drawChildren(const CMatrix2D& matrix, float alpha) {
    // With an image, the children are drawn only into it, and the image is drawn in their place.
    if (groupTarget_ && renderer_) {
        drawGroupImage(matrix, alpha);
        return;
    }
    drawVisitedChildren(matrix, alpha);
}

namespace {

// A rectangle that any point extends: it starts inverted, so it ends empty (width <= 0)
// when nothing was added.
TRectF emptyBounds() {
    constexpr float kFar = 1e30f;
    return TRectF(kFar, kFar, -2 * kFar, -2 * kFar);
}

// A float size rounded up to whole pixels; 0 when it is not a usable size.
int imageExtent(float size) {
    // The negated comparisons also reject NaN; sizes above 2^28 are refused. Example: 100.2 gives
    // 101.
    if (!(size > 0.0f) || !(size <= static_cast<float>(1 << 28))) return 0;
    return static_cast<int>(std::ceil(size));
}

}  // namespace

void CLayerSet::drawGroupImage(const CMatrix2D& matrix, float alpha) {
    const bool back = drawingBack_;
    const int bit = back ? 2 : 1;
    const ILayer& page = *pages_[back ? backPage_ : frontPage_];

    // 1. The image: its size, and the group position of its top-left pixel (origin).
    const TRectF clip = page.clipRect();
    const bool hasClip = clip.width() > 0.0f && clip.height() > 0.0f;
    float originX = 0, originY = 0;
    int w = 0, h = 0;
    // A mask fixes the image size to its own; the origin still comes from the clip or from the
    // bounds below.
    if (groupMask_) {
        w = groupMask_->width();
        h = groupMask_->height();
    } else if (hasClip) {
        // The clipped part of the group is shown at the group's origin, as a layer's clip
        // rectangle shows part of its surface.
        originX = clip.left();
        originY = clip.top();
        // Example: a clip at (10, 20) that is 99.5 wide gives origin (10, 20) and an image 100
        // pixels wide.
        w = imageExtent(clip.width());
        h = imageExtent(clip.height());
    }
    if (!hasClip) {
        TRectF bounds = emptyBounds();
        // Without a clip, the children's bounds under the identity matrix give the origin, and the
        // size too unless a mask set it; empty bounds keep the origin at 0.
        childrenBounds(bounds, CMatrix2D());
        if (bounds.width() > 0.0f && bounds.height() > 0.0f) {
            originX = bounds.left();
            originY = bounds.top();
        }
        if (!groupMask_) {
            w = imageExtent(bounds.width());
            h = imageExtent(bounds.height());
        }
    }
    // The previous image is then neither repainted nor drawn this frame.
    if (w <= 0 || h <= 0) return;

    // 2. While the states differ, the back state is painted into an image of its own.
    if (back && groupTargetBack_ == groupTarget_) {
        // The shared layer stays with the front; the new back layer is marked dirty so it is
        // painted at once, and commit() makes it the front.
        groupTargetBack_ = renderer_->createLayer();
        groupDirty_ |= 2;
    }
    const std::shared_ptr<ILayer> target = back ? groupTargetBack_ : groupTarget_;
    if (!target) return;

    // 3. The target surface: remade when missing or too small (with a mask: of its size).
    std::shared_ptr<ISurface> surface = target->surface();
    // Without a mask, a larger surface is reused and clipped to w by h in step 5; with a mask, the
    // size must match exactly.
    const bool remake = !surface || surface->format() != groupFormat_ ||
                        (groupMask_ ? surface->width() != w || surface->height() != h
                                    : surface->width() < w || surface->height() < h);
    if (remake) {
        surface = renderer_->createSurface();
        // A nonzero result from create() ends the draw, like a missing surface.
        if (!surface || surface->create(w, h, groupFormat_, true)) return;
        target->setSurface(surface);
    }

    // 4. Repaint when something below changed.
    if ((groupDirty_ & bit) != 0 || (page.changes() & kChangeContent) != 0 ||
        target->changes() != 0 || anyChildChanged(back)) {
        ISurface* savedTarget = &renderer_->renderTarget();
        const bool savedReplace = renderer_->replaceNextDraw();
        renderer_->setRenderTarget(surface);
        // The bottommost child initialises the image instead of blending onto old pixels.
        renderer_->setReplaceNextDraw(true);
        CMatrix2D m;
        // The shift by the origin puts the group point (originX, originY) on pixel (0, 0);
        // children are painted at full alpha, and alpha is applied once when the image is drawn.
        m.translate(-originX, -originY);
        drawVisitedChildren(m, 1.0f);
        // The flag is still set only when no child drew, so the surface is cleared of its old
        // pixels.
        if (renderer_->replaceNextDraw()) surface->clear();  // nothing drew
        surface->lock();
        surface->padEdges();
        // Back to the target that was current: the frame, or the image of an enclosing
        // group being repainted (which its owner keeps alive, so the pointer need not own).
        renderer_->setRenderTarget(nullptr);
        // The saved target is set again only when resetting did not already return to it.
        if (&renderer_->renderTarget() != savedTarget)
            renderer_->setRenderTarget(
                std::shared_ptr<ISurface>(std::shared_ptr<void>(), savedTarget));
        renderer_->setReplaceNextDraw(savedReplace);
        // Only this state's bit is cleared; the other state's image may still await its repaint.
        groupDirty_ &= ~bit;
        // The target's pixels changed behind the same surface: its prepared image is stale.
        target->markChanged(kChangeContent);
    }

    // 5. Place the image in the group.
    TRectF targetClip;
    // With a mask, the image is mask-sized and the group's clip applies as given; without one, a
    // reused larger surface is clipped to the painted w by h part.
    if (groupMask_) {
        if (hasClip) targetClip = clip;
    } else if (surface->width() != w || surface->height() != h) {
        targetClip = TRectF(0, 0, static_cast<float>(w), static_cast<float>(h));
    }
    // With a clip, the image starts at the clip's corner and shows at the group origin; otherwise,
    // placing it at the origin undoes the shift used while painting.
    target->setLeft(hasClip ? 0.0f : originX);
    target->setTop(hasClip ? 0.0f : originY);
    target->setClipRect(targetClip);
    target->setMask(groupMask_);

    // 6. The group's shader applies to the image; then it is drawn in the children's place.
    target->setShader(page.shader());
    target->setShaderConstants(page.shaderConstants());
    const CShaderTextures textures = page.shaderTextures();
    // Textures are set only when they differ, so an unchanged list does not touch the image layer
    // each frame.
    if (!(target->shaderTextures() == textures)) target->setShaderTextures(textures);
    target->draw(matrix, alpha);
}

void CLayerSet::drawVisitedChildren(const CMatrix2D& matrix, float alpha) {
    const ChildMap& map = visitedChildren();
    const bool back = drawingBack_;
    // Drawn in map order, bottommost first, the reverse of the update walk.
    for (const auto& [name, layer] : map) {
        auto* set = back ? dynamic_cast<CLayerSet*>(layer.get()) : nullptr;
        if (set) {
            set->drawBack(matrix, alpha);
        } else {
            layer->draw(matrix, alpha);
        }
    }
}

void CLayerSet::childrenBounds(TRectF& rect, const CMatrix2D& matrix) const {
    const bool back = drawingBack_;
    for (const auto& [name, layer] : visitedChildren()) {
        // In a back pass, nested sets contribute their back state, as in drawing.
        auto* set = back ? dynamic_cast<CLayerSet*>(layer.get()) : nullptr;
        if (set) {
            set->extendBoundsBack(rect, matrix, false);
        } else {
            layer->extendBounds(rect, matrix, false);
        }
    }
}

void CLayerSet::childrenQuads(CQuadList& list, const CMatrix2D& matrix) const {
    const bool back = drawingBack_;
    for (const auto& [name, layer] : visitedChildren()) {
        auto* set = back ? dynamic_cast<CLayerSet*>(layer.get()) : nullptr;
        if (set) {
            set->appendQuadBack(list, matrix, false);
        } else {
            layer->appendQuad(list, matrix, false);
        }
    }
}

void CLayerSet::extendBounds(TRectF& rect, const CMatrix2D& matrix, bool skipOwnTransform) const {
    front().extendBounds(rect, matrix, skipOwnTransform);
}

void CLayerSet::appendQuad(CQuadList& list, const CMatrix2D& matrix, bool skipOwnTransform) const {
    front().appendQuad(list, matrix, skipOwnTransform);
}

void CLayerSet::extendBoundsBack(TRectF& rect, const CMatrix2D& matrix, bool skipOwnTransform) {
    const bool was = drawingBack_;
    drawingBack_ = true;
    // With drawingBack_ set, a group page's walk of its children also takes their back states.
    pages_[backPage_]->extendBounds(rect, matrix, skipOwnTransform);
    drawingBack_ = was;
}

void CLayerSet::appendQuadBack(CQuadList& list, const CMatrix2D& matrix, bool skipOwnTransform) {
    const bool was = drawingBack_;
    drawingBack_ = true;
    pages_[backPage_]->appendQuad(list, matrix, skipOwnTransform);
    drawingBack_ = was;
}

bool CLayerSet::anyChildChanged(bool back) const {
    // The edit map stands for the back state and the front map for the front; nested sets are
    // searched with the same choice.
    const ChildMap& map = children_[back ? editChildren_ : frontChildren_];
    for (const auto& [name, layer] : map) {
        if (layer->changes() != 0) return true;
        auto* set = dynamic_cast<const CLayerSet*>(layer.get());
        if (set && set->anyChildChanged(back)) return true;
    }
    return false;
}

void CLayerSet::commitChanges() {
    pages_[frontPage_]->commitChanges();
    // Shared pages, maps and images are committed once, not twice.
    if (backPage_ != frontPage_) pages_[backPage_]->commitChanges();
    for (const auto& [name, layer] : children_[frontChildren_])
        layer->commitChanges();
    if (editChildren_ != frontChildren_) {
        for (const auto& [name, layer] : children_[editChildren_])
            layer->commitChanges();
    }
    if (groupTarget_) groupTarget_->commitChanges();
    if (groupTargetBack_ && groupTargetBack_ != groupTarget_) groupTargetBack_->commitChanges();
}

// ---- pages and children ----

std::shared_ptr<ILayer> CLayerSet::backPage() {
    if (frontPage_ == backPage_) {
        // The first property edit after a commit clones the front page, with its properties, into
        // the other slot.
        backPage_ = 1 - frontPage_;
        pages_[backPage_] = asLayer(pages_[frontPage_]->clone(true));
    }
    return pages_[backPage_];
}

bool CLayerSet::splitPath(std::string_view path, std::string_view& head,
                          std::string_view& rest) const {
    // Steps over whole characters of the set's encoding, so a '.' byte inside a multibyte
    // character does not split; a zero length still advances one byte. Example: "a.b.c" gives "a"
    // and "b.c" and returns true; "a" gives "a", an empty rest and false.
    std::size_t pos = 0;
    while (pos < path.size()) {
        if (path[pos] == '.') {
            head = path.substr(0, pos);
            rest = path.substr(pos + 1);
            return true;
        }
        const std::size_t n = charLength(path, pos, encoding_);
        pos += n == 0 ? 1 : n;
    }
    head = path;
    rest = {};
    return false;
}

std::shared_ptr<ILayer> CLayerSet::child(std::string_view path) const {
    std::string_view head, rest;
    const bool hasRest = splitPath(path, head, rest);
    // Lookups read the edit map, so a layer set since the last commit is found at once.
    const ChildMap& map = editChildMap();
    const auto it = map.find(std::string(head));
    if (it == map.end()) return {};
    if (!hasRest) return it->second;
    auto* set = dynamic_cast<const CLayerSet*>(it->second.get());
    // A path does not continue through a layer that is not a group.
    if (!set || set->mode() == kModeLeaf) return {};
    return set->child(rest);
}

void CLayerSet::makeEditMapPrivate() {
    // The front map is copied once per commit cycle; later edits change the copy, leaving intact
    // the front map that passes may be walking.
    if (frontChildren_ != editChildren_) return;
    editChildren_ = 1 - frontChildren_;
    children_[editChildren_] = children_[frontChildren_];
}

void CLayerSet::setChild(std::string_view path, std::shared_ptr<ILayer> layer) {
    if (mode_ == kModeLeaf) return;
    std::string_view head, rest;
    const bool hasRest = splitPath(path, head, rest);
    // For "a.b", a missing a is created as a group only when a layer is given, so removing below a
    // missing path does nothing; an a that is not a group ignores the call.
    if (hasRest) {
        const ChildMap& map = editChildMap();
        const auto it = map.find(std::string(head));
        if (it != map.end()) {
            auto* set = dynamic_cast<CLayerSet*>(it->second.get());
            // This map stays shared here: the change goes to a's own edit state.
            if (set && set->mode() == kModeGroup) set->setChild(rest, std::move(layer));
        } else if (layer) {
            makeEditMapPrivate();
            std::shared_ptr<CLayerSet> group = makeGroup();
            children_[editChildren_][std::string(head)] = group;
            group->setChild(rest, std::move(layer));
        }
    } else {
        makeEditMapPrivate();
        if (layer) {
            children_[editChildren_][std::string(head)] = std::move(layer);
        } else {
            children_[editChildren_].erase(std::string(head));
        }
    }
    // Any edit asks the back image to repaint.
    if (groupTarget_) groupDirty_ |= 2;
}

void CLayerSet::setChildAtOnce(std::string_view path, std::shared_ptr<ILayer> layer) {
    if (mode_ == kModeLeaf) return;
    // The edit goes to the edit state first, then also into the front map when that is a separate
    // copy, recursing into nested groups, so it shows before commit().
    setChild(path, layer);
    if (frontChildren_ == editChildren_) return;
    std::string_view head, rest;
    ChildMap& front = children_[frontChildren_];
    if (splitPath(path, head, rest)) {
        const auto it = front.find(std::string(head));
        auto* set = it == front.end() ? nullptr : dynamic_cast<CLayerSet*>(it->second.get());
        if (set && set->mode() == kModeGroup) set->setChildAtOnce(rest, std::move(layer));
    } else if (layer) {
        front[std::string(head)] = std::move(layer);
    } else {
        front.erase(std::string(head));
    }
}

void CLayerSet::commit() {
    // Nested sets commit first; then a separate front page and map are freed, and the back ones
    // become the front.
    for (const auto& [name, layer] : children_[editChildren_]) {
        if (auto* set = dynamic_cast<CLayerSet*>(layer.get())) set->commit();
    }
    if (frontPage_ != backPage_) pages_[frontPage_].reset();
    if (frontChildren_ != editChildren_) children_[frontChildren_].clear();
    frontPage_ = backPage_;
    frontChildren_ = editChildren_;
    groupTarget_ = groupTargetBack_;
    // Both states now coincide, so a pending repaint of either image becomes a front repaint.
    if (groupDirty_ != 0) groupDirty_ = 1;
}

// ---- forwarding setters ----

void CLayerSet::setLeft(float v) {
    // Setters forward through forEachPage and keep no value in the set itself.
    forEachPage([&](ILayer& p) { p.setLeft(v); });
}
void CLayerSet::setTop(float v) {
    forEachPage([&](ILayer& p) { p.setTop(v); });
}
void CLayerSet::setAlpha(float v) {
    forEachPage([&](ILayer& p) { p.setAlpha(v); });
}
void CLayerSet::setAnchorX(float v) {
    forEachPage([&](ILayer& p) { p.setAnchorX(v); });
}
void CLayerSet::setAnchorY(float v) {
    forEachPage([&](ILayer& p) { p.setAnchorY(v); });
}
void CLayerSet::setXScale(float v) {
    forEachPage([&](ILayer& p) { p.setXScale(v); });
}
void CLayerSet::setYScale(float v) {
    forEachPage([&](ILayer& p) { p.setYScale(v); });
}
void CLayerSet::setRotate(float v) {
    forEachPage([&](ILayer& p) { p.setRotate(v); });
}
void CLayerSet::setReverseX(bool v) {
    forEachPage([&](ILayer& p) { p.setReverseX(v); });
}
void CLayerSet::setReverseY(bool v) {
    forEachPage([&](ILayer& p) { p.setReverseY(v); });
}
void CLayerSet::setVisible(bool v) {
    forEachPage([&](ILayer& p) { p.setVisible(v); });
}
void CLayerSet::markChanged(int bits) {
    forEachPage([&](ILayer& p) { p.markChanged(bits); });
}

std::shared_ptr<ISurface> CLayerSet::surface() const {
    // A rendering group reports its front image's surface.
    if (mode_ == kModeGroup && groupTarget_) return groupTarget_->surface();
    return front().surface();
}

std::shared_ptr<ISurface> CLayerSet::mask() const {
    return mode_ == kModeGroup ? groupMask_ : front().mask();
}

void CLayerSet::setSurface(std::shared_ptr<ISurface> surface) {
    forEachPage([&](ILayer& p) { p.setSurface(surface); });
}
void CLayerSet::setMask(std::shared_ptr<ISurface> mask) {
    if (mode_ == kModeGroup) {
        // A group keeps its mask for the image drawn in drawGroupImage(); a leaf passes it on to
        // its pages.
        groupMask_ = std::move(mask);
        markChanged(kChangeContent);
        return;
    }
    forEachPage([&](ILayer& p) { p.setMask(mask); });
}
void CLayerSet::setClipRect(const TRectF& rect) {
    forEachPage([&](ILayer& p) { p.setClipRect(rect); });
}
void CLayerSet::setLayerMode(int mode) {
    forEachPage([&](ILayer& p) { p.setLayerMode(mode); });
}
void CLayerSet::setColorKey(int rgb) {
    forEachPage([&](ILayer& p) { p.setColorKey(rgb); });
}
void CLayerSet::setNegative(bool v) {
    forEachPage([&](ILayer& p) { p.setNegative(v); });
}
void CLayerSet::setGrayscale(bool v) {
    forEachPage([&](ILayer& p) { p.setGrayscale(v); });
}
void CLayerSet::setColorMultiply(int rgb) {
    forEachPage([&](ILayer& p) { p.setColorMultiply(rgb); });
}
void CLayerSet::setShader(const std::string& name) {
    forEachPage([&](ILayer& p) { p.setShader(name); });
}
void CLayerSet::setShaderConstants(const CShaderConstants& list) {
    forEachPage([&](ILayer& p) { p.setShaderConstants(list); });
}
void CLayerSet::setShaderTextures(const CShaderTextures& list) {
    forEachPage([&](ILayer& p) { p.setShaderTextures(list); });
}
void CLayerSet::setMaskTransition(int vague, int step) {
    forEachPage([&](ILayer& p) { p.setMaskTransition(vague, step); });
}
void CLayerSet::setClickableThreshold(int threshold) {
    forEachPage([&](ILayer& p) { p.setClickableThreshold(threshold); });
}
void CLayerSet::setDraggable(bool v) {
    forEachPage([&](ILayer& p) { p.setDraggable(v); });
}
void CLayerSet::setDragArea(const TRectF& rect) {
    forEachPage([&](ILayer& p) { p.setDragArea(rect); });
}
void CLayerSet::setEventHandler(int kind, CLayerHandler handler) {
    forEachPage([&](ILayer& p) { p.setEventHandler(kind, handler); });
}
void CLayerSet::setEventEnabled(int kind, bool enabled) {
    forEachPage([&](ILayer& p) { p.setEventEnabled(kind, enabled); });
}
void CLayerSet::beginDrag() {
    forEachPage([&](ILayer& p) { p.beginDrag(); });
}

}  // namespace velmira
