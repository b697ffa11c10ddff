/*
 * Adapts the engine for the tween tags. Each override reaches into the engine's log, stage, tween
 * registry, message layers or layer history. The tween sequence is owned by the host itself and
 * lives as long as the host does. Layer deletion runs `tagLydel` with skipFilter false.
 */
#pragma once

#include "display/tween_tags.h"
#include "engine/velmira.h"

namespace velmira {

// The engine as the tween tags see it.
class CVelmira::CTweenHost : public ITweenTagHost {
public:
    explicit CTweenHost(CVelmira& engine) : engine_(engine) {}

    ITagLog& tagLog() override { return engine_.log_; }
    const std::shared_ptr<CVelmiraLayer>& rootLayer() override { return engine_.stage_->root(); }
    CTweenRegistry& tweens() override { return engine_.tweens_; }
    CMessageLayerTweens& messageLayerTweens() override {
        return engine_.stage_->messageLayerTweens();
    }
    CTweenSequence& tweenSequence() override { return sequence_; }
    std::shared_ptr<IDisplayObject> messageLayer(const std::string& name) override {
        CMessageLayer* layer = engine_.messageLayers_->find(name);
        // An unknown message layer name yields nullptr rather than an error.
        return layer ? layer->layer : nullptr;
    }
    void waitForTween(std::int32_t id) override;
    void deleteLayer(const CScriptBlock& tag) override { engine_.tagLydel(tag, false); }
    void runEventRecord(const CScriptBlock& record) override { engine_.runEventRecord(record); }
    std::string currentFile() override { return engine_.caret_.file; }
    void recordLayerTag(const CScriptBlock& tag) override {
        // Records the tag with an empty second argument and true, while `appendLayerTag` files the
        // tag under its `id` attribute.
        engine_.layerHistory_.recordLayerTag(tag, {}, true);
    }
    void appendLayerTag(const CScriptBlock& tag) override {
        engine_.layerHistory_.append(tag.attribute("id"), tag);
    }
    void removeLayerTags(const std::string& path, const std::string& name) override {
        engine_.layerHistory_.remove(path, name);
    }

private:
    CVelmira& engine_;
    CTweenSequence sequence_;
};

}  // namespace velmira
