/*
 * Fades a layer found by path below a root by registering a float tween whose callback writes the
 * layer's alpha. Both entry points first finish the layer's running tweens, so a new fade starts
 * from settled values.
 */
#include "display/layer_fades.h"

#include <memory>

#include "display/tween.h"
#include "display/tween_registry.h"
#include "display/velmira_layer.h"

namespace velmira {

namespace {

void fade(const std::shared_ptr<CVelmiraLayer>& layer, float from, float to,
          CTweenRegistry& tweens) {
    // The tween's callback and target hold the layer weakly, so a layer removed mid-fade is not
    // kept alive and just stops receiving alpha.
    std::weak_ptr<CVelmiraLayer> weak = layer;
    auto tween = std::make_unique<TTween<float>>(from, to, kLayerFadeMs, 0, [weak](float alpha) {
        if (const auto target = weak.lock()) target->setAlpha(alpha);
    });
    tween->setTarget(weak);
    layer->addTween(tweens.registerTween(std::move(tween)));
}

std::shared_ptr<CVelmiraLayer> find(CVelmiraLayer& root, std::string_view path) {
    return std::dynamic_pointer_cast<CVelmiraLayer>(root.child(path));
}

}  // namespace

void fadeInLayer(CVelmiraLayer& root, std::string_view path, CTweenRegistry& tweens) {
    const auto layer = find(root, path);
    if (!layer) return;
    layer->finishTweens(&tweens);
    layer->setAlpha(0);
    layer->setVisible(true);
    fade(layer, 0, layer->groupAlpha(), tweens);
}

void fadeOutLayer(CVelmiraLayer& root, std::string_view path, CTweenRegistry& tweens) {
    const auto layer = find(root, path);
    if (!layer) return;
    layer->finishTweens(&tweens);
    fade(layer, layer->alpha(), 0, tweens);
}

}  // namespace velmira
