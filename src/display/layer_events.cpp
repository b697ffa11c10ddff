#include "display/layer.h"

namespace velmira {

void CLayer::onUpdate(const CMatrix2D&, float, int) {}

}  // namespace velmira
