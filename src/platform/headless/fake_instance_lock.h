#pragma once

#include <set>
#include <string>

#include "platform/instance_lock.h"

namespace velmira {

// Instance names held by "other processes" are listed in `running`; everything else is
// acquired. `fail` makes every acquisition fail, as when no lock file can be made.
class CFakeInstanceLock : public IInstanceLock {
public:
    Result acquire(std::string_view name) override {
        if (fail) return Result::Failed;
        if (running.count(std::string(name))) return Result::AlreadyRunning;
        held = name;
        return Result::Acquired;
    }

    std::set<std::string> running;
    bool fail = false;
    std::string held;
};

}  // namespace velmira
