/*
 * Runs the main thread's queue of posted blocks and its timers. One mutex guards the block deque,
 * the timer map keyed by (fire date, sequence), and the wake and stop counters. Posters and timer
 * changes bump m_wakeCount before notifying m_wake, so a waiter that recorded the count sees every
 * change. Each run function repeats runTurn() then waitForWork(), which sleeps in real time or, on
 * a virtual clock, moves time to the next timer or deadline. enter() and leave() bracket run,
 * runFor and runUntil so stop() only counts while one of them is active.
 */
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Timer.h"

namespace ns {

// The run loop's access to a timer's internals.
struct Timer::Private {
    static unsigned long long sequence(const Timer& t) { return t.m_sequence.load(); }
    static void setSequence(Timer& t, unsigned long long s) { t.m_sequence = s; }
    static void setFireDate(Timer& t, double d) { t.m_fireDate = d; }
    // The handler runs with m_firing set. Afterwards a one-shot timer is invalidated, and an
    // invalid timer's handler is dropped, releasing what it captured.
    static void fireFromRunLoop(Timer& t) {
        t.m_firing = true;
        if (t.m_handler) {
            t.m_handler(t);
        }
        t.m_firing = false;
        if (!t.m_repeats) {
            t.invalidate();
        }
        if (!t.m_valid) {
            t.m_handler = nullptr;
        }
    }
};

namespace {

std::chrono::steady_clock::duration toDuration(double seconds) {
    // Clamped to one day so a huge deadline cannot overflow steady_clock's duration; a negative
    // value waits 0.
    seconds = std::clamp(seconds, 0.0, 3600.0 * 24);
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
}

// Waits for `woken` up to `realDeadline` (time_point::max(): no limit). Returns woken's answer.
template <class Predicate>
bool waitReal(std::unique_lock<std::mutex>& lock,
              std::condition_variable& cv,
              std::chrono::steady_clock::time_point realDeadline,
              Predicate woken) {
    // time_point::max() means no limit: the wait has no deadline and returns only once woken, so
    // the answer is true.
    if (realDeadline == std::chrono::steady_clock::time_point::max()) {
        cv.wait(lock, woken);
        return true;
    }
    return cv.wait_until(lock, realDeadline, woken);
}

}  // namespace

RunLoop& RunLoop::main() {
    // Never destroyed: worker threads may post to it while the process exits.
    static RunLoop* loop = new RunLoop;
    return *loop;
}

void RunLoop::post(std::function<void()> fn) {
    if (!fn) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_blocks.push_back(std::move(fn));
        // Bumping m_wakeCount makes a sleeping waitForWork()'s predicate true, even for a waiter
        // that is not looking at the block queue.
        ++m_wakeCount;
    }
    m_wake.notify_all();
}

void RunLoop::wakeUp() {
    {
        std::lock_guard lock(m_mutex);
        ++m_wakeCount;
    }
    m_wake.notify_all();
}

std::size_t RunLoop::pendingBlockCount() const {
    std::lock_guard lock(m_mutex);
    return m_blocks.size();
}

std::size_t RunLoop::timerCount() const {
    std::lock_guard lock(m_mutex);
    return m_timers.size();
}

double RunLoop::nextFireDate() const {
    std::lock_guard lock(m_mutex);
    if (m_timers.empty()) {
        return -1;
    }
    // The map is ordered by (fire date, sequence), so begin() is the earliest timer.
    return m_timers.begin()->first.first;
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
    {
        std::lock_guard lock(m_mutex);
        if (!timer->isValid()) {
            return;
        }
        // Sequences start at 1 and only grow. Two timers never share a key, and equal fire dates
        // fire in scheduling order.
        const unsigned long long sequence = m_nextSequence++;
        Timer::Private::setSequence(*timer, sequence);
        // removeTimer and rescheduleTimer find this entry by recomputing the key from fireDate()
        // and the sequence. So the key must always match the timer's own fields.
        m_timers[{timer->fireDate(), sequence}] = timer;
        ++m_wakeCount;
    }
    m_wake.notify_all();
}

void RunLoop::removeTimer(Timer& timer) {
    std::shared_ptr<Timer> keep;  // released outside the lock: the timer's handler may own things
    {
        std::lock_guard lock(m_mutex);
        auto it = m_timers.find({timer.fireDate(), Timer::Private::sequence(timer)});
        // The pointer check rejects a key held by another timer; a timer that is not scheduled is
        // left alone.
        if (it == m_timers.end() || it->second.get() != &timer) {
            return;
        }
        keep = std::move(it->second);
        m_timers.erase(it);
    }
}

void RunLoop::rescheduleTimer(Timer& timer, double newDate) {
    {
        std::lock_guard lock(m_mutex);
        auto it = m_timers.find({timer.fireDate(), Timer::Private::sequence(timer)});
        if (it == m_timers.end() || it->second.get() != &timer) {
            // An unscheduled timer only takes the new date, with no wake; a later addTimer files
            // it under that date.
            Timer::Private::setFireDate(timer, newDate);
            return;
        }
        // The entry is erased and reinserted so the map stays ordered by the new date.
        auto held = std::move(it->second);
        m_timers.erase(it);
        Timer::Private::setFireDate(timer, newDate);
        m_timers[{newDate, Timer::Private::sequence(timer)}] = std::move(held);
        ++m_wakeCount;
    }
    m_wake.notify_all();
}

bool RunLoop::runTurn() {
    std::deque<std::function<void()>> blocks;
    {
        std::lock_guard lock(m_mutex);
        // Swapping the queue out means blocks posted during this turn wait for the next turn. A
        // block that posts itself again cannot starve the timers.
        blocks.swap(m_blocks);
    }
    bool ran = !blocks.empty();
    for (auto& block : blocks) {
        block();
        block = nullptr;  // free captures now, on the main thread
    }

    // Every due timer is judged against this one instant, taken after the blocks ran.
    const double now = Clock::monotonic();
    std::vector<std::shared_ptr<Timer>> due;
    {
        std::lock_guard lock(m_mutex);
        // Due timers are copied under the lock and fired without it, because handlers may add,
        // remove or reschedule timers, which takes the mutex.
        for (auto it = m_timers.begin(); it != m_timers.end() && it->first.first <= now; ++it) {
            due.push_back(it->second);
        }
    }
    for (auto& timer : due) {
        {
            std::lock_guard lock(m_mutex);
            const double date = timer->fireDate();
            auto it = m_timers.find({date, Timer::Private::sequence(*timer)});
            // An earlier handler may have invalidated or moved it.
            if (it == m_timers.end() || it->second != timer || date > now) {
                continue;
            }
            // The map entry changes before the handler runs: a one-shot timer leaves, and a
            // repeating one is filed under its next date. A handler that invalidates or
            // reschedules the timer then finds it where it is.
            m_timers.erase(it);
            if (timer->repeats()) {
                const double interval = timer->interval();
                double next = date + interval;
                if (next <= now) {
                    // Fell behind: keep the rhythm, skip the missed firings.
                    next = date + interval * (std::floor((now - date) / interval) + 1);
                    if (next <= now) {
                        next = now + interval;
                    }
                }
                Timer::Private::setFireDate(*timer, next);
                m_timers[{next, Timer::Private::sequence(*timer)}] = timer;
            }
        }
        ran = true;
        // The handler runs without the lock, after the map already holds the timer's next date.
        Timer::Private::fireFromRunLoop(*timer);
    }
    return ran;
}

bool RunLoop::takeStop() {
    std::lock_guard lock(m_mutex);
    // Several stop() calls before one check count as a single stop.
    if (m_stopRequests == 0) {
        return false;
    }
    m_stopRequests = 0;
    return true;
}

void RunLoop::stop() {
    {
        std::lock_guard lock(m_mutex);
        // A stop while no run function is active is dropped, so it never ends a later run().
        if (m_depth > 0) {
            m_stopRequests = 1;
        }
        ++m_wakeCount;
    }
    m_wake.notify_all();
}

// Blocks and timers are swapped out under the lock. The timers are invalidated, and the blocks
// destroyed, outside it, with the loop's map already empty.
void RunLoop::discardPendingWork() {
    std::deque<std::function<void()>> blocks;
    std::map<TimerKey, std::shared_ptr<Timer>> timers;
    {
        std::lock_guard lock(m_mutex);
        blocks.swap(m_blocks);
        timers.swap(m_timers);
    }
    for (auto& [key, timer] : timers) {
        timer->invalidate();
    }
}

bool RunLoop::runOnce() {
    return runTurn();
}

void RunLoop::runUntilIdle() {
    while (true) {
        runTurn();
        std::lock_guard lock(m_mutex);
        // Only timers due now count, so the loop returns without waiting for later timers or
        // moving the clock.
        const bool timerDue = !m_timers.empty() && m_timers.begin()->first.first <= Clock::monotonic();
        if (m_blocks.empty() && !timerDue) {
            return;
        }
    }
}

bool RunLoop::settled(double deadline) const {
    // Outside work posts what it has for the main queue before it ends: read its count first, and
    // the queue after, so that nothing it posted is missed.
    if (m_outsideWork.load() > 0) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    if (!m_blocks.empty()) {
        return false;
    }
    // Only one-shot timers due by the deadline keep the loop unsettled; repeating timers and later
    // timers do not.
    for (auto it = m_timers.begin(); it != m_timers.end() && it->first.first <= deadline; ++it) {
        if (!it->second->repeats()) {
            return false;
        }
    }
    return true;
}

bool RunLoop::runUntilSettled(double seconds) {
    seconds = std::max(0.0, seconds);
    const double deadline = Clock::monotonic() + seconds;
    // There is a deadline on both clocks: on a virtual clock, the real one bounds the waits for
    // outside work.
    const auto realDeadline = std::chrono::steady_clock::now() + toDuration(seconds);
    // Woken by the end of outside work too, which may leave nothing in flight without posting.
    ++m_conditionWaiters;
    bool result = false;
    while (true) {
        runTurn();
        result = settled(deadline);
        if (result || Clock::monotonic() >= deadline || std::chrono::steady_clock::now() >= realDeadline) {
            break;
        }
        waitForWork(deadline, realDeadline);
    }
    --m_conditionWaiters;
    return result;
}

void RunLoop::waitForWork(double deadline, std::chrono::steady_clock::time_point realDeadline) {
    std::unique_lock lock(m_mutex);
    // A queued block or pending stop means there is work already, so there is no sleep at all.
    if (!m_blocks.empty() || m_stopRequests) {
        return;
    }
    // The wake count is recorded under the lock. Any later post, timer change, stop or wakeUp then
    // ends the wait, even one that queues no block.
    const unsigned long long wakeCount = m_wakeCount;
    auto woken = [&] { return !m_blocks.empty() || m_stopRequests || m_wakeCount != wakeCount; };
    const double next =
        m_timers.empty() ? std::numeric_limits<double>::infinity() : m_timers.begin()->first.first;
    const double until = std::min(deadline, next);

    Clock& clock = Clock::current();
    const double now = clock.now();
    // The next timer or the deadline has already passed, so return and let the next turn handle
    // it.
    if (until <= now) {
        return;
    }
    if (!clock.isVirtual()) {
        if (std::isinf(until)) {
            waitReal(lock, m_wake, realDeadline, woken);
        } else {
            const auto at =
                std::min(std::chrono::steady_clock::now() + toDuration(until - now), realDeadline);
            m_wake.wait_until(lock, at, woken);
        }
        return;
    }

    // Virtual time only moves while no other thread is busy with work for the main queue, so
    // that quick background work lands before the next timer, as it would on the real clock.
    if (m_outsideWork > 0 || std::isinf(until)) {
        // With outside work in flight, the loop waits for it in real time and returns to run a
        // turn if woken. If that wait times out with a finite until, virtual time advances anyway.
        // With nothing timed ahead, it never advances.
        if (waitReal(lock, m_wake, realDeadline, woken) || std::isinf(until)) {
            return;
        }
    }
    lock.unlock();
    // Instead of sleeping, virtual time jumps to until, the earlier of the next timer's date and
    // the deadline.
    static_cast<VirtualClock&>(clock).advanceTo(until);
}

void RunLoop::beginOutsideWork() {
    m_outsideWork.fetch_add(1);
}

void RunLoop::endOutsideWork() {
    // A loop waiting for a condition looks at it again; one on a virtual clock moves its time on
    // once no outside work is left. Any other loop sleeps on: the work posts what it has for it.
    const bool last = m_outsideWork.fetch_sub(1) == 1;
    if (m_conditionWaiters.load() == 0 && !(last && Clock::current().isVirtual())) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        ++m_wakeCount;
    }
    m_wake.notify_all();
}

int RunLoop::outsideWorkCount() const {
    return m_outsideWork.load();
}

std::shared_ptr<void> RunLoop::holdOutsideWork() {
    beginOutsideWork();
    // The token holds no object. Its deleter runs once, when the last copy is released, and ends
    // the work.
    return std::shared_ptr<void>(nullptr, [this](void*) { endOutsideWork(); });
}

void RunLoop::enter() {
    std::lock_guard lock(m_mutex);
    ++m_depth;
}

void RunLoop::leave() {
    std::lock_guard lock(m_mutex);
    --m_depth;
    // Leaving the outermost run function clears any leftover stop, so it cannot end the next run.
    if (m_depth == 0) {
        m_stopRequests = 0;
    }
}

void RunLoop::run() {
    enter();
    while (true) {
        runTurn();
        if (takeStop()) {
            break;
        }
        // There is no deadline on either clock, so run() sleeps until woken or a timer is due.
        waitForWork(std::numeric_limits<double>::infinity(), std::chrono::steady_clock::time_point::max());
    }
    leave();
}

void RunLoop::runFor(double seconds) {
    seconds = std::max(0.0, seconds);
    const double deadline = Clock::monotonic() + seconds;
    const auto realDeadline = std::chrono::steady_clock::now() + toDuration(seconds);
    enter();
    while (true) {
        runTurn();
        // The turn comes before the check, so even 0 seconds runs one turn.
        if (takeStop() || Clock::monotonic() >= deadline) {
            break;
        }
        waitForWork(deadline, realDeadline);
    }
    leave();
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    // done() is checked before entering, so a condition that is already true runs no turn.
    if (done()) {
        return true;
    }
    timeoutSeconds = std::max(0.0, timeoutSeconds);
    const double deadline = Clock::monotonic() + timeoutSeconds;
    const auto realDeadline = std::chrono::steady_clock::now() + toDuration(timeoutSeconds);
    bool result = false;
    enter();
    // Counting as a condition waiter makes the end of any outside work wake this loop to check
    // done() again.
    ++m_conditionWaiters;
    while (true) {
        runTurn();
        result = done();
        if (result || takeStop() || Clock::monotonic() >= deadline) {
            break;
        }
        waitForWork(deadline, realDeadline);
    }
    --m_conditionWaiters;
    leave();
    return result;
}

}  // namespace ns
