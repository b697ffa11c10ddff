#include "sound/audio_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_output.h"
#include "platform/clock.h"
#include "platform/headless/null_audio_output.h"
#include "platform/headless/virtual_clock.h"
#include "platform/sdl/sdl_audio_output.h"
#include "sound/audio_mixer.h"
#include "sound/fake_sound.h"
#include "sound/sound_player.h"
#include "sound/streaming_player.h"

namespace velmira {
namespace {

using test::CFakeSound;

// Sets an environment variable for the life of the guard.
class CEnvironment {
public:
    CEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~CEnvironment() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class CClockGuard {
public:
    CClockGuard() { setClock(&clock); }
    ~CClockGuard() { setClock(nullptr); }
    CVirtualClock clock;
};

// Half a second of 16-bit stereo at 44.1 kHz (no sample is zero).
std::shared_ptr<CFakeSound> halfSecond() {
    return std::make_shared<CFakeSound>(44100, 16, 2,
                                        std::vector<std::uint8_t>(44100 / 2 * 4, 0x11));
}

TEST(AudioSystem, HeadlessRunsUseTheNullOutputSilently) {
    std::vector<std::string> lines;
    const auto system = CAudioSystem::create(CAudioSystem::Output::Null,
                                             [&](std::string_view l) { lines.emplace_back(l); });
    ASSERT_TRUE(system);
    EXPECT_TRUE(lines.empty());
    EXPECT_NE(dynamic_cast<CNullAudioOutput*>(system->output().get()), nullptr);
    EXPECT_EQ(system->output()->sampleRate(), CAudioSystem::kSampleRate);
    EXPECT_TRUE(system->createPlayer());
}

TEST(AudioSystem, WithoutADeviceFallsBackWithOneLogLine) {
    const CEnvironment driver("SDL_AUDIODRIVER", "velmira-no-such-driver");
    std::vector<std::string> lines;
    const auto system = CAudioSystem::create(CAudioSystem::Output::Device,
                                             [&](std::string_view l) { lines.emplace_back(l); });
    ASSERT_TRUE(system);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("sound: ", 0), 0u) << lines[0];
    EXPECT_NE(dynamic_cast<CNullAudioOutput*>(system->output().get()), nullptr);
}

// On the null output, a once-only sound of half a second in the default two-second halves
// ends in the frame in which two seconds of output have been consumed since it started: with
// 16 ms frames 88200 frames at 705.6 a frame, frame 125. The same in every run.
TEST(AudioSystem, OnceOnlySoundEndsAtTheSameFrameEveryRun) {
    for (int run = 0; run < 2; ++run) {
        CClockGuard guard;
        const auto system = CAudioSystem::create(CAudioSystem::Output::Null, nullptr);
        ASSERT_TRUE(system);
        const std::shared_ptr<ISoundPlayer> player = system->createPlayer();
        ASSERT_FALSE(player->open(halfSecond(), 0));
        int finished = 0, finishedInFrame = 0, stoppedInFrame = 0;
        player->setFinishHandler([&] { ++finished; });
        ASSERT_FALSE(player->play(false));
        for (int frame = 1; frame <= 200 && !stoppedInFrame; ++frame) {
            guard.clock.advance(16);
            system->pump();
            player->update();
            if (player->status() == 0) stoppedInFrame = frame;
            if (finished && !finishedInFrame) finishedInFrame = frame;
        }
        EXPECT_EQ(stoppedInFrame, 125) << "run " << run;
        EXPECT_EQ(finishedInFrame, 125) << "run " << run;
        EXPECT_EQ(finished, 1);
    }
}

TEST(AudioSystem, PlayersOutliveTheSystem) {
    CClockGuard guard;
    auto system = CAudioSystem::create(CAudioSystem::Output::Null, nullptr);
    ASSERT_TRUE(system);
    const std::shared_ptr<ISoundPlayer> player = system->createPlayer();
    ASSERT_FALSE(player->open(halfSecond(), 100));
    ASSERT_FALSE(player->play(true));
    guard.clock.advance(50);
    system->pump();
    system.reset();
    player->update();
    player->setVolume(300);
    player->stop();
    EXPECT_FALSE(player->play(false));
    player->close();
}

// An output whose render callback runs on a thread of its own without pause, as a device's
// does; the lock is a mutex that the thread holds while it renders.
class CThreadOutput : public IAudioOutput {
public:
    ~CThreadOutput() override { close(); }
    bool open(std::int32_t sampleRate, RenderCallback render, std::string&) override {
        render_ = std::move(render);
        rate_ = sampleRate;
        running_ = true;
        thread_ = std::thread([this] {
            std::vector<std::int16_t> block(2 * 64);
            while (running_) {
                {
                    const std::lock_guard<std::mutex> guard(mutex_);
                    render_(block.data(), 64);
                }
                ++blocks;
                std::this_thread::yield();
            }
        });
        return false;
    }
    void close() override {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    std::int32_t sampleRate() const override { return rate_; }
    void pump() override {}
    void lock() override { mutex_.lock(); }
    void unlock() override { mutex_.unlock(); }

    std::atomic<long> blocks{0};

private:
    RenderCallback render_;
    std::int32_t rate_ = 0;
    std::atomic<bool> running_{false};
    std::thread thread_;
    std::mutex mutex_;
};

// Players made, played, refilled, stopped and destroyed, in another order than made, while
// the output renders.
void churn(CAudioSystem& system, int count) {
    std::vector<std::shared_ptr<ISoundPlayer>> players;
    for (int i = 0; i < count; ++i) {
        auto player = system.createPlayer();
        // Tiny halves, so that the mixer keeps crossing them while the players refill.
        const auto sound = std::make_shared<CFakeSound>(
            8000 + 1000 * (i % 5), i % 2 ? 16 : 8, 1 + i % 2, std::vector<std::uint8_t>(400, 0x40));
        ASSERT_FALSE(player->open(sound, i % 3 == 0 ? CSoundPlayer::kWholeSound : 1));
        ASSERT_FALSE(player->play(i % 4 != 0));
        player->setPan(i % 2000 - 1000);
        players.push_back(player);
        for (const auto& p : players)
            p->update();
        if (players.size() > 6) players.erase(players.begin() + (i % 5));
        if (i % 7 == 0) players.front()->stop();
    }
}

TEST(AudioSystem, PlayersComeAndGoWhileTheOutputRuns) {
    const auto output = std::make_shared<CThreadOutput>();
    CAudioSystem system(output);
    std::string error;
    ASSERT_FALSE(system.open(error));
    for (int wait = 0; wait < 5000 && output->blocks.load() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(output->blocks.load(), 0);
    churn(system, 300);
}

// SDL's dummy driver asks for samples on its own thread as a device does.
TEST(AudioSystem, DeviceOutputWithSdlsDummyDriver) {
    const CEnvironment driver("SDL_AUDIODRIVER", "dummy");
    std::vector<std::string> lines;
    const auto system = CAudioSystem::create(CAudioSystem::Output::Device,
                                             [&](std::string_view l) { lines.emplace_back(l); });
    ASSERT_TRUE(system);
    if (!lines.empty()) GTEST_SKIP() << "no dummy audio driver: " << lines[0];
    EXPECT_NE(dynamic_cast<CSdlAudioOutput*>(system->output().get()), nullptr);
    system->pump();
    churn(*system, 100);
}

}  // namespace
}  // namespace velmira
