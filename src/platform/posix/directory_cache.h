#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

// Listings of directories for the case-insensitive file lookup, kept between lookups so that
// a name that is not on disk costs a stat of its folder instead of a scan of it.
//
// A listing is used again only while the folder's device, inode, modification and change
// times are those seen when it was read, so files created, renamed or deleted since, by
// this process or any other, are seen at once. A folder changed so recently that a later
// change might carry the same modification time (timestamps are coarser than the clock)
// is read again on every lookup until it has settled. Thread-safe.

// The names in the directory `dir` (a system path; "" is the working directory) that equal
// `name` ignoring the case of ASCII letters, the exact spelling included when present, in
// byte order; std::nullopt when the directory cannot be read. `dirStat` is a stat of `dir`
// taken by the caller just before, used to check the cached listing.
std::optional<std::vector<std::string>> directorySpellings(const std::string& dir,
                                                           const struct stat& dirStat,
                                                           std::string_view name);

// clearDirectoryCache() (system_path.h) forgets every cached listing.

}  // namespace velmira
