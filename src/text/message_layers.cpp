/*
 * Keeps the engine's named message layers. Each is made on first use with its own font renderer
 * and a linkable text layer, and registered in the stage's drawn map so it is drawn above the
 * display tree until setLayered moves it into the tree. The layer chosen by setCurrent is the one
 * the text waits, appearance and click-glyph calls act on. The hide mode records the layers it hid
 * in hiddenByMode_, so ending it restores only those. clear tears everything down and also runs
 * from the destructor.
 */
#include "text/message_layers.h"

#include <algorithm>
#include <utility>

#include "display/velmira_layer.h"
#include "text/font_renderer.h"

namespace velmira {

CMessageLayers::CMessageLayers(Services services)
    : services_(std::move(services)), defaultFont_(services_.encoding) {}

CMessageLayers::~CMessageLayers() {
    // Clearing takes every layer out of the drawn map and the tree before the records go.
    clear();
}

CMessageLayer* CMessageLayers::find(const std::string& name) {
    const auto it = layers_.find(name);
    return it == layers_.end() ? nullptr : &it->second;
}

CMessageLayer& CMessageLayers::obtain(const std::string& name) {
    // Asking again for an existing name returns the same record, untouched.
    if (CMessageLayer* existing = find(name)) return *existing;
    CMessageLayer& record = layers_[name];
    // Every layer has a renderer of its own: its current font and style are its own, while
    // the rendered glyphs are shared by the whole process.
    record.renderer =
        std::make_shared<CFontRenderer>(services_.renderer, services_.loaders, services_.log,
                                        services_.files, systemFontFinder(), services_.encoding);
    record.layer = std::make_shared<CLinkableTextLayer>(services_.renderer, record.renderer,
                                                        services_.encoding, services_.tweens);
    if (services_.random) record.layer->setRandom(services_.random);
    // The stack holds a copy of the default record, so later edits to the default do not reach
    // this layer.
    record.fontStack = {defaultFont_};
    record.pageStartFonts = record.fontStack;
    applyFont(record);
    // A layer made during the hide mode follows it when it is named, or when no names were given.
    if (hidden_ && (hideNames_.empty() ||
                    std::find(hideNames_.begin(), hideNames_.end(), name) != hideNames_.end())) {
        record.layer->setVisible(false);
        hiddenByMode_.push_back(name);
    }
    if (services_.drawn) (*services_.drawn)[name] = record.layer;
    return record;
}

CMessageLayer* CMessageLayers::current() {
    // An empty name means no layer has been chosen.
    return currentName_.empty() ? nullptr : find(currentName_);
}

CMessageLayer& CMessageLayers::setCurrent(const std::string& name) {
    CMessageLayer& record = obtain(name);
    currentName_ = name;
    return record;
}

CTextLayer::CTweenList* CMessageLayers::backlogTweens(const std::string& type) {
    // Only these four types are accepted; operator[] then makes the list on first request.
    if (type != "backlog_down_in" && type != "backlog_down_out" && type != "backlog_up_in" &&
        type != "backlog_up_out")
        return nullptr;
    return &backlogTweens_[type];
}

void CMessageLayers::applyFont(CMessageLayer& layer) {
    // An empty stack leaves the layer's property unchanged.
    if (!layer.fontStack.empty()) layer.layer->setProperty(layer.fontStack.back());
}

bool CMessageLayers::isTextComplete() const {
    const auto it = layers_.find(currentName_);
    // With no current layer, the text counts as complete, so waits do not stall.
    return it == layers_.end() || it->second.layer->isTextComplete();
}

bool CMessageLayers::isClearComplete() const {
    const auto it = layers_.find(currentName_);
    return it == layers_.end() || it->second.layer->isClearComplete();
}

void CMessageLayers::showAllText() {
    if (CMessageLayer* layer = current()) layer->layer->finishTweens();
}

void CMessageLayers::endOfText(bool skipping) {
    if (skipping) {
        // While skipping, every layer runs an empty list, not just the current one.
        for (auto& [name, layer] : layers_)
            layer.layer->runTweens({}, true);
        return;
    }
    if (CMessageLayer* layer = current()) layer->layer->runTweens(layer->in, true);
}

void CMessageLayers::startAppearance(bool instant) {
    if (CMessageLayer* layer = current())
        layer->layer->runTweens(instant ? CTextLayer::CTweenList() : layer->in, true);
}

void CMessageLayers::setHidden(bool hidden, const std::vector<std::string>& names) {
    if (hidden) {
        // A repeated hide is ignored; its names do not replace those of the first call.
        if (hidden_) return;
        hidden_ = true;
        hideNames_ = names;
        hiddenByMode_.clear();
        for (auto& [name, layer] : layers_) {
            if (!names.empty() && std::find(names.begin(), names.end(), name) == names.end())
                continue;
            hiddenByMode_.push_back(name);
            // Running appearance tweens are finished first, so the hide list starts from a
            // complete page.
            layer.layer->finishTweens();
            // The "hide" list plays first; the layer goes when it has played.
            if (layer.hide.empty())
                layer.layer->setVisible(false);
            else
                layer.layer->runTweens(layer.hide, false);
        }
        return;
    }
    // Showing again without an active mode does nothing.
    if (!hidden_) return;
    hidden_ = false;
    hideNames_.clear();
    for (const std::string& name : hiddenByMode_) {
        CMessageLayer* layer = find(name);
        if (!layer) continue;
        // Characters are restored even for a layer that then stays hidden.
        layer->layer->restoreCharacters();
        // A layer hidden by its own property stays hidden when the mode ends.
        if (!layer->fontStack.empty() && !layer->fontStack.back().visible) continue;
        layer->layer->setVisible(true);
        if (!layer->show.empty()) layer->layer->runTweens(layer->show, false);
    }
    hiddenByMode_.clear();
}

void CMessageLayers::updateHidden() {
    if (!hidden_) return;
    for (const std::string& name : hiddenByMode_) {
        CMessageLayer* layer = find(name);
        // A layer's hide list counts as played once its text is complete; layers without one were
        // hidden at once.
        if (layer && layer->layer->visible() && layer->layer->isTextComplete())
            layer->layer->setVisible(false);
    }
}

void CMessageLayers::setLayered(const std::string& name, bool layered) {
    CMessageLayer& record = obtain(name);
    CVelmiraLayer* root = services_.root ? services_.root() : nullptr;
    if (!root) return;
    if (layered && !record.node) {
        record.node = std::make_shared<CVelmiraLayer>(record.layer, services_.encoding);
        // Tags change what is on screen at once, as they do for the layer above the tree.
        record.node->setSinglePage(true);
        // Leaving the drawn map keeps the layer from being drawn both above the tree and inside
        // it.
        if (services_.drawn) services_.drawn->erase(name);
        root->setChildAtOnce(name, record.node);
    } else if (!layered && record.node) {
        // The tree's child is removed only while it is still this node, so anything else placed
        // under the name stays.
        if (root->child(name) == record.node) root->setChildAtOnce(name, nullptr);
        record.node.reset();
        if (services_.drawn) (*services_.drawn)[name] = record.layer;
    }
}

void CMessageLayers::showGlyph(bool pageEnd) {
    CMessageLayer* layer = current();
    CVelmiraLayer* root = services_.root ? services_.root() : nullptr;
    // The glyph needs both a current layer and a tree to stand in.
    if (layer && root) shownGlyph_.show(*layer, *root, pageEnd);
}

void CMessageLayers::hideGlyph() {
    CVelmiraLayer* root = services_.root ? services_.root() : nullptr;
    // Without a root, the shown glyph is only forgotten, since there is no tree to take it out of.
    if (root)
        shownGlyph_.hide(*root);
    else
        shownGlyph_.forget();
}

void CMessageLayers::clear() {
    // The glyph is hidden first, while the root can still be reached.
    hideGlyph();
    CVelmiraLayer* root = services_.root ? services_.root() : nullptr;
    for (auto& [name, layer] : layers_) {
        layer.layer->clearText();
        if (services_.drawn) services_.drawn->erase(name);
        if (layer.node && root && root->child(name) == layer.node)
            root->setChildAtOnce(name, nullptr);
    }
    layers_.clear();
    currentName_.clear();
    nameStack_.clear();
    ruby_ = CRuby();
    hidden_ = false;
    hideNames_.clear();
    hiddenByMode_.clear();
    // The indicator's enabled flag and layer name are kept; only its on state is reset.
    indicatorOn_ = false;
}

}  // namespace velmira
