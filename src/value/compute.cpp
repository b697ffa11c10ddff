#include "value/compute.h"

namespace velmira {

CCompute::CCompute() = default;
CCompute::~CCompute() = default;

}  // namespace velmira
