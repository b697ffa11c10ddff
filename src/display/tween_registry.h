#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "display/tween.h"
#include "display/velmira_layer.h"

namespace velmira {

// The ids of the tweens running on each message layer, by message-layer name (message layers
// may live outside the layer tree, so they cannot hold the ids themselves).
using CMessageLayerTweens = std::map<std::string, std::set<std::int32_t>>;

// The running tweens of one engine, by id, advanced once per frame. A tween registered while
// the registry advances waits in a pending map and first advances in the next frame, so
// completions and setters may register tweens safely. Ids start at 1; 0 is never an id.
class CTweenRegistry : public ITweenRegistry {
public:
    CTweenRegistry() = default;
    CTweenRegistry(const CTweenRegistry&) = delete;
    CTweenRegistry& operator=(const CTweenRegistry&) = delete;

    // Takes the tween and gives it an id (0 for an empty pointer).
    std::int32_t registerTween(std::unique_ptr<ITween> tween);
    // One frame at frame time `now`: every registered tween advances, and those that end are
    // destroyed; then the tweens registered meanwhile join.
    void advanceTweens(std::uint32_t now);
    // Jumps the tween to its end and runs its completion; unknown ids are ignored.
    void finishTween(std::int32_t id) override;
    // Stops the tween where it stands; unknown ids are ignored.
    void stopTween(std::int32_t id) override { cancelTween(id); }
    void cancelTween(std::int32_t id);
    // The tween is registered and has not ended.
    bool isRunning(std::int32_t id) const;
    // Registered tweens, the ended ones not yet destroyed included.
    std::size_t size() const { return main_.size() + pending_.size(); }
    // Cancels every tween; they are destroyed at once, or at the next advance when this is
    // called from inside one.
    void clear();
    // The tween clock: the frame clock extended to 64 bits (the time of the last advance).
    std::uint64_t clock() const { return clock_; }

private:
    ITween* find(std::int32_t id) const;
    std::int32_t takeId();

    std::unordered_map<std::int32_t, std::unique_ptr<ITween>> main_;
    std::unordered_map<std::int32_t, std::unique_ptr<ITween>> pending_;
    std::int32_t nextId_ = 1;
    bool advancing_ = false;
    bool clockStarted_ = false;
    std::uint32_t lastFrameTime_ = 0;
    std::uint64_t clock_ = 0;
};

}  // namespace velmira
