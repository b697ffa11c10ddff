#include "display/tween_registry.h"

#include <limits>

namespace velmira {

std::int32_t CTweenRegistry::takeId() {
    // After the last 32-bit id the count starts again at 1, passing over ids still in use.
    for (;;) {
        const std::int32_t id = nextId_;
        nextId_ = id == std::numeric_limits<std::int32_t>::max() ? 1 : id + 1;
        if (!main_.contains(id) && !pending_.contains(id)) return id;
    }
}

std::int32_t CTweenRegistry::registerTween(std::unique_ptr<ITween> tween) {
    if (!tween) return 0;
    const std::int32_t id = takeId();
    (advancing_ ? pending_ : main_).emplace(id, std::move(tween));
    return id;
}

void CTweenRegistry::advanceTweens(std::uint32_t now) {
    // The frame clock wraps after 49.7 days; the tween clock goes on. A frame time behind the
    // last one does not move it back.
    if (!clockStarted_) {
        clockStarted_ = true;
        clock_ = now;
    } else {
        const std::uint32_t step = now - lastFrameTime_;
        if (step < 0x80000000u) clock_ += step;
    }
    lastFrameTime_ = now;

    advancing_ = true;
    for (auto it = main_.begin(); it != main_.end();) {
        // The entry stays in the map while the tween runs, so lookups of its id still find it.
        if (it->second->advance(clock_)) {
            it = main_.erase(it);
        } else {
            ++it;
        }
    }
    advancing_ = false;
    for (auto& [id, tween] : pending_)
        main_.emplace(id, std::move(tween));
    pending_.clear();
}

ITween* CTweenRegistry::find(std::int32_t id) const {
    if (auto it = main_.find(id); it != main_.end()) return it->second.get();
    if (auto it = pending_.find(id); it != pending_.end()) return it->second.get();
    return nullptr;
}

void CTweenRegistry::finishTween(std::int32_t id) {
    if (ITween* tween = find(id)) tween->finish();
}

void CTweenRegistry::cancelTween(std::int32_t id) {
    if (ITween* tween = find(id)) tween->cancel();
}

bool CTweenRegistry::isRunning(std::int32_t id) const {
    const ITween* tween = find(id);
    return tween && !tween->done();
}

void CTweenRegistry::clear() {
    if (advancing_) {
        for (auto& [id, tween] : main_)
            tween->cancel();
        for (auto& [id, tween] : pending_)
            tween->cancel();
        return;
    }
    main_.clear();
    pending_.clear();
}

}  // namespace velmira
