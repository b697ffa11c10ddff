/*
 * Checks the SDL audio output against real SDL drivers. A driver name that does not exist must
 * make open fail with a message, while the other calls stay harmless. The dummy driver must keep
 * calling the render callback while the test only sleeps, but not while the output is locked or
 * after close.
 */
#include "platform/sdl/sdl_audio_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace velmira {
namespace {

// Sets SDL_AUDIODRIVER for the life of the guard.
class CAudioDriver {
public:
    explicit CAudioDriver(const char* value) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) old_ = old;
        ::setenv("SDL_AUDIODRIVER", value, 1);
    }
    // Restores the value the variable had, or removes it if it had none, so later tests see the
    // environment unchanged.
    ~CAudioDriver() {
        if (old_)
            ::setenv("SDL_AUDIODRIVER", old_->c_str(), 1);
        else
            ::unsetenv("SDL_AUDIODRIVER");
    }

private:
    std::optional<std::string> old_;
};

TEST(SdlAudioOutput, WithoutADriverOpenFailsCleanly) {
    const CAudioDriver driver("velmira-no-such-driver");
    CSdlAudioOutput output;
    std::string error;
    // open returns true on failure, and the sample rate stays 0.
    EXPECT_TRUE(output.open(
        44100, [](std::int16_t*, std::int32_t) {}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(output.sampleRate(), 0);
    // Each of these calls must do no harm on an output that never opened.
    output.lock();
    output.unlock();
    output.pump();
    output.close();
    EXPECT_TRUE(output.open(44100, nullptr, error));
}

// SDL's dummy driver plays nothing but asks for samples in time, like a device. Where it is
// missing from the SDL build, opening must still fail cleanly.
TEST(SdlAudioOutput, DummyDriverAsksForStereoFramesUntilClosed) {
    const CAudioDriver driver("dummy");
    CSdlAudioOutput output;
    std::atomic<long> frames{0};
    std::string error;
    if (output.open(
            44100,
            [&](std::int16_t* out, std::int32_t count) {
                // Each frame is two samples, so 2 * count values are written.
                for (std::int32_t i = 0; i < 2 * count; ++i)
                    out[i] = 0;
                frames += count;
            },
            error)) {
        EXPECT_FALSE(error.empty());
        GTEST_SKIP() << "no dummy audio driver: " << error;
    }
    EXPECT_EQ(output.sampleRate(), 44100);
    // Waits up to about five seconds, in 1 ms steps, for the first callback.
    for (int wait = 0; wait < 5000 && frames.load() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(frames.load(), 0);
    output.lock();
    const long held = frames.load();
    // A callback running during these 60 ms would change the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(frames.load(), held) << "the callback ran while the output was locked";
    output.unlock();
    output.close();
    const long closed = frames.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(frames.load(), closed);
}

}  // namespace
}  // namespace velmira
