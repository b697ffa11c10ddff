#pragma once

#include <string_view>

namespace velmira {

class CTweenRegistry;
class CVelmiraLayer;

// The engine's fades of named layers (the hide list and the icon while the backlog is open):
// linear alpha tweens of 1000 ms registered on the layer at `path` below `root`. A path that
// names no layer is ignored.
inline constexpr unsigned kLayerFadeMs = 1000;

// Completes the layer's tweens, shows it at alpha 0 and fades it in to its group alpha.
void fadeInLayer(CVelmiraLayer& root, std::string_view path, CTweenRegistry& tweens);
// Completes the layer's tweens and fades it out from its alpha to 0; it stays visible.
void fadeOutLayer(CVelmiraLayer& root, std::string_view path, CTweenRegistry& tweens);

}  // namespace velmira
