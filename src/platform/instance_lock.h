#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace velmira {

// The single-instance rule: one process per name at a time.
class IInstanceLock {
public:
    enum class Result {
        Acquired,        // this process holds the name until it exits
        AlreadyRunning,  // another process holds it
        Failed,          // the lock could not be made; the caller runs anyway
    };
    virtual ~IInstanceLock() = default;
    virtual Result acquire(std::string_view name) = 0;
};

// flock on a lock file in `folder` (the runtime folder). The name comes from game data, so
// it is escaped into a safe file name, never used as a path.
std::unique_ptr<IInstanceLock> createFileInstanceLock(const std::string& folder);

// The lock file name for an instance name: only [A-Za-z0-9._-] kept, other bytes as %XX,
// long names shortened with a hash so the result always fits a file name.
std::string instanceLockFileName(std::string_view name);

}  // namespace velmira
