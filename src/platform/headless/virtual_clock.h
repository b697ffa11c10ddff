#pragma once

#include "platform/clock.h"

namespace velmira {

// A clock that moves only when asked to: by `sleep` or `advance`. Starts at 1.
class CVirtualClock : public IClock {
public:
    std::uint32_t now() override { return tick_; }
    void sleep(std::uint32_t ms) override { tick_ += ms; }
    void advance(std::uint32_t ms) { tick_ += ms; }
    void set(std::uint32_t tick) { tick_ = tick; }

private:
    std::uint32_t tick_ = 1;
};

}  // namespace velmira
