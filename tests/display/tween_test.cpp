/*
 * Exercises TTween timing (start at the first advance, delays, repeats, yoyo turns, loop delays,
 * late frames, clock limits), finish and cancel, conversion to the setter's type, ending once a
 * target is gone, and CTweenQueue sequencing. Recorded builds a float tween whose setter and
 * completion write into its own fields. play feeds absolute times to advance and checks after each
 * the returned end flag and the last value written.
 */
#include "display/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace velmira {
namespace {

// A float tween that records what it writes and how often it completes.
struct Recorded {
    std::vector<float> values;
    int completions = 0;

    // The callbacks capture this, so a Recorded must keep one address while its tweens can run.
    std::unique_ptr<TTween<float>> make(double from, double to, std::uint32_t duration,
                                        std::uint32_t delay = 0) {
        auto tween = std::make_unique<TTween<float>>(from, to, duration, delay,
                                                     [this](float v) { values.push_back(v); });
        tween->setOnComplete([this] { ++completions; });
        return tween;
    }
    // NaN when nothing was written, so no expected number can match by accident.
    float last() const { return values.empty() ? std::nanf("") : values.back(); }
};

// The value written at each of `times` (the first one starts the tween's clock), and whether
// the tween had ended by then.
struct Step {
    std::uint64_t time;
    float value;
    bool ended;
};

void play(ITween& tween, const Recorded& r, const std::vector<Step>& steps, const char* what) {
    for (const Step& s : steps) {
        const bool ended = tween.advance(s.time);
        EXPECT_EQ(ended, s.ended) << what << " at " << s.time;
        EXPECT_FLOAT_EQ(r.last(), s.value) << what << " at " << s.time;
    }
}

TEST(Tween, PlaysDelaysRepeatsAndSwings) {
    struct Case {
        const char* what;
        std::uint32_t delay;
        std::int32_t repeat, yoyo;
        std::uint32_t loopDelay;
        std::vector<Step> steps;
    };
    // Every case runs 0 to 100 over 1000 ms; the numbers are delay, repeat, yoyo and loop delay.
    // With delay 200 and a first advance at 1000, play starts at 1200 and 1700 gives 50. One
    // repeat is back at 0 at 1000; one yoyo turn reaches 100 at 1000 and 0 by 2000. A loop delay
    // of 100 holds 100 until 1100, so 1600 is halfway back.
    const Case cases[] = {
        {"one play: the clock starts at the first advance",
         0,
         0,
         0,
         0,
         {{5000, 0, false}, {5500, 50, false}, {5999, 99.9f, false}, {6000, 100, true}}},
        {"a delay holds the start value",
         200,
         0,
         0,
         0,
         {{1000, 0, false}, {1200, 0, false}, {1700, 50, false}, {2200, 100, true}}},
        {"one repeat plays twice from the start",
         0,
         1,
         0,
         0,
         {{0, 0, false}, {500, 50, false}, {1000, 0, false}, {1500, 50, false}, {2000, 100, true}}},
        {"one yoyo turn comes back and ends at the start",
         0,
         0,
         1,
         0,
         {{0, 0, false}, {1000, 100, false}, {1500, 50, false}, {2000, 0, true}}},
        {"an endless yoyo swings on",
         0,
         0,
         -1,
         0,
         {{0, 0, false},
          {1000, 100, false},
          {2000, 0, false},
          {2500, 50, false},
          {1000000, 100, false}}},
        {"counts below -1 are endless too",
         0,
         -7,
         0,
         0,
         {{0, 0, false}, {1000, 0, false}, {1500, 50, false}, {100000, 0, false}}},
        {"a loop delay pauses at each turn",
         0,
         0,
         1,
         100,
         {{0, 0, false},
          {1000, 100, false},
          {1100, 100, false},
          {1600, 50, false},
          {2100, 0, true}}},
        {"a frame 30 ms late starts the next play 30 ms in",
         0,
         1,
         0,
         0,
         {{0, 0, false}, {1030, 3, false}, {2000, 100, true}}},
        {"a frame more than a play late starts the next play afresh",
         0,
         2,
         0,
         0,
         {{0, 0, false}, {2500, 0, false}, {3000, 50, false}}},
        {"delays and durations near the clock's limits do not overflow",
         0xFFFFFFFFu,
         0,
         0,
         0,
         {{0xFFFFFFFFull, 0, false},
          {0x1FFFFFFFEull, 0, false},
          {0x1FFFFFFFEull + 500, 50, false}}},
    };
    // With two repeats, 2500 is over a whole play past the first end at 1000, so the second play
    // starts afresh there. The same rule gives the endless yoyo's 100 at 1000000, as a falling
    // play starts afresh, and repeat -7's 0 at 100000.
    for (const Case& c : cases) {
        Recorded r;
        auto tween = r.make(0, 100, 1000, c.delay);
        tween->setRepeatCount(c.repeat);
        tween->setYoyoCount(c.yoyo);
        tween->setLoopDelay(c.loopDelay);
        play(*tween, r, c.steps, c.what);
        // Whatever count was set, repeatCount() does not read below -1 once the tween has run.
        EXPECT_GE(tween->repeatCount(), -1) << c.what;
        // The completion runs once when the last step ended the tween, and not at all otherwise.
        EXPECT_EQ(r.completions, c.steps.back().ended ? 1 : 0) << c.what;
    }
}

TEST(Tween, ZeroLengthEndsAtItsFirstAdvance) {
    Recorded r;
    auto tween = r.make(5, 9, 0);
    // With no duration the first advance ends the tween and writes the end value 9.
    EXPECT_TRUE(tween->advance(40));
    EXPECT_EQ(r.values, std::vector<float>{9});
    EXPECT_EQ(r.completions, 1);
    // Delayed, it holds the start value until the delay has passed.
    Recorded d;
    auto delayed = d.make(5, 9, 0, 100);
    // The clock starts at 40, so the 100 ms delay runs out at 140; until then each frame writes
    // the start value 5.
    EXPECT_FALSE(delayed->advance(40));
    EXPECT_FALSE(delayed->advance(139));
    EXPECT_TRUE(delayed->advance(140));
    EXPECT_EQ(d.values, (std::vector<float>{5, 5, 9}));
    // Repeated, each further play still takes a frame: an endless one cannot hang a frame.
    Recorded e;
    auto endless = e.make(5, 9, 0);
    endless->setRepeatCount(-1);
    // Each advance ends at most one zero-length play, so an endless repeat returns false frame
    // after frame.
    for (std::uint64_t t = 0; t < 5; ++t)
        EXPECT_FALSE(endless->advance(t));
}

TEST(Tween, FinishJumpsToTheEndAndCancelStops) {
    struct Case {
        const char* what;
        std::int32_t yoyo;
        std::uint64_t advancedTo;  // before finishing
        float final;
    };
    // With one yoyo turn the whole swing ends at the start, so finishing halfway or during the
    // return at 1500 lands on 0; two turns end at 100, and an endless swing finishes at the end
    // value.
    const Case cases[] = {
        {"halfway", 0, 500, 100},
        {"not started", 0, 0, 100},
        {"an odd number of turns left ends at the start", 1, 500, 0},
        {"an even number of turns left ends at the end", 2, 500, 100},
        {"after its one turn a swing ends where it began", 1, 1500, 0},
        {"endless swinging ends at the end", -1, 500, 100},
    };
    for (const Case& c : cases) {
        Recorded r;
        auto tween = r.make(0, 100, 1000);
        tween->setYoyoCount(c.yoyo);
        tween->advance(0);
        // A case at 0 skips the second advance, so its tween is finished just after its clock
        // started.
        if (c.advancedTo) tween->advance(c.advancedTo);
        tween->finish();
        EXPECT_FLOAT_EQ(r.last(), c.final) << c.what;
        EXPECT_EQ(r.completions, 1) << c.what;
        EXPECT_TRUE(tween->done());
        // A second finish must not complete again, and a done tween reports ended at any later
        // advance.
        tween->finish();
        EXPECT_TRUE(tween->advance(c.advancedTo + 10));
        EXPECT_EQ(r.completions, 1) << c.what << ": finished twice";
    }
    Recorded r;
    auto tween = r.make(0, 100, 1000);
    tween->advance(0);
    tween->advance(300);
    // The 30 already written stays; the later finish writes nothing and does not complete.
    tween->cancel();
    tween->finish();
    EXPECT_TRUE(tween->advance(400));
    EXPECT_EQ(r.values, (std::vector<float>{0, 30}));
    EXPECT_EQ(r.completions, 0);
}

TEST(Tween, ValuesReachTheSetterAsItsType) {
    const struct {
        double value;
        int asInt;
    } cases[] = {
        {-2.7, -2},       {2.7, 2}, {-0.5, 0}, {1e300, 2147483647}, {-1e300, -2147483647 - 1},
        {std::nan(""), 0}};
    for (const auto& c : cases) {
        // tweenValue<int> truncates toward zero, saturates at the int32 limits and gives 0 for
        // NaN.
        EXPECT_EQ(tweenValue<int>(c.value), c.asInt) << c.value;
    }
    // Doubles beyond float's range become infinities of the same sign.
    EXPECT_EQ(tweenValue<float>(0.1), 0.1f);
    EXPECT_EQ(tweenValue<float>(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(tweenValue<float>(-1e300), -std::numeric_limits<float>::infinity());

    std::vector<int> written;
    TTween<int> tween(0, -10, 100, 0, [&](int v) { written.push_back(v); });
    tween.advance(0);
    // 27 ms of 100 gives -2.7, which truncates to -2.
    tween.advance(27);
    EXPECT_EQ(written, (std::vector<int>{0, -2}));
}

TEST(Tween, EndsQuietlyOnceItsTargetIsGone) {
    Recorded r;
    auto target = std::make_shared<int>(0);
    auto tween = r.make(0, 100, 1000);
    // The tween does not keep the target alive: dropping the test's only shared_ptr is noticed at
    // the next advance.
    tween->setTarget(target);
    tween->setYoyoCount(-1);
    EXPECT_FALSE(tween->advance(0));
    EXPECT_FALSE(tween->advance(500));
    target.reset();
    // With the target gone the tween ends without writing, and the later finish neither writes nor
    // completes.
    EXPECT_TRUE(tween->advance(600));
    tween->finish();
    EXPECT_EQ(r.values, (std::vector<float>{0, 50}));
    EXPECT_EQ(r.completions, 0);

    // Finishing a tween whose target has gone writes nothing and completes nothing either.
    Recorded f;
    auto owner = std::make_shared<int>(0);
    auto finished = f.make(0, 100, 1000);
    finished->setTarget(owner);
    finished->advance(0);
    owner.reset();
    finished->finish();
    EXPECT_EQ(f.values, std::vector<float>{0});
    EXPECT_EQ(f.completions, 0);
}

TEST(TweenQueue, PlaysOneAfterAnother) {
    Recorded a, b;
    CTweenQueue queue;
    queue.append(a.make(0, 100, 1000));
    queue.append(b.make(10, 20, 100));
    EXPECT_FALSE(queue.advance(0));
    EXPECT_FALSE(queue.advance(500));
    // The second starts in the frame in which the first ends, with that frame's time.
    EXPECT_FALSE(queue.advance(1000));
    EXPECT_FLOAT_EQ(a.last(), 100);
    EXPECT_EQ(b.values, std::vector<float>{10});
    EXPECT_FALSE(queue.advance(1050));
    // b started at 1000, so 1050 is halfway from 10 to 20: 15.
    EXPECT_FLOAT_EQ(b.last(), 15);
    EXPECT_TRUE(queue.advance(1100));
    EXPECT_EQ(a.completions + b.completions, 2);
    EXPECT_TRUE(CTweenQueue().advance(0));  // an empty sequence has ended
}

TEST(TweenQueue, ZeroLengthChainCompletesInOneFrame) {
    // parts is sized once and never grows, so each Recorded keeps the address its callbacks
    // captured.
    std::vector<Recorded> parts(3);
    Recorded last;
    CTweenQueue queue;
    for (Recorded& p : parts)
        queue.append(p.make(0, 1, 0));
    queue.append(last.make(0, 100, 1000));
    // All three zero-length parts end at time 7 and the last tween starts in that same frame,
    // writing its start value 0.
    EXPECT_FALSE(queue.advance(7));
    for (const Recorded& p : parts)
        EXPECT_EQ(p.completions, 1);
    EXPECT_EQ(last.values, std::vector<float>{0});
}

TEST(TweenQueue, FinishAndCancelWalkEveryTweenInOrder) {
    std::vector<std::string> order;
    auto tracked = [&order](const std::string& name, double to) {
        auto tween = std::make_unique<TTween<float>>(0, to, 1000, 0, [&order, name](float v) {
            order.push_back(name + "=" + std::to_string(static_cast<int>(v)));
        });
        tween->setOnComplete([&order, name] { order.push_back(name + " done"); });
        return tween;
    };
    CTweenQueue queue;
    queue.append(tracked("a", 1));
    queue.append(tracked("b", 2));
    // finish walks the tweens in append order, each writing its end value and then completing.
    queue.finish();
    EXPECT_EQ(order, (std::vector<std::string>{"a=1", "a done", "b=2", "b done"}));
    EXPECT_TRUE(queue.done());
    EXPECT_TRUE(queue.advance(0));

    order.clear();
    CTweenQueue cancelled;
    cancelled.append(tracked("c", 3));
    cancelled.cancel();
    EXPECT_TRUE(cancelled.advance(0));
    EXPECT_TRUE(order.empty());
}

TEST(TweenQueue, ACompletionMayFinishItsOwnQueue) {
    CTweenQueue queue;
    std::vector<float> second;
    auto first = std::make_unique<TTween<float>>(0, 1, 0, 0, [](float) {});
    // The completion runs inside the queue's own advance and finishes the rest of the queue from
    // there.
    first->setOnComplete([&queue] { queue.finish(); });
    queue.append(std::move(first));
    queue.append(std::make_unique<TTween<float>>(0, 5, 1000, 0,
                                                 [&second](float v) { second.push_back(v); }));
    // The second tween jumps to its end value 5 without being advanced, and this same advance
    // reports the queue ended.
    EXPECT_TRUE(queue.advance(0));
    EXPECT_EQ(second, std::vector<float>{5});
}

}  // namespace
}  // namespace velmira
