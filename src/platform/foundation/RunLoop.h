#pragma once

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
// On a VirtualClock the loop never sleeps for a timer: runFor() and run() move virtual time to the
// next timer's fire date. runUntil() does the same, but first gives other threads a moment to post
// (network completions arrive in real time) and, when no timer is pending, waits for posts in real
// time up to its time-out.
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
    // `timeoutSeconds` passed. Returns done()'s last answer.
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds);
    // One turn without waiting. Returns whether any block or timer ran.
    bool runOnce();
    // Turns until no block is queued and no timer is due now, without moving the clock.
    void runUntilIdle();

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

private:
    RunLoop() = default;

    using TimerKey = std::pair<double, unsigned long long>;
    enum class Wait { ForPosts, Never };

    bool runTurn();
    // Sleeps (really or virtually) until the next timer, a post, a stop or `deadline`.
    void waitForWork(double deadline, bool graceForPosts);
    bool takeStop();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_blocks;
    std::map<TimerKey, std::shared_ptr<Timer>> m_timers;
    unsigned long long m_nextSequence = 1;
    unsigned long long m_wakeCount = 0;
    int m_stopRequests = 0;
    int m_depth = 0;
};

}  // namespace ns
