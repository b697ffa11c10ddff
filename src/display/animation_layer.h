#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "display/layer.h"

namespace velmira {

class CLayerSet;

// A flip-book: one of several frame layers is shown at a time, chosen by the time since the
// cycle started. Each frame is an ordinary layer with its own image, mask and properties,
// placed in the animation layer's coordinate space; it is shown from its start time until
// the next frame's. An empty entry is the end marker that closes the cycle, after which the
// animation loops a given number of times or for ever; without one it runs once and keeps
// its last frame.
//
// The clock is the process clock (platform/clock.h), not the frame time: the animation
// starts at its first update or draw, so the time a new layer waits for its commit does
// not count against it.
class CAnimationLayer : public CLayer {
public:
    // Start time in milliseconds from the start of the cycle -> frame layer (nullptr: the end
    // marker).
    using FrameMap = std::map<std::uint32_t, std::shared_ptr<ILayer>>;

    CAnimationLayer() = default;

    // With copyProperties the frames (the frame layers themselves are shared), the start
    // time, the current frame and the loop count are copied too.
    std::shared_ptr<IDisplayObject> clone(bool copyProperties) const override;

    // The size of the frame shown (0 without one).
    float width() const override;
    float height() const override;
    // The animation's own bits and the shown frame's. A running animation first moves to
    // the frame due now, so a frame change counts as a content change (power saving then
    // draws it); one that has not started is not started by asking.
    int changes() const override;
    void commitChanges() override;

    // Both select the frame due now, then hand the animation's world matrix and effective
    // alpha to that frame as its parent's.
    void onUpdate(const CMatrix2D& worldMatrix, float alpha, int changes) override;
    void onDraw(const CMatrix2D& worldMatrix, float alpha, int changes) override;

    // Forgets every frame and starts again from firstFrame at time 0: not started, endless.
    virtual void reset(std::shared_ptr<ILayer> firstFrame);
    // Stores (or replaces) the frame that starts at `time`; nullptr is the end marker. Time 0
    // belongs to the first frame, which only reset sets: it is ignored here.
    virtual void addFrame(std::shared_ptr<ILayer> frame, std::uint32_t time);
    // A frame after the shown one exists and is not the end marker.
    virtual bool hasNextFrame() const;
    // Further cycles after the current one: -1 (or any negative) endless, 0 stop at the end.
    virtual void setLoopCount(std::int32_t count) { loopCount_ = count; }
    virtual const FrameMap& frames() const { return frames_; }
    // Moves to the frame due at the process clock's time.
    virtual void selectFrame();
    // The same at `now`.
    void selectFrameAt(std::uint32_t now);

    std::int32_t loopCount() const { return loopCount_; }
    std::uint32_t startTime() const { return startTime_; }
    std::uint32_t currentKey() const { return currentKey_; }
    // The frame shown, or nullptr.
    std::shared_ptr<ILayer> currentFrame() const;

private:
    FrameMap frames_;
    std::uint32_t startTime_ = 0;  // 0: not started
    std::uint32_t currentKey_ = 0;
    std::int32_t loopCount_ = -1;
};

// The animation shown by a tree node: its front page when that is an animation layer.
CAnimationLayer* frontAnimation(const CLayerSet& node);

// Adds a frame (or, for nullptr, the end marker) to the animation a node shows. A frame acts at
// once, like the setters that reach both pages: it goes to the front page's animation, and to
// the back page's when a tag has split the pages, so that the commit, which makes the back
// page the front, keeps it. False when the node's front page is no animation layer.
bool addAnimationFrame(CLayerSet& node, std::shared_ptr<ILayer> frame, std::uint32_t time);

// Every distinct frame layer of the node's animation pages (front and back share frames).
std::vector<std::shared_ptr<ILayer>> animationFrameLayers(const CLayerSet& node);

}  // namespace velmira
