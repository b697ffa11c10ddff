#include "display/layer_set.h"

#include "common/charset.h"

namespace velmira {

namespace {
std::shared_ptr<ILayer> asLayer(std::shared_ptr<IDisplayObject> object) {
    return std::dynamic_pointer_cast<ILayer>(std::move(object));
}
}  // namespace

// ---- property holder ----

std::shared_ptr<IDisplayObject> CLayerSet::CPropertyHolder::clone(bool copyProperties) const {
    auto copy = std::make_shared<CPropertyHolder>(set_);
    copy->renderer_ = renderer_;
    copy->mouseSource_ = mouseSource_;
    if (copyProperties) copy->copyLayerProperties(*this);
    return copy;
}

void CLayerSet::CPropertyHolder::onUpdate(const CMatrix2D& worldMatrix, float alpha, int) {
    set_->updateChildren(worldMatrix, alpha);
}

void CLayerSet::CPropertyHolder::onDraw(const CMatrix2D& worldMatrix, float alpha, int) {
    set_->drawChildren(worldMatrix, alpha);
}

void CLayerSet::CPropertyHolder::extendBounds(TRectF& rect, const CMatrix2D& matrix,
                                              bool skipOwnTransform) const {
    CMatrix2D m = matrix;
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
    pages_[0] = std::make_shared<CPropertyHolder>(this);
}

CLayerSet::CLayerSet(std::shared_ptr<IGraphicsRenderer> renderer, int encoding)
    : renderer_(std::move(renderer)), mode_(kModeGroup), encoding_(encoding) {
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

void CLayerSet::setGroupRendering(bool) {
    // Group images come with the software compositor's group drawing.
}

void CLayerSet::setGroupFormat(int format) {
    groupFormat_ = format;
}

std::shared_ptr<IDisplayObject> CLayerSet::clone(bool copyProperties) const {
    if (mode_ == kModeLeaf) {
        return std::make_shared<CLayerSet>(asLayer(front().clone(copyProperties)), encoding_);
    }
    auto copy = makeGroup();
    if (copyProperties) {
        const auto* own = dynamic_cast<const CLayer*>(&front());
        auto* theirs = dynamic_cast<CLayer*>(copy->pages_[0].get());
        if (own && theirs) theirs->copyLayerProperties(*own);
        copy->children_[0] = frontChildMap();
        copy->groupMask_ = groupMask_;
    }
    return copy;
}

// ---- passes ----

void CLayerSet::update(const CMatrix2D& parentMatrix, float parentAlpha) {
    pages_[frontPage_]->update(parentMatrix, parentAlpha);
}

void CLayerSet::draw(const CMatrix2D& parentMatrix, float parentAlpha) {
    pages_[frontPage_]->draw(parentMatrix, parentAlpha);
}

void CLayerSet::updateBack(const CMatrix2D& parentMatrix, float parentAlpha) {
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
    // Topmost first. Handlers called from here may edit the tree: edits go to the private
    // edit map, so the front map being walked stays intact.
    const ChildMap& map = visitedChildren();
    const bool back = drawingBack_;
    for (auto it = map.rbegin(); it != map.rend(); ++it) {
        auto* set = back ? dynamic_cast<CLayerSet*>(it->second.get()) : nullptr;
        if (set) {
            set->updateBack(matrix, alpha);
        } else {
            it->second->update(matrix, alpha);
        }
    }
}

void CLayerSet::drawChildren(const CMatrix2D& matrix, float alpha) {
    const ChildMap& map = visitedChildren();
    const bool back = drawingBack_;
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
    if (backPage_ != frontPage_) pages_[backPage_]->commitChanges();
    for (const auto& [name, layer] : children_[frontChildren_])
        layer->commitChanges();
    if (editChildren_ != frontChildren_) {
        for (const auto& [name, layer] : children_[editChildren_])
            layer->commitChanges();
    }
}

// ---- pages and children ----

std::shared_ptr<ILayer> CLayerSet::backPage() {
    if (frontPage_ == backPage_) {
        backPage_ = 1 - frontPage_;
        pages_[backPage_] = asLayer(pages_[frontPage_]->clone(true));
    }
    return pages_[backPage_];
}

bool CLayerSet::splitPath(std::string_view path, std::string_view& head,
                          std::string_view& rest) const {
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
    const ChildMap& map = editChildMap();
    const auto it = map.find(std::string(head));
    if (it == map.end()) return {};
    if (!hasRest) return it->second;
    auto* set = dynamic_cast<const CLayerSet*>(it->second.get());
    if (!set || set->mode() == kModeLeaf) return {};
    return set->child(rest);
}

void CLayerSet::makeEditMapPrivate() {
    if (frontChildren_ != editChildren_) return;
    editChildren_ = 1 - frontChildren_;
    children_[editChildren_] = children_[frontChildren_];
}

void CLayerSet::setChild(std::string_view path, std::shared_ptr<ILayer> layer) {
    if (mode_ == kModeLeaf) return;
    std::string_view head, rest;
    const bool hasRest = splitPath(path, head, rest);
    if (hasRest) {
        const ChildMap& map = editChildMap();
        const auto it = map.find(std::string(head));
        if (it != map.end()) {
            auto* set = dynamic_cast<CLayerSet*>(it->second.get());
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
}

void CLayerSet::commit() {
    for (const auto& [name, layer] : children_[editChildren_]) {
        if (auto* set = dynamic_cast<CLayerSet*>(layer.get())) set->commit();
    }
    if (frontPage_ != backPage_) pages_[frontPage_].reset();
    if (frontChildren_ != editChildren_) children_[frontChildren_].clear();
    frontPage_ = backPage_;
    frontChildren_ = editChildren_;
    if (groupDirty_ != 0) groupDirty_ = 1;
}

// ---- forwarding setters ----

void CLayerSet::setLeft(float v) {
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

std::shared_ptr<ISurface> CLayerSet::mask() const {
    return mode_ == kModeGroup ? groupMask_ : front().mask();
}

void CLayerSet::setSurface(std::shared_ptr<ISurface> surface) {
    forEachPage([&](ILayer& p) { p.setSurface(surface); });
}
void CLayerSet::setMask(std::shared_ptr<ISurface> mask) {
    if (mode_ == kModeGroup) {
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
