/*
 * Drives the render callback from the process clock. open resets the counters, and each pump turns
 * the milliseconds elapsed since open into a count of due frames and renders the missing ones in
 * chunks.
 */
#include "platform/headless/null_audio_output.h"

#include <algorithm>
#include <utility>

#include "platform/clock.h"

namespace velmira {

bool CNullAudioOutput::open(std::int32_t sampleRate, RenderCallback render, std::string& error) {
    close();
    if (sampleRate <= 0 || !render) {
        error = "no sample rate or no render callback";
        return true;
    }
    render_ = std::move(render);
    scratch_.assign(static_cast<std::size_t>(kChunkFrames) * 2, 0);
    sampleRate_ = sampleRate;
    lastTick_ = clock().now();
    elapsedMs_ = 0;
    rendered_ = 0;
    return false;
}

void CNullAudioOutput::close() {
    render_ = nullptr;
    sampleRate_ = 0;
}

void CNullAudioOutput::pump() {
    if (!render_) return;
    const std::uint32_t now = clock().now();
    // Unsigned subtraction copes with the tick wrapping: from 0xFFFFFFF0 to 0x10 it adds 32 ms.
    elapsedMs_ += static_cast<std::uint32_t>(now - lastTick_);
    lastTick_ = now;
    // Frames due by now, from the start: no rounding error builds up from call to call.
    const std::uint64_t due = elapsedMs_ * static_cast<std::uint64_t>(sampleRate_) / 1000u;
    // At 48000 Hz after 1000 ms, 48000 frames are due, rendered as 46 chunks of 1024 and one of
    // 896.
    while (rendered_ < due) {
        const auto count =
            static_cast<std::int32_t>(std::min<std::uint64_t>(due - rendered_, kChunkFrames));
        {
            // The mutex is held only around the render, and that is what lock() excludes. The
            // capture runs afterwards on the same scratch buffer, which the next chunk overwrites.
            const std::lock_guard<std::mutex> guard(mutex_);
            render_(scratch_.data(), count);
        }
        if (capture_) capture_(scratch_.data(), count);
        rendered_ += static_cast<std::uint64_t>(count);
    }
}

}  // namespace velmira
