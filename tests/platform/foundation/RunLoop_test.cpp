#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

namespace {

using ns::Clock;
using ns::RunLoop;
using ns::Timer;
using ns::VirtualClock;

class RunLoopTest : public testing::Test {
protected:
    void SetUp() override {
        clock = &VirtualClock::install();
        start = clock->now();
    }
    void TearDown() override {
        RunLoop::main().runUntilIdle();
        VirtualClock::uninstall();
    }
    // Seconds since the test began, on the virtual clock.
    double elapsed() const { return Clock::monotonic() - start; }

    VirtualClock* clock = nullptr;
    double start = 0;
};

TEST_F(RunLoopTest, MainQueueBlocksRunInPostingOrderAndLaterPostsWaitForTheNextTurn) {
    std::vector<int> order;
    ns::dispatchMain([&] {
        order.push_back(1);
        ns::dispatchMain([&] { order.push_back(4); });
    });
    std::thread([&] { ns::dispatchMain([&] { order.push_back(2); }); }).join();
    ns::dispatchMain([&] { order.push_back(3); });

    EXPECT_TRUE(RunLoop::main().runOnce());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    RunLoop::main().runOnce();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(RunLoop::main().runOnce());
}

TEST_F(RunLoopTest, TimersFireInDateOrderAtTheirVirtualTimes) {
    std::vector<std::pair<char, double>> fired;
    auto record = [&](char tag) { return [&, tag] { fired.emplace_back(tag, elapsed()); }; };
    ns::dispatchAfter(0.5, record('c'));
    ns::dispatchAfter(0.2, record('a'));
    ns::performAfterDelay(0.2, record('b'));  // same date as 'a': scheduling order breaks the tie
    auto repeating = Timer::scheduled(0.3, true, record('r'));

    RunLoop::main().runFor(0.1);
    EXPECT_TRUE(fired.empty());
    RunLoop::main().runFor(0.9);
    repeating->invalidate();

    const std::vector<std::pair<char, double>> expected = {{'a', 0.2}, {'b', 0.2}, {'r', 0.3},
                                                           {'c', 0.5}, {'r', 0.6}, {'r', 0.9}};
    ASSERT_EQ(fired.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fired[i].first, expected[i].first) << i;
        EXPECT_NEAR(fired[i].second, expected[i].second, 1e-9) << i;
    }
    EXPECT_NEAR(elapsed(), 1.0, 1e-9);
    EXPECT_EQ(RunLoop::main().timerCount(), 0u);
}

TEST_F(RunLoopTest, RepeatingTimerStopsWhenItsHandlerInvalidatesIt) {
    int count = 0;
    std::weak_ptr<Timer> weak;
    {
        auto timer = Timer::scheduled(0.1, true, [&](Timer& t) {
            if (++count == 3) {
                t.invalidate();
            }
        });
        weak = timer;
    }
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(count, 3);
    // Invalidated: the run loop let go of it.
    EXPECT_TRUE(weak.expired());
}

TEST_F(RunLoopTest, AdvanceLetsDueTimersFireOnTheNextTurnAndALateRepeatingTimerKeepsItsRhythm) {
    int oneShot = 0;
    int repeats = 0;
    ns::dispatchAfter(0.5, [&] { ++oneShot; });
    auto timer = Timer::scheduled(0.25, true, [&] { ++repeats; });

    clock->advance(1.1);
    EXPECT_EQ(oneShot, 0);  // time moved, nothing ran yet
    RunLoop::main().runOnce();
    EXPECT_EQ(oneShot, 1);
    EXPECT_EQ(repeats, 1);  // missed firings are skipped, as NSTimer does
    EXPECT_NEAR(timer->fireDate() - start, 1.25, 1e-9);
    timer->invalidate();
}

TEST_F(RunLoopTest, InvalidateFromAnotherThreadPreventsFiring) {
    bool fired = false;
    auto timer = ns::performAfterDelay(0.2, [&] { fired = true; });
    std::thread([&] { timer->invalidate(); }).join();
    RunLoop::main().runFor(1.0);
    EXPECT_FALSE(fired);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(RunLoopTest, SetFireDateMovesATimer) {
    std::vector<char> order;
    auto a = ns::performAfterDelay(0.1, [&] { order.push_back('a'); });
    ns::performAfterDelay(0.2, [&] { order.push_back('b'); });
    a->setFireDate(Clock::monotonic() + 0.3);
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(order, (std::vector<char>{'b', 'a'}));
}

TEST_F(RunLoopTest, RunUntilStepsVirtualTimeAndStopsAtItsTimeOut) {
    bool done = false;
    ns::dispatchAfter(3.0, [&] { done = true; });
    EXPECT_FALSE(RunLoop::main().runUntil([&] { return done; }, 2.0));
    EXPECT_NEAR(elapsed(), 2.0, 1e-9);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }, 2.0));
    EXPECT_NEAR(elapsed(), 3.0, 1e-9);
}

TEST_F(RunLoopTest, VirtualTimeWaitsForOutsideWorkInFlight) {
    // A slow worker's result lands before a timer that is due later in virtual time, as it would
    // on the real clock; unannounced threads are not waited for.
    std::vector<std::string> order;
    ns::dispatchAfter(0.5, [&] { order.push_back("timer"); });
    ns::dispatchGlobal([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ns::dispatchMain([&] { order.push_back("global"); });
    });
    std::thread worker([&, token = RunLoop::main().holdOutsideWork()] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        ns::dispatchMain([&] { order.push_back("network"); });
    });
    RunLoop::main().runFor(1.0);
    worker.join();
    // Both land before the timer; which of the two comes first is up to the real scheduler.
    ASSERT_EQ(order.size(), 3U);
    EXPECT_EQ(order.back(), "timer");
    EXPECT_TRUE((order[0] == "global" && order[1] == "network") ||
                (order[0] == "network" && order[1] == "global"));
    EXPECT_EQ(RunLoop::main().outsideWorkCount(), 0);

    // With nothing in flight, thirty virtual seconds pass without waiting them out in real time
    // (a third of it, on the busiest machine).
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, 30.0));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
}

TEST_F(RunLoopTest, RunUntilSettledEndsWhenNothingIsOnItsWayOrItsBoundHasPassed) {
    // A worker's result and a step due within the bound land; a repeating timer and a step due
    // after the bound hold nothing, so it settles the moment the step has run.
    bool workerLanded = false;
    bool stepRan = false;
    bool lateStepRan = false;
    int ticks = 0;
    auto clockTimer = Timer::scheduled(0.2, true, [&] { ++ticks; });
    ns::dispatchAfter(10.0, [&] { lateStepRan = true; });
    ns::dispatchGlobal([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ns::dispatchMain([&] { workerLanded = true; });
    });
    ns::dispatchAfter(0.05, [&] { stepRan = true; });
    EXPECT_TRUE(RunLoop::main().runUntilSettled(5.0));
    EXPECT_TRUE(workerLanded);
    EXPECT_TRUE(stepRan);
    EXPECT_FALSE(lateStepRan);
    EXPECT_EQ(ticks, 0);
    EXPECT_NEAR(elapsed(), 0.05, 1e-9);

    // A step that comes again every second holds it while its next time lies within the bound.
    int steps = 0;
    std::function<void()> again = [&] {
        ++steps;
        ns::dispatchAfter(1.0, again);
    };
    ns::dispatchAfter(1.0, again);
    const double before = elapsed();
    EXPECT_TRUE(RunLoop::main().runUntilSettled(2.5));
    EXPECT_EQ(steps, 2);
    EXPECT_NEAR(elapsed() - before, 2.0, 1e-9);

    // Work in flight that does not end holds it until its bound, and it says so.
    const auto token = RunLoop::main().holdOutsideWork();
    EXPECT_FALSE(RunLoop::main().runUntilSettled(0.2));
    EXPECT_EQ(steps, 2);
    RunLoop::main().discardPendingWork();
}

TEST_F(RunLoopTest, StopEndsRun) {
    int ticks = 0;
    auto timer = Timer::scheduled(1.0, true, [&] {
        if (++ticks == 4) {
            RunLoop::main().stop();
        }
    });
    RunLoop::main().run();
    timer->invalidate();
    EXPECT_EQ(ticks, 4);
    EXPECT_NEAR(elapsed(), 4.0, 1e-9);
}

TEST_F(RunLoopTest, DispatchSyncRunsOnTheMainThreadAndInlineWhenAlreadyThere) {
    std::atomic<bool> ran = false;
    bool ranOnMain = false;
    std::thread worker([&, token = RunLoop::main().holdOutsideWork()] {
        ns::dispatchSync([&] {
            ranOnMain = ns::isMainThread();
            ran = true;
        });
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return ran.load(); }, 5.0));
    worker.join();
    EXPECT_TRUE(ranOnMain);

    bool inline_ = false;
    ns::dispatchSync([&] { inline_ = true; });
    EXPECT_TRUE(inline_);
}

TEST_F(RunLoopTest, DiscardPendingWorkDropsBlocksAndTimers) {
    bool ran = false;
    ns::dispatchMain([&] { ran = true; });
    auto timer = Timer::scheduled(0.1, true, [&] { ran = true; });
    RunLoop::main().discardPendingWork();
    RunLoop::main().runFor(1.0);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(RunLoop::main().pendingBlockCount(), 0u);
}

TEST(RunLoopRealClockTest, DelayedBlocksFireAfterRealTime) {
    ASSERT_EQ(VirtualClock::installed(), nullptr);
    const auto begin = std::chrono::steady_clock::now();
    bool fired = false;
    ns::dispatchAfter(0.03, [&] { fired = true; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return fired; }, 60.0));
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(29));
}

}  // namespace
