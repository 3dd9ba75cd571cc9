#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace ns {

class Timer;

// The main run loop: one queue of main-queue blocks plus the timers ordered by fire date on the
// current Clock. Everything the screens do happens in its turns on the main thread (the process's
// initial thread). Other threads only post work to it; posting wakes it.
//
// One turn runs the blocks queued before the turn began (in posting order), then every timer due
// at the turn's start (in fire-date order, ties in scheduling order).
//
// On a VirtualClock the loop never sleeps for a timer: when it has nothing to do it moves virtual
// time to the next timer's fire date (or the deadline of runFor/runUntil), unless other threads
// have outside work in flight (see beginOutsideWork), which it first waits for in real time.
// A thread that posts without announcing its work is not waited for.
//
// The run functions (run, runFor, runUntil, runOnce, runUntilIdle, runUntilSettled) belong to the
// main thread.
class RunLoop {
public:
    // The main thread's run loop. Callable from any thread (to post to it).
    static RunLoop& main();

    // Runs until stop() is called.
    void run();
    // Makes the innermost run(), runFor() or runUntil() return after the current turn.
    void stop();
    // Runs for `seconds` on the run loop's clock (at least one turn).
    void runFor(double seconds);
    // Runs until `done()` is true (checked after every turn, and once before the first) or
    // `timeoutSeconds` passed. Returns done()'s last answer. While it waits, the end of any outside
    // work (see beginOutsideWork) also wakes the loop to look at `done()` again, as that work may
    // have changed what it looks at; run() and runFor() are woken only by posts, timers and stop().
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds);
    // One turn without waiting. Returns whether any block or timer ran.
    bool runOnce();
    // Turns until no block is queued and no timer is due now, without moving the clock.
    void runUntilIdle();
    // Runs until nothing started is still on its way to the main queue, or `seconds` passed (on the
    // run loop's clock or in real time, whichever comes first). Still on its way: a queued block,
    // outside work in flight (see beginOutsideWork), a one-shot timer due within `seconds` of the
    // start. Repeating timers fire meanwhile but hold nothing, nor do timers due later. Returns
    // true when nothing was left, false when the time ran out. stop() does not end it.
    bool runUntilSettled(double seconds);

    // Drops every queued block and invalidates every timer without running them (between tests,
    // so that one test's leftovers never fire in the next).
    void discardPendingWork();

    // Queues a block for the main thread (dispatch_async to the main queue). Any thread.
    void post(std::function<void()> fn);
    // Number of queued blocks and of scheduled timers (for tests and diagnostics).
    std::size_t pendingBlockCount() const;
    std::size_t timerCount() const;
    // The earliest fire date of a valid timer, or a negative number when there is none.
    double nextFireDate() const;

    // Timer bookkeeping, used by Timer.
    void addTimer(const std::shared_ptr<Timer>& timer);
    void removeTimer(Timer& timer);
    void rescheduleTimer(Timer& timer, double newDate);

    // Wakes the loop if it is sleeping (the clock moved, new work arrived).
    void wakeUp();

    // Work in flight on another thread that will post to the main queue: global-queue and serial
    // queue blocks and running operations count themselves; a network transfer should hold a
    // token from holdOutsideWork() until its completion is posted. On a virtual clock the loop
    // waits in real time (within the time-out of runFor/runUntil) while such work is in flight and
    // moves virtual time only when none is, so tests see quick background work land before the
    // next timer, as it would on the real clock.
    void beginOutsideWork();
    void endOutsideWork();
    int outsideWorkCount() const;
    // begin now, end when the last copy of the token is released.
    std::shared_ptr<void> holdOutsideWork();

private:
    RunLoop() = default;

    using TimerKey = std::pair<double, unsigned long long>;

    bool runTurn();
    // Whether nothing is on its way to the main queue, counting one-shot timers due by `deadline`.
    bool settled(double deadline) const;
    // Sleeps until the next timer, a post, a stop or `deadline` (on the run loop's clock), waiting
    // in real time at most until `realDeadline`. On a virtual clock "sleeping" moves virtual time.
    void waitForWork(double deadline, std::chrono::steady_clock::time_point realDeadline);
    bool takeStop();
    void enter();
    void leave();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_blocks;
    std::map<TimerKey, std::shared_ptr<Timer>> m_timers;
    unsigned long long m_nextSequence = 1;
    unsigned long long m_wakeCount = 0;
    int m_stopRequests = 0;
    // Counted without the lock: global-queue blocks begin and end outside work all the time.
    std::atomic<int> m_outsideWork = 0;
    // runUntil calls in progress.
    std::atomic<int> m_conditionWaiters = 0;
    int m_depth = 0;
};

}  // namespace ns
