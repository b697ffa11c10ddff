#include "render/surface_manager.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "image_fixtures.h"
#include "render/png_image.h"

namespace velmira {
namespace {

using test::CFakeFiles;

// Decodes files holding "WxH" into format-2 surfaces of that size; "fail" fails, and
// "flaky:WxH" fails on its first load only. Loads of a held name wait until it is released.
class CTestLoader : public IImageLoader {
public:
    void extensions(std::vector<std::string>& out) const override { out.emplace_back("img"); }
    bool load(ISurface& surface, CFile& file) override {
        std::string text(static_cast<std::size_t>(file.size()), '\0');
        file.read(text.data(), static_cast<std::uint32_t>(text.size()));
        const std::string name = file.fileName();
        int calls;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            calls = ++loads_[name];
            entered_.insert(name);
            changed_.notify_all();
            changed_.wait(lock, [&] { return !held_.count(name); });
        }
        if (text == "fail") return true;
        if (text.rfind("flaky:", 0) == 0) {
            if (calls == 1) return true;
            text.erase(0, 6);
        }
        int w = 0;
        int h = 0;
        if (std::sscanf(text.c_str(), "%dx%d", &w, &h) != 2 || surface.create(w, h, 2, false))
            return true;
        surface.fill(0xFF000000u | static_cast<std::uint32_t>(calls));
        return false;
    }
    void hold(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.insert(name);
    }
    void release(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.erase(name);
        changed_.notify_all();
    }
    // Waits until a load of `name` has started.
    void waitEntered(const std::string& name) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return entered_.count(name) > 0; });
    }
    int loads(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        return loads_[name];
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, int> loads_;
    std::set<std::string> entered_;
    std::set<std::string> held_;
};

struct Manager {
    std::shared_ptr<CFakeFiles> files = std::make_shared<CFakeFiles>();
    std::shared_ptr<CTestLoader> loader = std::make_shared<CTestLoader>();
    std::unique_ptr<CSurfaceManager> manager;

    explicit Manager(int cacheLimit) {
        auto loaders = std::make_shared<CImageLoaders>(files);
        loaders->addLoader(loader);
        for (const char* name : {"a", "b", "c", "d", "e"})
            files->add(name, "4x4");  // 64 bytes
        files->add("broken", "fail");
        files->add("flaky", "flaky:4x4");
        manager = std::make_unique<CSurfaceManager>(std::make_shared<test::CFakeRenderer>(),
                                                    loaders, cacheLimit);
    }
};

TEST(CSurfaceManager, BindSharesAndCountsUses) {
    Manager m(0);
    auto first = m.manager->bind("a");
    ASSERT_TRUE(first);
    auto second = m.manager->bind("a");
    EXPECT_EQ(first, second);
    EXPECT_EQ(m.manager->useCount(first), 2);
    EXPECT_EQ(m.manager->loadedBytes(), 64);
    m.manager->unbind(first);
    EXPECT_EQ(m.manager->boundMap().count("a"), 1u);
    m.manager->unbind(first);
    EXPECT_TRUE(m.manager->boundMap().empty());
    EXPECT_TRUE(m.manager->cacheMap().empty());  // limit 0: dropped
    EXPECT_EQ(m.manager->loadedBytes(), 0);
    m.manager->unbind(first);  // no longer bound: nothing happens
    EXPECT_EQ(m.manager->useCount(first), 0);

    // Bound again: decoded again, a new object.
    auto third = m.manager->bind("a");
    EXPECT_NE(third, first);
    EXPECT_EQ(m.loader->loads("a"), 2);
    m.manager->unbindName("a");
    EXPECT_TRUE(m.manager->boundMap().empty());
    EXPECT_FALSE(m.manager->bind("missing"));
    EXPECT_FALSE(m.manager->bind("broken"));
}

TEST(CSurfaceManager, CacheKeepsReleasedSurfacesWithinTheLimit) {
    Manager m(128);  // two 4 x 4 surfaces
    auto a = m.manager->bind("a");
    auto b = m.manager->bind("b");
    m.manager->unbind(a);
    m.manager->unbind(b);
    EXPECT_EQ(m.manager->cacheMap().size(), 2u);
    EXPECT_EQ(m.manager->loadedBytes(), 128);
    // Back from the cache: the same object, not decoded again, bytes unchanged.
    EXPECT_EQ(m.manager->bind("a"), a);
    EXPECT_EQ(m.loader->loads("a"), 1);
    EXPECT_EQ(m.manager->useCount(a), 1);
    EXPECT_EQ(m.manager->loadedBytes(), 128);
    m.manager->unbind(a);  // now b was released before a

    // Over budget: c is loaded (192 bytes); released over budget it is dropped at once.
    auto c = m.manager->bind("c");
    EXPECT_EQ(m.manager->loadedBytes(), 192);
    m.manager->unbind(c);
    EXPECT_EQ(m.manager->cacheMap().size(), 2u);
    EXPECT_EQ(m.manager->loadedBytes(), 128);
    // Eviction happens before a new load only, oldest release first.
    auto d = m.manager->bind("d");
    EXPECT_EQ(m.manager->loadedBytes(), 192);
    auto e = m.manager->bind("e");  // trims b, then loads e
    auto cached = m.manager->cacheMap();
    EXPECT_EQ(cached.count("b"), 0u);
    EXPECT_EQ(cached.count("a"), 1u);
    EXPECT_EQ(m.manager->loadedBytes(), 192);

    m.manager->uncache("a");
    EXPECT_TRUE(m.manager->cacheMap().empty());
    EXPECT_EQ(m.manager->loadedBytes(), 128);
    m.manager->unbind(d);
    m.manager->unbind(e);
    EXPECT_EQ(m.manager->cacheMap().size(), 2u);
    m.manager->uncacheSurface(d);
    EXPECT_EQ(m.manager->cacheMap().count("d"), 0u);
    m.manager->clearCache();
    EXPECT_EQ(m.manager->loadedBytes(), 0);
}

TEST(CSurfaceManager, SyncBindWaitsForTheBackgroundLoad) {
    Manager m(0);
    m.loader->hold("a");
    EXPECT_FALSE(m.manager->bind("a", true));
    EXPECT_TRUE(m.manager->isQueued("a"));
    EXPECT_FALSE(m.manager->bind("a", true));  // still loading: no second request
    m.loader->waitEntered("a");
    auto opener = std::async(std::launch::async, [&] { m.loader->release("a"); });
    auto surface = m.manager->bind("a");
    opener.get();
    ASSERT_TRUE(surface);
    EXPECT_EQ(m.loader->loads("a"), 1);
    // The request's own use and this bind's.
    EXPECT_EQ(m.manager->useCount(surface), 2);
    EXPECT_FALSE(m.manager->hasQueue());
    m.manager->unbindName("a");
    m.manager->unbind(surface);
    EXPECT_EQ(m.manager->loadedBytes(), 0);
}

TEST(CSurfaceManager, FailedBackgroundLoadWakesTheWaiterWhichLoadsAgain) {
    Manager m(0);
    m.loader->hold("flaky");
    EXPECT_FALSE(m.manager->bind("flaky", true));
    m.loader->waitEntered("flaky");
    auto opener = std::async(std::launch::async, [&] { m.loader->release("flaky"); });
    // The background load fails; the waiting bind is woken and loads the name itself.
    auto surface = m.manager->bind("flaky");
    opener.get();
    ASSERT_TRUE(surface);
    EXPECT_EQ(m.loader->loads("flaky"), 2);
    EXPECT_EQ(m.manager->useCount(surface), 1);
    EXPECT_FALSE(m.manager->hasQueue());

    m.loader->hold("broken");
    EXPECT_FALSE(m.manager->bind("broken", true));
    m.loader->waitEntered("broken");
    auto opener2 = std::async(std::launch::async, [&] { m.loader->release("broken"); });
    EXPECT_FALSE(m.manager->bind("broken"));
    opener2.get();
    EXPECT_EQ(m.manager->loadedBytes(), 64);
}

TEST(CSurfaceManager, QueuedRequestsCanBeWithdrawnOrTakenOver) {
    Manager m(0);
    m.loader->hold("a");
    m.manager->bind("a", true);
    m.manager->bind("b", true);
    m.manager->bind("c", true);
    m.loader->waitEntered("a");
    // Further back in the queue: a synchronous bind takes it out and loads it at once.
    auto b = m.manager->bind("b");
    ASSERT_TRUE(b);
    EXPECT_EQ(m.manager->useCount(b), 1);
    EXPECT_FALSE(m.manager->isQueued("b"));
    // Withdrawn: c before it started, a while the loader decodes it.
    m.manager->unbindName("c");
    m.manager->unbindName("a");
    EXPECT_FALSE(m.manager->hasQueue());
    m.loader->release("a");
    m.manager->stopLoader();  // joins: the loader has dealt with a
    EXPECT_EQ(m.manager->boundMap().count("a"), 0u);
    EXPECT_EQ(m.loader->loads("c"), 0);
    EXPECT_EQ(m.manager->loadedBytes(), 64);

    // With the loader stopped, a waiting bind does not wait: it loads the request itself.
    m.manager->bind("d", true);
    EXPECT_TRUE(m.manager->isQueued("d"));
    auto d = m.manager->bind("d");
    EXPECT_TRUE(d);
    EXPECT_FALSE(m.manager->hasQueue());
    m.manager->bind("e", true);
    m.manager->clearQueue();
    EXPECT_FALSE(m.manager->hasQueue());

    // Restarted, the loader serves new requests; an async bind of a bound name counts a use.
    m.manager->startLoader();
    EXPECT_EQ(m.manager->bind("d", true), d);
    EXPECT_EQ(m.manager->useCount(d), 2);
}

TEST(CSurfaceManager, RealPngThroughTheManager) {
    auto files = std::make_shared<CFakeFiles>();
    files->add("mask.png", test::encodePng(test::PngFixture{3, 2, 0, 8, {1, 2, 3, 4, 5, 6}}));
    auto loaders = std::make_shared<CImageLoaders>(files);
    loaders->addLoader(std::make_shared<CPng>());
    CSurfaceManager manager(std::make_shared<test::CFakeRenderer>(), loaders, 0);
    auto mask = manager.bind("mask");
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->format(), kSurfaceFormatMask);
    EXPECT_EQ(mask->pixel(2, 1), 6);
}

}  // namespace
}  // namespace velmira
