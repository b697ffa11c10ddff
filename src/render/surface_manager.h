#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "render/graphics_renderer.h"
#include "render/image_loaders.h"
#include "render/surface.h"

namespace velmira {

// Loads images by name and shares them: a surface is decoded once and handed to every
// user of its name, counted by users, kept in a size-limited cache once released, and can
// be loaded ahead on a background thread.
//
// A surface is queued (background request) -> bound (one or more users) -> cached (no
// users, within the budget) -> dropped. The budget counts bound and cached bytes together
// (byteSize); before every new load the least recently released cached surfaces are
// dropped until the total is within it. With a limit of 0 nothing is ever cached.
//
// Every operation may be called from any thread; one recursive mutex guards all state.
// Decoding by the loader thread runs outside the lock into a surface no one else can reach
// until it is registered.
class CSurfaceManager {
public:
    using SurfaceMap = std::unordered_map<std::string, std::shared_ptr<ISurface>>;

    // Starts the loader thread. `owner` is only kept alive (the loaders' owner).
    CSurfaceManager(std::shared_ptr<IGraphicsRenderer> renderer,
                    std::shared_ptr<CImageLoaders> imageLoaders, int cacheLimit,
                    std::shared_ptr<void> owner = {});
    // Stops and joins the loader thread.
    virtual ~CSurfaceManager();
    CSurfaceManager(const CSurfaceManager&) = delete;
    CSurfaceManager& operator=(const CSurfaceManager&) = delete;

    // bind(name, false).
    virtual std::shared_ptr<ISurface> bind(std::string_view name);
    // The surface called `name`, with one more use; empty when it cannot be found or
    // decoded. With `async` a surface that is not bound or cached is queued for the loader
    // and empty is returned (the request then holds one use of it once loaded). Without,
    // a request the loader is working on is waited for, and a request further back is
    // taken out of the queue and loaded at once.
    virtual std::shared_ptr<ISurface> bind(std::string_view name, bool async);
    // Withdraws a queued request for `name` (the loader then throws its result away), or
    // else drops one use of the bound surface of that name.
    virtual void unbindName(std::string_view name);
    // Drops one use of a bound surface; the last use caches it when the total is within the
    // limit, else drops it.
    virtual void unbind(const std::shared_ptr<ISurface>& surface);
    virtual void uncache(std::string_view name);
    virtual void uncacheSurface(const std::shared_ptr<ISurface>& surface);
    virtual void clearCache();
    // Clears the stop flag and starts the loader thread unless it runs.
    virtual void startLoader();
    // Sets the stop flag, wakes the loader and joins it. Queued requests stay queued; a
    // synchronous bind then loads them itself.
    virtual void stopLoader();
    // Withdraws every queued request.
    virtual void clearQueue();
    virtual bool isQueued(std::string_view name);
    virtual bool hasQueue();
    // Uses of a bound surface; 0 when it is not bound.
    virtual int useCount(const std::shared_ptr<ISurface>& surface);
    // Copies of the name -> surface maps of bound and cached surfaces.
    virtual SurfaceMap boundMap();
    virtual SurfaceMap cacheMap();
    // Drops the least recently released cached surfaces while the total exceeds the limit.
    virtual void trimCache();

    // The byteSize sum of every bound and cached surface.
    std::int64_t loadedBytes();
    int cacheLimit() const { return cacheLimit_; }

private:
    using Lock = std::unique_lock<std::recursive_mutex>;
    using Request = std::pair<std::string, std::shared_ptr<ISurface>>;

    void loaderLoop();
    // Registers a loaded surface as bound with one use.
    void registerBound(const std::string& name, const std::shared_ptr<ISurface>& surface);
    void dropCached(SurfaceMap::iterator it);

    std::thread loaderThread_;
    std::recursive_mutex lock_;
    std::condition_variable_any wake_;
    bool stopping_ = false;
    // True while the loader thread runs its loop: only then is the front request being
    // worked on and worth waiting for.
    bool loaderRunning_ = false;
    std::shared_ptr<IGraphicsRenderer> renderer_;
    std::shared_ptr<CImageLoaders> imageLoaders_;
    std::shared_ptr<void> owner_;
    int cacheLimit_ = 0;
    std::int64_t loadedBytes_ = 0;
    SurfaceMap bound_;
    std::unordered_map<const ISurface*, std::string> nameOf_;
    std::unordered_map<const ISurface*, int> useCounts_;
    SurfaceMap cache_;
    std::deque<std::string> cacheOrder_;
    std::deque<Request> queue_;
};

}  // namespace velmira
