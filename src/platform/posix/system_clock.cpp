/*
 * Supplies the engine's millisecond tick and sleep from the monotonic clock. clock() returns
 * whatever object was last passed to setClock, or the system clock built on first use when none is
 * set.
 */
#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/clock.h"

namespace velmira {

namespace {

std::uint64_t monotonicMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

class CSystemClock : public IClock {
public:
    // The tick counts from when this object was built, plus one, so a read right at construction
    // gives 1 rather than 0.
    std::uint32_t now() override {
        // Truncated to 32 bits: the tick wraps after about 49.7 days, as the engine expects.
        return static_cast<std::uint32_t>(monotonicMs() - start_ + 1);
    }

    void sleep(std::uint32_t ms) override {
        timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        // nanosleep writes the time still left back into `left`, so a signal interruption resumes
        // the remaining wait instead of restarting it.
        while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }

private:
    std::uint64_t start_ = monotonicMs();
};

std::atomic<IClock*> gClock{nullptr};

IClock& systemClock() {
    static const std::unique_ptr<IClock> c = createSystemClock();
    return *c;
}

}  // namespace

std::unique_ptr<IClock> createSystemClock() {
    return std::make_unique<CSystemClock>();
}

IClock& clock() {
    IClock* c = gClock.load(std::memory_order_acquire);
    return c ? *c : systemClock();
}

// Only the pointer is stored: the caller keeps ownership and must keep the object alive while
// clock() may return it.
void setClock(IClock* c) {
    gClock.store(c, std::memory_order_release);
}

}  // namespace velmira
