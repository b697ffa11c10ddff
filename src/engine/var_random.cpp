/*
 * Seeds the shared generator from the current time, truncated to 32 bits.
 */
#include "engine/var_random.h"

#include <ctime>

namespace velmira {

CRandomGenerator::CRandomGenerator()
    : engine_(static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)))) {}

}  // namespace velmira
