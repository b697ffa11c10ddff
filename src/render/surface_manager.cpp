/*
 * Shares decoded images by name among users, giving each surface a use count, keeping released
 * surfaces in a cache ordered by release time and decoding queued names on a background thread.
 * bind moves a name from the cache or the queue into the bound set, unbind moves it back to the
 * cache or out of the byte budget, and trimCache drops the oldest cached names before each new
 * load. Callers and the loader thread share one recursive mutex and one condition variable. The
 * loader signals after each request, and a synchronous bind that is waiting on the front request
 * re-checks the maps when it wakes.
 */
#include "render/surface_manager.h"

#include <algorithm>

namespace velmira {

CSurfaceManager::CSurfaceManager(std::shared_ptr<IGraphicsRenderer> renderer,
                                 std::shared_ptr<CImageLoaders> imageLoaders, int cacheLimit,
                                 std::shared_ptr<void> owner)
    : renderer_(std::move(renderer)),
      imageLoaders_(std::move(imageLoaders)),
      owner_(std::move(owner)),
      cacheLimit_(cacheLimit) {
    // Started last, once every member the thread reads has been set.
    startLoader();
}

CSurfaceManager::~CSurfaceManager() {
    // The thread runs loaderLoop on this object, so it is joined before any member is destroyed.
    stopLoader();
}

std::shared_ptr<ISurface> CSurfaceManager::bind(std::string_view name) {
    return bind(name, false);
}

std::shared_ptr<ISurface> CSurfaceManager::bind(std::string_view name, bool async) {
    Lock lock(lock_);
    const std::string key(name);
    // The loop repeats only after waiting on the loader, and each pass re-checks bound and cached
    // names, where the loader may just have registered this one.
    for (;;) {
        if (const auto it = bound_.find(key); it != bound_.end()) {
            ++useCounts_[it->second.get()];
            return it->second;
        }
        // Taking a surface from the cache also removes its name from the release order, so
        // trimCache cannot later drop a surface that is bound.
        if (const auto it = cache_.find(key); it != cache_.end()) {
            std::shared_ptr<ISurface> surface = it->second;
            cache_.erase(it);
            cacheOrder_.erase(std::find(cacheOrder_.begin(), cacheOrder_.end(), key));
            // Its bytes are still counted: cached and bound surfaces share one total.
            bound_.emplace(key, surface);
            nameOf_[surface.get()] = key;
            useCounts_[surface.get()] = 1;
            return surface;
        }
        // Makes room before a new decode; the recursive mutex lets trimCache lock again while bind
        // holds the lock.
        trimCache();
        const auto queued = std::find_if(queue_.begin(), queue_.end(),
                                         [&](const Request& r) { return r.first == key; });
        if (queued == queue_.end()) {
            if (!async) break;
            std::shared_ptr<ISurface> surface = renderer_ ? renderer_->createSurface() : nullptr;
            if (!surface) return {};
            // The queue holds a surface created here, and the loader decodes into it outside the
            // lock.
            queue_.emplace_back(key, std::move(surface));
            wake_.notify_all();
            return {};
        }
        if (async) return {};  // still loading
        // Only the front request can be in the loader's hands, and only while its loop runs; while
        // the loader is stopped, a queued name would not be picked up, so it is loaded here.
        if (queued == queue_.begin() && loaderRunning_ && !stopping_) {
            // The loader is decoding it: wait for its result instead of decoding it twice.
            // The loader wakes us after a failed load too; then the request is gone and we
            // load it ourselves below.
            wake_.wait(lock);
            continue;
        }
        // A request further back is withdrawn and decoded on this thread into a fresh surface, and
        // the queued surface is dropped.
        queue_.erase(queued);
        break;
    }
    std::shared_ptr<ISurface> surface = renderer_ ? renderer_->createSurface() : nullptr;
    // A true result from loadByName is treated as a failed load.
    if (!surface || !imageLoaders_ || imageLoaders_->loadByName(*surface, key)) return {};
    registerBound(key, surface);
    return surface;
}

void CSurfaceManager::registerBound(const std::string& name,
                                    const std::shared_ptr<ISurface>& surface) {
    bound_[name] = surface;
    nameOf_[surface.get()] = name;
    useCounts_[surface.get()] = 1;
    // Bytes are counted once, when a surface first enters the bound set; moving between bound and
    // cached leaves the total as it is.
    loadedBytes_ += surface->byteSize();
}

void CSurfaceManager::unbindName(std::string_view name) {
    Lock lock(lock_);
    const auto queued = std::find_if(queue_.begin(), queue_.end(),
                                     [&](const Request& r) { return r.first == name; });
    // The queue is checked first, and withdrawing a request leaves a bound surface of the same
    // name with all its uses.
    if (queued != queue_.end()) {
        queue_.erase(queued);
        return;
    }
    const auto it = bound_.find(std::string(name));
    if (it != bound_.end()) unbind(std::shared_ptr<ISurface>(it->second));
}

void CSurfaceManager::unbind(const std::shared_ptr<ISurface>& surfaceArg) {
    Lock lock(lock_);
    // A copy: the argument may be the very pointer held in the bound map erased below.
    const std::shared_ptr<ISurface> surface = surfaceArg;
    if (!surface) return;
    const auto count = useCounts_.find(surface.get());
    if (count == useCounts_.end()) return;
    if (--count->second > 0) return;
    useCounts_.erase(count);
    const auto named = nameOf_.find(surface.get());
    // A surface in useCounts_ also has a nameOf_ entry, because the two are set and erased
    // together.
    const std::string name = named->second;
    nameOf_.erase(named);
    bound_.erase(name);
    // The total still includes this surface: with a limit of 100 and 120 bytes loaded, a 30-byte
    // surface is dropped and the total falls to 90; with exactly 100 loaded, it is cached.
    if (loadedBytes_ > cacheLimit_) {
        loadedBytes_ -= surface->byteSize();
    } else {
        cache_[name] = surface;
        // Appended at the back, so the front of cacheOrder_ is the least recently released name.
        cacheOrder_.push_back(name);
    }
}

void CSurfaceManager::dropCached(SurfaceMap::iterator it) {
    loadedBytes_ -= it->second->byteSize();
    // The order entry is found by a linear search, and a missing entry is tolerated.
    const auto order = std::find(cacheOrder_.begin(), cacheOrder_.end(), it->first);
    if (order != cacheOrder_.end()) cacheOrder_.erase(order);
    cache_.erase(it);
}

void CSurfaceManager::uncache(std::string_view name) {
    Lock lock(lock_);
    const auto it = cache_.find(std::string(name));
    if (it != cache_.end()) dropCached(it);
}

void CSurfaceManager::uncacheSurface(const std::shared_ptr<ISurface>& surface) {
    Lock lock(lock_);
    // Matched by pointer identity in a linear scan.
    const auto it = std::find_if(cache_.begin(), cache_.end(),
                                 [&](const auto& entry) { return entry.second == surface; });
    if (it != cache_.end()) dropCached(it);
}

void CSurfaceManager::clearCache() {
    Lock lock(lock_);
    for (const auto& [name, surface] : cache_)
        loadedBytes_ -= surface->byteSize();
    cache_.clear();
    cacheOrder_.clear();
}

void CSurfaceManager::trimCache() {
    Lock lock(lock_);
    // Stops once nothing is cached, even if bound surfaces alone exceed the limit.
    while (loadedBytes_ > cacheLimit_ && !cacheOrder_.empty()) {
        const std::string oldest = std::move(cacheOrder_.front());
        cacheOrder_.pop_front();
        const auto it = cache_.find(oldest);
        // Names in the order list with no cache entry are skipped.
        if (it == cache_.end()) continue;
        loadedBytes_ -= it->second->byteSize();
        cache_.erase(it);
    }
}

void CSurfaceManager::startLoader() {
    Lock lock(lock_);
    // A running thread is left alone; stopLoader moves the thread out, so a later call can start a
    // new one.
    if (loaderThread_.joinable()) return;
    stopping_ = false;
    loaderRunning_ = true;
    loaderThread_ = std::thread(&CSurfaceManager::loaderLoop, this);
}

void CSurfaceManager::stopLoader() {
    std::thread thread;
    {
        // Set and woken under the lock, so the loader cannot miss the wake-up.
        Lock lock(lock_);
        stopping_ = true;
        wake_.notify_all();
        thread = std::move(loaderThread_);
    }
    // Joined outside the lock, because the loader needs the lock to leave its wait and finish.
    if (thread.joinable()) thread.join();
}

void CSurfaceManager::loaderLoop() {
    Lock lock(lock_);
    while (!stopping_) {
        // The predicate guards against spurious wake-ups and against requests queued before the
        // wait began.
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        while (!stopping_ && !queue_.empty()) {
            // A copy, so the request survives another thread removing it from the queue during the
            // decode.
            const Request request = queue_.front();
            lock.unlock();
            const bool failed =
                !imageLoaders_ || imageLoaders_->loadByName(*request.second, request.first);
            lock.lock();
            // Withdrawn while it was decoding: the result is thrown away.
            if (queue_.empty() || queue_.front().first != request.first) continue;
            queue_.pop_front();
            // The decoded surface is kept only if no synchronous bind has registered the name and
            // it is not cached; when kept, it carries one use.
            if (!failed && !bound_.count(request.first) && !cache_.count(request.first))
                registerBound(request.first, request.second);
            // Waiters are woken on failure too: a synchronous bind waiting for this request
            // must not wait forever; it finds the request gone and loads the name itself.
            wake_.notify_all();
        }
    }
    // Cleared under the lock, so a synchronous bind cannot start waiting on a loader that has
    // already left its loop.
    loaderRunning_ = false;
    wake_.notify_all();
}

void CSurfaceManager::clearQueue() {
    Lock lock(lock_);
    queue_.clear();
}

bool CSurfaceManager::isQueued(std::string_view name) {
    Lock lock(lock_);
    return std::any_of(queue_.begin(), queue_.end(),
                       [&](const Request& r) { return r.first == name; });
}

bool CSurfaceManager::hasQueue() {
    Lock lock(lock_);
    return !queue_.empty();
}

int CSurfaceManager::useCount(const std::shared_ptr<ISurface>& surface) {
    Lock lock(lock_);
    const auto it = useCounts_.find(surface.get());
    return it == useCounts_.end() ? 0 : it->second;
}

// Returns a copy taken under the lock, so callers can iterate it without holding the lock.
CSurfaceManager::SurfaceMap CSurfaceManager::boundMap() {
    Lock lock(lock_);
    return bound_;
}

CSurfaceManager::SurfaceMap CSurfaceManager::cacheMap() {
    Lock lock(lock_);
    return cache_;
}

std::int64_t CSurfaceManager::loadedBytes() {
    Lock lock(lock_);
    return loadedBytes_;
}

}  // namespace velmira
