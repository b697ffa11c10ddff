#include "display/animation_layer.h"

#include <algorithm>
#include <iterator>

#include "display/layer_set.h"
#include "platform/clock.h"

namespace velmira {

std::shared_ptr<IDisplayObject> CAnimationLayer::clone(bool copyProperties) const {
    auto copy = std::make_shared<CAnimationLayer>();
    copy->renderer_ = renderer_;
    copy->mouseSource_ = mouseSource_;
    if (copyProperties) {
        copy->copyLayerProperties(*this);
        copy->frames_ = frames_;
        copy->startTime_ = startTime_;
        copy->currentKey_ = currentKey_;
        copy->loopCount_ = loopCount_;
    }
    return copy;
}

std::shared_ptr<ILayer> CAnimationLayer::currentFrame() const {
    const auto it = frames_.find(currentKey_);
    return it == frames_.end() ? nullptr : it->second;
}

float CAnimationLayer::width() const {
    const std::shared_ptr<ILayer> frame = currentFrame();
    return frame ? frame->width() : 0.0f;
}

float CAnimationLayer::height() const {
    const std::shared_ptr<ILayer> frame = currentFrame();
    return frame ? frame->height() : 0.0f;
}

int CAnimationLayer::changes() const {
    // Asking moves a running animation on (the layer itself is not changed in any other way,
    // and every caller holds it non-const).
    if (startTime_ != 0 && (changes_ & kChangeContent) == 0)
        const_cast<CAnimationLayer*>(this)->selectFrame();
    int bits = changes_;
    if (const std::shared_ptr<ILayer> frame = currentFrame()) bits |= frame->changes();
    // As for any object: a fully transparent one whose content alone changed asks for no
    // redraw.
    if (alpha_ != 0.0f || (bits & ~kChangeContent) != 0) return bits;
    return 0;
}

void CAnimationLayer::commitChanges() {
    CLayer::commitChanges();
    for (const auto& [time, frame] : frames_) {
        if (frame) frame->commitChanges();
    }
}

void CAnimationLayer::onUpdate(const CMatrix2D& worldMatrix, float alpha, int) {
    selectFrame();
    if (const std::shared_ptr<ILayer> frame = currentFrame()) frame->update(worldMatrix, alpha);
}

void CAnimationLayer::onDraw(const CMatrix2D& worldMatrix, float alpha, int) {
    selectFrame();
    if (const std::shared_ptr<ILayer> frame = currentFrame()) frame->draw(worldMatrix, alpha);
}

void CAnimationLayer::reset(std::shared_ptr<ILayer> firstFrame) {
    frames_.clear();
    frames_[0] = std::move(firstFrame);
    markChanged(kChangeContent);
    startTime_ = 0;
    currentKey_ = 0;
    loopCount_ = -1;
}

void CAnimationLayer::addFrame(std::shared_ptr<ILayer> frame, std::uint32_t time) {
    if (time == 0) return;
    frames_[time] = std::move(frame);
}

bool CAnimationLayer::hasNextFrame() const {
    const auto it = frames_.upper_bound(currentKey_);
    return it != frames_.end() && it->second != nullptr;
}

void CAnimationLayer::selectFrame() {
    selectFrameAt(clock().now());
}

void CAnimationLayer::selectFrameAt(std::uint32_t now) {
    if (startTime_ == 0) startTime_ = now;
    auto shown = frames_.find(currentKey_);
    if (shown == frames_.end()) return;
    // At most two rounds: a restart moves the start past every whole cycle that has elapsed
    // (or as many as the loop count allows) at once, however long the animation was not
    // looked at, rather than one cycle per round.
    for (int round = 0; round < 2; ++round) {
        const std::uint32_t elapsed = now - startTime_;  // modulo 2^32, like the clock
        auto next = std::next(shown);
        for (;; ++next) {
            // Past the last frame without an end marker: the last frame stays.
            if (next == frames_.end()) return;
            if (elapsed < next->first) return;
            if (next->second) {
                currentKey_ = next->first;
                shown = next;
                markChanged(kChangeContent);
                continue;
            }
            break;
        }
        // The end marker closes a cycle of `cycle` ms (never 0: the marker comes after the
        // frame at 0). With no further cycles the last frame stays for ever.
        if (loopCount_ == 0) return;
        const std::uint32_t cycle = next->first;
        std::uint32_t cycles = elapsed / cycle;
        if (loopCount_ > 0) {
            cycles = std::min(cycles, static_cast<std::uint32_t>(loopCount_));
            loopCount_ -= static_cast<std::int32_t>(cycles);
        }
        // Each new cycle starts where the one before ended.
        startTime_ += cycles * cycle;
        markChanged(kChangeContent);
        currentKey_ = 0;
        shown = frames_.find(0);
        if (shown == frames_.end()) return;
    }
}

CAnimationLayer* frontAnimation(const CLayerSet& node) {
    return dynamic_cast<CAnimationLayer*>(node.frontPage().get());
}

bool addAnimationFrame(CLayerSet& node, std::shared_ptr<ILayer> frame, std::uint32_t time) {
    const std::shared_ptr<ILayer> front = node.frontPage();
    auto* animation = dynamic_cast<CAnimationLayer*>(front.get());
    if (!animation) return false;
    animation->addFrame(frame, time);
    const std::shared_ptr<ILayer> back = node.currentBackPage();
    if (back != front) {
        if (auto* backAnimation = dynamic_cast<CAnimationLayer*>(back.get()))
            backAnimation->addFrame(std::move(frame), time);
    }
    return true;
}

std::vector<std::shared_ptr<ILayer>> animationFrameLayers(const CLayerSet& node) {
    std::vector<std::shared_ptr<ILayer>> layers;
    for (const std::shared_ptr<ILayer>& page : {node.frontPage(), node.currentBackPage()}) {
        const auto* animation = dynamic_cast<const CAnimationLayer*>(page.get());
        if (!animation) continue;
        for (const auto& [time, frame] : animation->frames()) {
            if (frame && std::find(layers.begin(), layers.end(), frame) == layers.end())
                layers.push_back(frame);
        }
    }
    return layers;
}

}  // namespace velmira
