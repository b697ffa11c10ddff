#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

#include "display/easing.h"

namespace velmira {

// Something that changes over time and is advanced once per frame. Times are milliseconds on
// the tween clock, a 64-bit clock that the registry extends from the 32-bit frame clock, so
// long delays and the frame clock's wrap never overflow a tween's schedule.
class ITween {
public:
    virtual ~ITween() = default;
    // Computes and applies the value for time `now`; true when the tween has ended and may be
    // destroyed.
    virtual bool advance(std::uint64_t now) = 0;
    // Marks the tween done where it stands: no value is written, no completion action runs.
    virtual void cancel() = 0;
    // Jumps to the final value and runs the completion action.
    virtual void finish() = 0;
    // Set by cancel, finish and the natural end.
    virtual bool done() const = 0;
};

// Converts a computed value to the type a setter takes: truncated toward zero and kept within
// range for int (NaN gives 0), rounded to single precision and kept within range for float.
template <typename T>
T tweenValue(double v) {
    if constexpr (std::is_same_v<T, float>) {
        constexpr double kMax = std::numeric_limits<float>::max();
        if (v > kMax) return std::numeric_limits<float>::infinity();
        if (v < -kMax) return -std::numeric_limits<float>::infinity();
        return static_cast<float>(v);
    } else {
        static_assert(std::is_same_v<T, int>);
        if (!(v == v)) return 0;
        if (v >= 2147483647.0) return std::numeric_limits<int>::max();
        if (v <= -2147483648.0) return std::numeric_limits<int>::min();
        return static_cast<int>(v);
    }
}

// A tween of one value from `from` to `to` over `duration` ms after `delay` ms, shaped by an
// easing curve, optionally played again (repeatCount, in the same direction) or swung back
// (yoyoCount, each play reversing), with loopDelay ms between plays; -1 counts are endless.
// The value goes to the setter; onComplete runs when the tween ends by itself or is finished.
// A tween bound to a target (setTarget) ends quietly, like a cancel, once the target is gone.
template <typename T>
class TTween : public ITween {
public:
    using Setter = std::function<void(T)>;
    using Completion = std::function<void()>;

    TTween(double from, double to, std::uint32_t duration, std::uint32_t delay, Setter setter)
        : from_(from), to_(to), duration_(duration), delay_(delay), setter_(std::move(setter)) {}

    void setEasing(int easing) { easing_ = easing; }
    void setShape(CEasingShape shape) { shape_ = shape; }
    // Counts below -1 are endless, like -1.
    void setRepeatCount(std::int32_t count) { repeatCount_ = count < -1 ? -1 : count; }
    void setYoyoCount(std::int32_t count) { yoyoCount_ = count < -1 ? -1 : count; }
    void setLoopDelay(std::uint32_t delay) { loopDelay_ = delay; }
    void setOnComplete(Completion completion) { onComplete_ = std::move(completion); }
    // Binds the tween to an object it animates: when that object is gone, the tween writes
    // nothing more, runs no completion and ends at its next advance.
    void setTarget(std::weak_ptr<const void> target) {
        target_ = std::move(target);
        bound_ = true;
    }

    bool advance(std::uint64_t now) override {
        if (done_) return true;
        if (targetGone()) {
            done_ = true;
            return true;
        }
        if (!started_) {
            // The clock of a tween starts at its first advance, not when it is made.
            started_ = true;
            startTime_ = now + delay_;
            endTime_ = startTime_ + duration_;
        }
        // Before the first play: the start value. A play of no length has ended as soon as it
        // starts, so a chain of them completes at once.
        if (now < startTime_ || (now == startTime_ && duration_ != 0)) {
            write(from_);
            return false;
        }
        if (now >= endTime_) {
            if (repeatCount_ == 0 && yoyoCount_ == 0) {
                write(to_);
                complete();
                return true;
            }
            // The next play follows the last without drift, unless a whole play was missed.
            const std::uint64_t overshoot = now - endTime_;
            startTime_ = now + loopDelay_ - (overshoot < duration_ ? overshoot : 0);
            endTime_ = startTime_ + duration_;
            if (repeatCount_ != 0) {
                if (repeatCount_ != -1) --repeatCount_;
            } else {
                if (yoyoCount_ != -1) --yoyoCount_;
                std::swap(from_, to_);
                reversed_ = !reversed_;
            }
            if (now <= startTime_) {
                write(from_);
                return false;
            }
        }
        const double t = static_cast<double>(now - startTime_);
        const double d = static_cast<double>(duration_);
        write(easeValue(easing_, t, d, from_, to_ - from_, shape_));
        return false;
    }

    void cancel() override { done_ = true; }

    void finish() override {
        if (done_) return;
        if (targetGone()) {
            done_ = true;
            return;
        }
        // An odd number of turns still to come would end where the current play starts.
        write(yoyoCount_ > 0 && yoyoCount_ % 2 == 1 ? from_ : to_);
        complete();
    }

    bool done() const override { return done_; }

    int easing() const { return easing_; }
    double from() const { return from_; }
    double to() const { return to_; }
    std::uint32_t duration() const { return duration_; }
    std::uint32_t delay() const { return delay_; }
    std::int32_t repeatCount() const { return repeatCount_; }
    std::int32_t yoyoCount() const { return yoyoCount_; }
    std::uint32_t loopDelay() const { return loopDelay_; }
    bool reversed() const { return reversed_; }

private:
    bool targetGone() const { return bound_ && target_.expired(); }
    void write(double value) {
        if (setter_) setter_(tweenValue<T>(value));
    }
    void complete() {
        done_ = true;
        if (onComplete_) onComplete_();
    }

    int easing_ = 0;
    CEasingShape shape_;
    double from_;
    double to_;
    std::uint32_t duration_;
    std::uint32_t delay_;
    std::uint64_t startTime_ = 0;
    std::uint64_t endTime_ = 0;
    bool started_ = false;
    std::int32_t repeatCount_ = 0;
    std::int32_t yoyoCount_ = 0;
    std::uint32_t loopDelay_ = 0;
    bool reversed_ = false;
    Setter setter_;
    Completion onComplete_;
    std::weak_ptr<const void> target_;
    bool bound_ = false;
    bool done_ = false;
};

// Tweens played one after another: each starts in the frame in which the one before ends.
class CTweenQueue : public ITween {
public:
    void append(std::unique_ptr<ITween> tween);
    bool empty() const { return tweens_.empty(); }
    std::size_t size() const { return tweens_.size(); }

    // Advances the first tween; when it ends, the next one is advanced with the same time.
    bool advance(std::uint64_t now) override;
    // Cancels every tween, first to last.
    void cancel() override;
    // Finishes every tween, first to last, so each final value is written in order.
    void finish() override;
    bool done() const override { return done_; }

private:
    std::deque<std::unique_ptr<ITween>> tweens_;
    bool done_ = false;
};

}  // namespace velmira
