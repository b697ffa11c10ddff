#pragma once

#include <cstdint>
#include <string>

namespace velmira {

class CLayerSet;
class CScriptBlock;
class CVariables;
class CVelmiraLayer;

// `[var name=N system=get_layer_info id=PATH style=map]`: the properties of one layer, or of
// every layer below the root, stored under N in the units of the layer tags.
void layerInfoQuery(const CScriptBlock& tag, const std::string& name, const CVelmiraLayer& root,
                    CVariables& variables);

// The tag-unit value a layer property reads as: truncated toward zero, within the 32-bit
// range (NaN reads as 0). A product that misses a whole number only by the float rounding of
// the stored factor reads as that number, so `xscale="29"` reads back as 29, not 28.
std::int32_t layerInfoUnits(double value);

}  // namespace velmira
