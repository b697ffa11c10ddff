#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "display/video_layer.h"
#include "video/theora_stream.h"

namespace velmira {

class CFile;
class ISurface;

// An Ogg Theora movie feeding a video layer. Each decoder (and the decoder of its mask movie,
// "NAME_m.EXT" beside "NAME.EXT", whose luma becomes the alpha channel) decodes on a thread
// of its own; the display side asks for frame numbers and the thread decodes up to them.
//
// Frame n of the movie is due from startTime + n * 1000 * den / num ms on (exact integer
// arithmetic on the engine clock, the first update being time 0). At each update the display
// wants the frame due now: it raises requestedIndex to it, waits until decodedIndex reaches
// it (see video_clock.h for how long), converts the picture, and asks for the next frame so
// the thread works one frame ahead while the frame loop goes on. The decoder's picture
// buffers are read only while the thread waits for a request.
class CTheora : public IVideoLayer {
public:
    CTheora();
    ~CTheora() override;

    bool open(std::shared_ptr<ISurface> surface, std::shared_ptr<CFile> file, bool loop) override;
    void update() override;
    bool isPlaying() override;
    void setDelayMargin(std::int32_t ms) override;
    void setFinishHandler(std::function<void()> handler) override;
    // Stops the thread and frees the decoder; isPlaying() is false afterwards.
    virtual void close();

    // Run once, from update(), when the movie turns out to hold a frame that does not decode
    // (the movie plays on at the next good frame).
    void setDamageHandler(std::function<void()> handler) { damageHandler_ = std::move(handler); }

    bool hasMask() const { return mask_ != nullptr; }
    // The frame on the surface, -1 before the first.
    std::int64_t shownIndex() const { return shownIndex_; }

private:
    // Reads the headers and sizes the surface (a mask does not touch it). True on failure.
    bool readHeaders(bool sizeSurface);
    void startThread();
    void decodeLoop();
    // The frame due at `now`.
    std::int64_t dueFrame(std::uint32_t now) const;
    // Raises the thread's target to `index` and waits until it has dealt with it or stopped;
    // false when the wait gave up (real-time display, frame not ready).
    bool reach(std::int64_t index);
    void requestAhead(std::int64_t index);
    void showPicture();

    std::shared_ptr<ISurface> surface_;
    std::shared_ptr<CFile> file_;
    bool loop_ = false;
    std::function<void()> finishHandler_;
    CTheoraStream stream_;
    float msPerFrame_ = 0;
    std::int32_t delayMargin_ = -1;
    std::int32_t fpsCeil_ = 0;
    std::thread thread_;
    bool open_ = false;
    bool stopped_ = false;
    bool frameReady_ = false;
    bool skipRequested_ = false;
    std::uint32_t startTime_ = 0;
    bool started_ = false;
    std::int64_t decodedIndex_ = -1;
    std::int64_t requestedIndex_ = 0;
    std::int64_t shownIndex_ = -1;
    std::recursive_mutex mutex_;
    std::condition_variable_any wake_;
    std::shared_ptr<CTheora> mask_;
    std::function<void()> damageHandler_;
    bool damageReported_ = false;
};

}  // namespace velmira
