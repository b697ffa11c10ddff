/*
 * Puts the engine into waiting and records which tween ends it.
 */
#include "engine/tween_host.h"

namespace velmira {

void CVelmira::CTweenHost::waitForTween(std::int32_t id) {
    engine_.setState(engine_state::kWaiting);
    engine_.caret_.waitTween = id;
}

}  // namespace velmira
