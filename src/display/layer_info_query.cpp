// The layer query of the `var` tag.

#include "display/layer_info_query.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "display/velmira_layer.h"
#include "script/script_block.h"
#include "value/variables.h"

namespace velmira {

std::int32_t layerInfoUnits(double value) {
    if (std::isnan(value)) return 0;
    // A factor stored as a float (29 / 100 is 0.28999999) comes back a hair below the whole
    // number the tag set; that hair is far below any fraction an author can write.
    const double nearest = std::round(value);
    if (std::fabs(value - nearest) < 1e-4) value = nearest;
    value = std::trunc(value);
    if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

namespace {

// The state the layer tags have set: the edit page as it stands, which is the shown page
// while nothing is pending. A query right after `lyprop` sees what it set.
const ILayer& editState(const ILayer& node) {
    if (const auto* set = dynamic_cast<const CLayerSet*>(&node)) {
        if (const std::shared_ptr<ILayer> page = set->currentBackPage()) return *page;
    }
    return node;
}

void storeLayer(const ILayer& node, const std::string& prefix, CVariables& variables) {
    const ILayer& layer = editState(node);
    const auto put = [&](const char* key, double value) {
        variables.setInt(prefix + "." + key, layerInfoUnits(value));
    };
    put("left", layer.left());
    put("top", layer.top());
    put("width", layer.width());
    put("height", layer.height());
    put("rotate", layer.rotate());
    put("layermode", layer.layerMode());
    put("negative", layer.negative() ? 1 : 0);
    put("grayscale", layer.grayscale() ? 1 : 0);
    put("colormultiply", layer.colorMultiply());
    // A shader is named, not numbered: the name reads back as `lyprop` set it (a number
    // read from a name would be 0 for every named shader).
    variables.setString(prefix + ".shader", layer.shader());
    put("visible", layer.visible() ? 1 : 0);
    put("alpha", static_cast<double>(layer.alpha()) * 255.0);
    put("xscale", static_cast<double>(layer.xScale()) * 100.0);
    put("yscale", static_cast<double>(layer.yScale()) * 100.0);
}

}  // namespace

void layerInfoQuery(const CScriptBlock& tag, const std::string& name, const CVelmiraLayer& root,
                    CVariables& variables) {
    if (tag.hasAttribute("id")) {
        const std::shared_ptr<ILayer> layer = root.child(tag.attribute("id"));
        if (layer) storeLayer(*layer, name, variables);
        return;
    }
    CVelmiraLayer::SubtreeMap subtree;
    root.collectSubtree("", subtree);
    // Listed by path, so a parent comes before its children and the order is the same on
    // every run.
    std::vector<std::pair<std::string, std::shared_ptr<ILayer>>> layers(subtree.begin(),
                                                                        subtree.end());
    std::sort(layers.begin(), layers.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    const bool byPath = tag.attribute("style") == "map";
    variables.setInt(name + ".size", static_cast<std::int32_t>(layers.size()));
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const std::string prefix = name + "." + (byPath ? layers[i].first : std::to_string(i));
        variables.setString(prefix + ".id", layers[i].first);
        storeLayer(*layers[i].second, prefix, variables);
    }
}

}  // namespace velmira
