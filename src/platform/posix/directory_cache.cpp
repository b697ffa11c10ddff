#include "platform/posix/directory_cache.h"

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/system_path.h"

namespace velmira {

namespace {

// Listings of more folders than this are dropped all at once; a game touches far fewer.
constexpr std::size_t kMaxListings = 512;

// How long after its last change a folder's listing is trusted. A change within the
// timestamp granularity of the last one may leave the modification time as it was, so
// until then the folder is read again at each lookup. File systems with whole-second
// times (nanoseconds always 0) get two seconds, which also covers two-second FAT times;
// finer ones get a margin that covers the coarse kernel clock behind file times.
constexpr std::int64_t kFineSettleNs = 100'000'000;
constexpr std::int64_t kCoarseSettleNs = 2'000'000'000;

std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// What identifies one state of a folder's entries.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;

    explicit Stamp(const struct stat& st)
        : device(st.st_dev),
          inode(st.st_ino),
          modified(nanoseconds(st.st_mtim)),
          changed(nanoseconds(st.st_ctim)) {}
    bool operator==(const Stamp&) const = default;
};

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string folded(std::string_view name) {
    std::string out(name);
    std::transform(out.begin(), out.end(), out.begin(), asciiLower);
    return out;
}

struct Listing {
    Stamp stamp;
    bool settled = false;
    // Folded name to every spelling in the folder, in byte order.
    std::unordered_map<std::string, std::vector<std::string>> spellings;

    explicit Listing(const struct stat& st) : stamp(st) {}
};

using ListingPtr = std::shared_ptr<const Listing>;

struct Cache {
    std::mutex mutex;
    std::unordered_map<std::string, ListingPtr> listings;
};

Cache& cache() {
    static Cache c;
    return c;
}

// Reads the folder `dir` now; nullptr when it cannot be read.
ListingPtr readListing(const std::string& dir) {
    // The clock is read before the folder: any change after the read gets a time no
    // earlier than this (less the coarse clock's lag, which the margins cover).
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), &::closedir);
    if (!d) return nullptr;
    struct stat st {};
    if (::fstat(::dirfd(d.get()), &st) != 0) return nullptr;
    auto listing = std::make_shared<Listing>(st);
    const std::int64_t margin = st.st_mtim.tv_nsec != 0 ? kFineSettleNs : kCoarseSettleNs;
    listing->settled = listing->stamp.modified + margin < nanoseconds(now);
    while (const dirent* e = ::readdir(d.get())) {
        const std::string_view entry(e->d_name);
        if (entry == "." || entry == "..") continue;
        listing->spellings[folded(entry)].emplace_back(entry);
    }
    for (auto& [key, names] : listing->spellings)
        std::sort(names.begin(), names.end());
    return listing;
}

}  // namespace

std::optional<std::vector<std::string>> directorySpellings(const std::string& dir,
                                                           const struct stat& dirStat,
                                                           std::string_view name) {
    Cache& c = cache();
    ListingPtr listing;
    {
        const std::lock_guard lock(c.mutex);
        const auto it = c.listings.find(dir);
        if (it != c.listings.end() && it->second->settled && it->second->stamp == Stamp(dirStat))
            listing = it->second;
    }
    if (!listing) {
        // Read without the lock, so other threads' lookups do not wait for the scan.
        listing = readListing(dir);
        if (!listing) return std::nullopt;
        const std::lock_guard lock(c.mutex);
        if (c.listings.size() >= kMaxListings && !c.listings.contains(dir)) c.listings.clear();
        c.listings.insert_or_assign(dir, listing);
    }
    const auto found = listing->spellings.find(folded(name));
    if (found == listing->spellings.end()) return std::vector<std::string>{};
    return found->second;
}

void clearDirectoryCache() {
    Cache& c = cache();
    const std::lock_guard lock(c.mutex);
    c.listings.clear();
}

}  // namespace velmira
