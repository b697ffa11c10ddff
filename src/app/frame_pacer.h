#pragma once

#include <cstdint>

namespace velmira {

// Paces frames to a fixed rate on the process clock. Each frame starts with wait(): it
// sleeps whole milliseconds to keep the schedule, marks frames that run behind schedule as
// late (they update but are not drawn), and starts a fresh schedule after a stall of a
// second or more.
class CFps {
public:
    explicit CFps(std::int32_t frameRate = 60);

    void wait();

    std::uint32_t now() const { return now_; }
    bool late() const { return late_; }
    // While set, frames run back to back (skipping).
    void setUnthrottled(bool on) { unthrottled_ = on; }

private:
    std::int32_t frameRate_;
    float frameLength_;
    std::uint32_t now_ = 0;
    std::uint32_t base_ = 0;  // 0: no schedule yet
    float budget_ = 0.0f;
    bool late_ = false;
    bool unthrottled_ = false;
};

}  // namespace velmira
