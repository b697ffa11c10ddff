#pragma once

#include <cstdint>
#include <memory>

namespace velmira {

// The engine's time base: a 32-bit millisecond tick that starts at 1 (never 0, which the
// engine uses as "no time") and wraps like the Windows multimedia timer it stands in for.
class IClock {
public:
    virtual ~IClock() = default;
    virtual std::uint32_t now() = 0;
    // Blocks for `ms` milliseconds (the virtual clock just advances).
    virtual void sleep(std::uint32_t ms) = 0;
};

// CLOCK_MONOTONIC, counted from the moment the clock is made, plus 1.
std::unique_ptr<IClock> createSystemClock();

// The clock every reader of the current tick uses; the system clock unless replaced.
IClock& clock();
// Installs `c` as the process clock (the headless runner and tests); nullptr restores the
// system clock. The caller keeps `c` alive while it is installed.
void setClock(IClock* c);

}  // namespace velmira
