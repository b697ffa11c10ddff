/*
 * Plays an Ogg Theora movie onto a surface, with one decoding thread per stream. open reads the
 * headers and sizes the surface, then opens the optional mask movie as a second CTheora that
 * shares the surface, and starts the threads. Each update turns the clock into a due frame number,
 * raises the thread's request through reach and waits on the condition variable. It then converts
 * the picture, with the mask's luma if a mask is present, and asks both threads for the next
 * frame. The indexes and flags under mutex_ are the only state the display side and the thread
 * share. close joins the thread, drops the mask and closes the stream.
 */
#include "video/theora.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "fs/file.h"
#include "fs/file_name.h"
#include "platform/clock.h"
#include "render/surface.h"
#include "video/video_clock.h"
#include "video/yuv_convert.h"

namespace velmira {

namespace {

// The mask movie's name: "movie\op.ogv" → "movie\op_m.ogv" (a name without extension gets
// "_m" alone).
std::string maskName(const std::string& name, int encoding) {
    // The last separator in the name is reused, so the mask name keeps the same slash style. A
    // name without any separator gets a backslash.
    const std::size_t slash = name.find_last_of("/\\");
    const char separator = slash != std::string::npos ? name[slash] : '\\';
    const CFileName parts(name, encoding, separator);
    const std::string extension = parts.extension();
    if (extension.empty()) return name + "_m";
    return parts.pathWithoutExtension() + "_m." + extension;
}

}  // namespace

CTheora::CTheora() = default;

CTheora::~CTheora() {
    close();
}

bool CTheora::readHeaders(bool sizeSurface) {
    close();
    if (stream_.open(file_)) return true;
    const th_info& info = stream_.info();
    if (sizeSurface &&
        surface_->create(static_cast<int>(info.pic_width), static_cast<int>(info.pic_height),
                         kSurfaceFormatAlpha, false)) {
        stream_.close();
        return true;
    }
    // The frame length in float milliseconds, for example about 33.37 ms at 30000/1001 fps. Only
    // the skip decision in reach uses it; due frames are computed with exact integers.
    const float fps =
        static_cast<float>(info.fps_numerator) / static_cast<float>(info.fps_denominator);
    msPerFrame_ = 1000.0f / fps;
    fpsCeil_ = static_cast<std::int32_t>(std::ceil(fps));
    return false;
}

bool CTheora::open(std::shared_ptr<ISurface> surface, std::shared_ptr<CFile> file, bool loop) {
    close();
    if (!surface || !file) return true;
    surface_ = std::move(surface);
    file_ = std::move(file);
    loop_ = loop;
    if (readHeaders(true)) return true;

    // A missing or unreadable mask movie is no error: the picture is then opaque.
    if (std::shared_ptr<CFile> maskFile = file_->clone(false)) {
        maskFile->setEncoding(file_->encoding());
        if (!maskFile->open(maskName(file_->fileName(), file_->encoding()))) {
            auto mask = std::make_shared<CTheora>();
            mask->surface_ = surface_;
            mask->file_ = std::move(maskFile);
            mask->loop_ = loop_;
            if (!mask->readHeaders(false)) {
                mask->startThread();
                mask_ = std::move(mask);
            }
        }
    }
    startThread();
    return false;
}

void CTheora::startThread() {
    // Every counter is reset before the thread exists. decodedIndex_ -1 below requestedIndex_ 0
    // makes the thread decode frame 0 at once, before the first update asks for it.
    stopped_ = false;
    frameReady_ = false;
    skipRequested_ = false;
    started_ = false;
    startTime_ = 0;
    decodedIndex_ = -1;
    requestedIndex_ = 0;
    shownIndex_ = -1;
    open_ = true;
    // The lambda captures this; close, which the destructor runs, joins the thread before any
    // member goes away.
    thread_ = std::thread([this] { decodeLoop(); });
}

void CTheora::decodeLoop() {
    bool skipping = false;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopped_ || decodedIndex_ < requestedIndex_; });
            if (stopped_) return;
            // Skipping is sticky. Once requested it lasts until next() decodes a picture and
            // clears the flag through its reference.
            skipping = skipping || skipRequested_;
            skipRequested_ = false;
        }
        // The decoder and its picture belong to this thread until the next request comes.
        const CTheoraStream::EPacket packet = stream_.next(loop_, skipping);
        std::lock_guard lock(mutex_);
        switch (packet) {
            // A header packet, as comes after a rewind, counts as no frame; the loop fetches
            // another packet without waiting.
            case CTheoraStream::EPacket::kHeader:
                break;
            case CTheoraStream::EPacket::kEnd:
                // The end also wakes any waiter in reach, whose predicate accepts stopped_.
                stopped_ = true;
                wake_.notify_all();
                return;
            case CTheoraStream::EPacket::kPicture:
                frameReady_ = true;
                ++decodedIndex_;
                break;
            case CTheoraStream::EPacket::kSameFrame:
                ++decodedIndex_;
                break;
            case CTheoraStream::EPacket::kDamaged:
                // It keeps its place in time; the display side reports the damage.
                ++decodedIndex_;
                break;
        }
        wake_.notify_all();
    }
}

std::int64_t CTheora::dueFrame(std::uint32_t now) const {
    const th_info& info = stream_.info();
    // The difference is taken in 32 bits, so a wrap of the clock between start and now still gives
    // the right elapsed time. For example, at 30000/1001 fps, 1000 ms gives 1000*30000/(1000*1001)
    // = 29.
    const std::uint64_t elapsed = static_cast<std::uint32_t>(now - startTime_);
    return static_cast<std::int64_t>(elapsed * info.fps_numerator /
                                     (std::uint64_t{1000} * info.fps_denominator));
}

bool CTheora::reach(std::int64_t index) {
    std::unique_lock lock(mutex_);
    // Requests only ever move forward. A lower or repeated index just waits on what is already
    // asked for.
    if (requestedIndex_ < index) {
        // Far behind with a delay margin: inter frames are passed over up to a key frame.
        const std::int64_t behind = index - decodedIndex_;
        // For example, at 40 ms per frame with a 100 ms margin and 4 frames behind, 160 > 100, so
        // inter frames are dropped until the next key frame. A negative margin turns skipping off.
        if (delayMargin_ >= 0 && behind > 1 &&
            static_cast<float>(behind) * msPerFrame_ > static_cast<float>(delayMargin_))
            skipRequested_ = true;
        requestedIndex_ = index;
        wake_.notify_all();
    }
    const auto done = [this, index] { return stopped_ || decodedIndex_ >= index; };
    // With exact frames the display waits as long as decoding takes. Otherwise the wait lasts at
    // most kRealTimeFrameWaitMs and update keeps the old picture.
    if (exactVideoFrames()) {
        wake_.wait(lock, done);
        return true;
    }
    return wake_.wait_for(lock, std::chrono::milliseconds(kRealTimeFrameWaitMs), done);
}

void CTheora::requestAhead(std::int64_t index) {
    std::lock_guard lock(mutex_);
    if (requestedIndex_ < index) {
        requestedIndex_ = index;
        wake_.notify_all();
    }
}

void CTheora::showPicture() {
    const CYuvPicture picture = stream_.yuvPicture();

    CMaskPicture maskPicture;
    const CMaskPicture* maskUsed = nullptr;
    if (mask_ && mask_->stream_.hasPicture()) {
        const th_ycbcr_buffer& maskPlanes = mask_->stream_.picture();
        const th_info& maskInfo = mask_->stream_.info();
        maskPicture.stride = maskPlanes[0].stride;
        maskPicture.luma = maskPlanes[0].data +
                           static_cast<std::ptrdiff_t>(maskInfo.pic_y) * maskPicture.stride +
                           maskInfo.pic_x;
        maskPicture.width = static_cast<int>(maskInfo.pic_width);
        maskPicture.height = static_cast<int>(maskInfo.pic_height);
        maskUsed = &maskPicture;
    }
    surface_->lock();
    std::uint8_t* out = surface_->rows(0, surface_->height());
    if (!out) return;
    convertPicture(picture, maskUsed, out, surface_->pitch(), surface_->width(), surface_->height(),
                   yuvRowFunction());
}

void CTheora::update() {
    if (!open_) return;
    const std::uint32_t now = clock().now();
    if (!started_) {
        started_ = true;
        startTime_ = now;
    }
    const std::int64_t due = dueFrame(now);
    if (due <= shownIndex_) return;
    if (!reach(due)) return;  // not decoded yet: the previous picture stays this frame

    bool ended;
    bool picture;
    std::int64_t last;
    {
        std::lock_guard lock(mutex_);
        // The movie has ended only when the thread stopped short of the due frame; a last frame
        // that was reached exactly is still shown.
        ended = stopped_ && decodedIndex_ < due;
        picture = frameReady_;
        last = decodedIndex_;
    }
    // With a mask, the picture waits until the mask reaches the same frame, so colour and alpha
    // match. frameReady_ stays set and the next update tries again.
    if (mask_ && picture && !mask_->reach(due)) return;
    if (picture) {
        showPicture();
        std::lock_guard lock(mutex_);
        frameReady_ = false;
    }
    // After the end, decodedIndex_ can be below due, so the shown index stops at the last decoded
    // frame.
    shownIndex_ = std::min(due, last);
    if (!damageReported_ && damageHandler_ && stream_.damaged()) {
        damageReported_ = true;
        damageHandler_();
    }
    if (ended) {
        // Past the last frame: the movie is over.
        close();
        if (!loop_ && finishHandler_) {
            // The handler is copied before the call, so a handler that calls setFinishHandler does
            // not destroy the function that is running.
            const std::function<void()> handler = finishHandler_;
            handler();
        }
        return;
    }
    // Asking for the next frame now lets the thread decode it while the frame loop goes on.
    requestAhead(due + 1);
    if (mask_) mask_->requestAhead(due + 1);
}

bool CTheora::isPlaying() {
    // Until the update that finds the movie over closes it.
    return open_;
}

void CTheora::setDelayMargin(std::int32_t ms) {
    delayMargin_ = ms;
}

void CTheora::setFinishHandler(std::function<void()> handler) {
    finishHandler_ = std::move(handler);
}

void CTheora::close() {
    {
        std::lock_guard lock(mutex_);
        // stopped_ is set under the lock and the thread is notified, so a thread waiting for a
        // request wakes up and returns. join then waits for any packet that is being decoded.
        stopped_ = true;
        wake_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    mask_.reset();
    stream_.close();
    open_ = false;
}

}  // namespace velmira
