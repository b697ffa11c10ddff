#include "display/layer.h"

namespace velmira {

void CLayer::onDraw(const CMatrix2D&, float, int) {}
void CLayer::prepareImage(const CMatrix2D&, int, bool) {}
void CLayer::buildTransitionMask() {}

}  // namespace velmira
