/*
 * Exercises ui::Lifetime, a scope owned by a view controller or standing alone. It binds delayed
 * blocks, timers, notification observers, held cancellable tasks and wrapped callbacks, and stops
 * them when it ends, when its screen is destroyed, or on cancelAll. The fixture installs a virtual
 * clock, so time moves only through pass(), which advances the clock and drains the main run loop.
 * Debug builds abort when a scope is used off the main thread.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Lifetime.h"
#include "platform/ui/ViewController.h"

namespace {

using ns::RunLoop;
using ns::VirtualClock;

class LifetimeTest : public testing::Test {
protected:
    void SetUp() override { clock = &VirtualClock::install(); }
    void TearDown() override {
        // Runs any work still queued while the virtual clock is installed, before uninstalling it.
        RunLoop::main().runUntilIdle();
        VirtualClock::uninstall();
    }
    // Lets `seconds` pass on the virtual clock and runs what became due.
    void pass(double seconds) {
        clock->advance(seconds);
        RunLoop::main().runUntilIdle();
    }

    VirtualClock* clock = nullptr;
};

// Something cancellable, as a network task is.
struct Task {
    bool cancelled = false;
    void cancel() { cancelled = true; }
};

// A screen that counts what reached it.
class CountingScreen : public ui::ViewController {
public:
    std::vector<std::string> seen;
};

TEST_F(LifetimeTest, EndingStopsEveryKindOfBoundWork) {
    auto screen = std::make_shared<CountingScreen>();
    ui::Lifetime& scope = screen->lifetime();
    // The closures capture a raw pointer rather than the shared_ptr, so they never keep the screen
    // alive themselves.
    scope.after(1.0, [s = screen.get()] { s->seen.push_back("delayed"); });
    auto repeating = scope.timer(0.5, true, [s = screen.get()] { s->seen.push_back("tick"); });
    scope.observe("LifetimeTestNotice",
                  [s = screen.get()](const ns::Notification&) { s->seen.push_back("notice"); });
    auto task = scope.hold(std::make_shared<Task>());
    auto completion =
        scope.bind([s = screen.get()](int code) { s->seen.push_back("done " + std::to_string(code)); });

    // At 0.6 s the 0.5 s timer has fired once; the 1.0 s delay has not yet run.
    pass(0.6);
    EXPECT_EQ(screen->seen, (std::vector<std::string>{"tick"}));
    // A notice queued for the main thread before the end is not delivered after it.
    ns::NotificationCenter::defaultCenter().post("LifetimeTestNotice");
    ns::dispatchMain([completion]() mutable { completion(7); });
    scope.end();
    // This passes the 1.0 s delay and several timer periods, yet nothing more reaches the screen,
    // and the completion(7) queued above is dropped.
    pass(2.0);

    EXPECT_EQ(screen->seen, (std::vector<std::string>{"tick"}));
    EXPECT_TRUE(task->cancelled);
    EXPECT_FALSE(repeating->isValid());
    EXPECT_TRUE(scope.hasEnded());
    // Work bound after the end is stopped at once.
    auto late = scope.hold(std::make_shared<Task>());
    EXPECT_TRUE(late->cancelled);
    scope.after(0.1, [s = screen.get()] { s->seen.push_back("late"); });
    pass(1.0);
    EXPECT_EQ(screen->seen, (std::vector<std::string>{"tick"}));
}

TEST_F(LifetimeTest, DestroyingTheScreenStopsItsWorkAndCallbacksDoNotKeepItAlive) {
    auto screen = std::make_shared<CountingScreen>();
    std::weak_ptr<CountingScreen> weak = screen;
    bool ran = false;
    screen->lifetime().after(1.0, [&ran] { ran = true; });
    auto task = screen->lifetime().hold(std::make_shared<Task>());
    auto completion = screen->lifetime().bind([&ran] { ran = true; });

    // Dropping the only reference destroys the screen, which ends its scope and cancels the held
    // task.
    screen.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(task->cancelled);
    // The bound callback outlives the screen; calling it now does nothing.
    completion();
    pass(2.0);
    EXPECT_FALSE(ran);
}

TEST_F(LifetimeTest, ABoundCallbackKeepsItsScreenAliveWhileItRuns) {
    auto screen = std::make_shared<CountingScreen>();
    std::weak_ptr<CountingScreen> weak = screen;
    // Once screen is reset, holder is the screen's only strong reference.
    auto holder = std::make_shared<std::shared_ptr<CountingScreen>>(screen);
    screen.reset();
    bool aliveAfterRelease = false;
    // The callback drops the last outside reference to the screen, then still uses it.
    auto callback = (*holder)->lifetime().bind([holder, &aliveAfterRelease, weak] {
        holder->reset();
        aliveAfterRelease = !weak.expired();
    });
    callback();
    EXPECT_TRUE(aliveAfterRelease);
    // The wrapper's hold on the screen ends when the call returns, so the screen is destroyed at
    // that point.
    EXPECT_TRUE(weak.expired());
}

TEST_F(LifetimeTest, CancellingAllStopsEarlierWorkButLaterWorkRuns) {
    ui::Lifetime scope;
    std::vector<std::string> seen;
    scope.after(1.0, [&] { seen.push_back("early"); });
    auto early = scope.bind([&] { seen.push_back("early callback"); });
    auto answer = scope.bind([] { return 42; });

    // cancelAll stops what is bound so far but leaves the scope open, so the delay bound
    // afterwards still runs.
    scope.cancelAll();
    scope.after(1.0, [&] { seen.push_back("later"); });
    early();
    // A cancelled bound callable that returns a value yields 0 instead of its 42.
    EXPECT_EQ(answer(), 0);
    pass(1.5);

    EXPECT_EQ(seen, (std::vector<std::string>{"later"}));
    EXPECT_FALSE(scope.hasEnded());
}

TEST_F(LifetimeTest, FinishedWorkIsDroppedFromTheScope) {
    ui::Lifetime scope;
    for (int i = 0; i < 100; ++i) {
        scope.after(0.1, [] {});
        scope.hold(std::make_shared<Task>());
    }
    pass(0.5);
    scope.after(0.1, [] {});
    // The 100 finished delays and the 100 tasks whose returned pointers were discarded no longer
    // count; only the new delay does.
    EXPECT_EQ(scope.boundCount(), 1u);
}

#ifndef NDEBUG
TEST(LifetimeDeathTest, ADebugBuildStopsAScopeUsedOffTheMainThread) {
    // The threadsafe style re-runs the test binary for each death check, which suits statements
    // that start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ui::Lifetime scope;
    EXPECT_DEATH(std::thread([&scope] { scope.onEnd([] {}); }).join(), "onEnd off the main thread");
    EXPECT_DEATH(std::thread([&scope] { scope.end(); }).join(), "end off the main thread");
}
#endif

}  // namespace
