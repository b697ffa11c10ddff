#include "text/message_layers.h"

#include <utility>

#include "text/font_renderer.h"

namespace velmira {

CMessageLayers::CMessageLayers(Services services)
    : services_(std::move(services)), defaultFont_(services_.encoding) {}

CMessageLayers::~CMessageLayers() {
    clear();
}

CMessageLayer* CMessageLayers::find(const std::string& name) {
    const auto it = layers_.find(name);
    return it == layers_.end() ? nullptr : &it->second;
}

CMessageLayer& CMessageLayers::obtain(const std::string& name) {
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
    record.fontStack = {defaultFont_};
    record.pageStartFonts = record.fontStack;
    applyFont(record);
    if (hidden_) record.layer->setVisible(false);
    if (services_.drawn) (*services_.drawn)[name] = record.layer;
    return record;
}

CMessageLayer* CMessageLayers::current() {
    return currentName_.empty() ? nullptr : find(currentName_);
}

CMessageLayer& CMessageLayers::setCurrent(const std::string& name) {
    CMessageLayer& record = obtain(name);
    currentName_ = name;
    return record;
}

CTextLayer::CTweenList* CMessageLayers::backlogTweens(const std::string& type) {
    if (type != "backlog_down_in" && type != "backlog_down_out" && type != "backlog_up_in" &&
        type != "backlog_up_out")
        return nullptr;
    return &backlogTweens_[type];
}

void CMessageLayers::applyFont(CMessageLayer& layer) {
    if (!layer.fontStack.empty()) layer.layer->setProperty(layer.fontStack.back());
}

bool CMessageLayers::isTextComplete() const {
    const auto it = layers_.find(currentName_);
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

void CMessageLayers::setHidden(bool hidden) {
    hidden_ = hidden;
    for (auto& [name, layer] : layers_) {
        // A layer hidden by its own property stays hidden when the mode ends.
        const bool visible = !hidden && (layer.fontStack.empty() || layer.fontStack.back().visible);
        layer.layer->setVisible(visible);
    }
}

void CMessageLayers::clear() {
    for (auto& [name, layer] : layers_) {
        layer.layer->clearText();
        if (services_.drawn) services_.drawn->erase(name);
    }
    layers_.clear();
    currentName_.clear();
    nameStack_.clear();
    ruby_ = CRuby();
    hidden_ = false;
    indicatorOn_ = false;
}

}  // namespace velmira
