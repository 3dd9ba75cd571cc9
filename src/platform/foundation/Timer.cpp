/*
 * Keeps main-run-loop timers: scheduled() builds the timer, sets its first fire date and hands it
 * to RunLoop::main(), which holds it until invalidate() removes it. invalidate() clears m_valid
 * once and then drops the handler on the main thread, either at once or through a posted task.
 * fire() sets m_firing around the handler call, so an invalidate() made from inside the handler
 * leaves the handler alone until fire() clears it afterwards.
 */
#include "platform/foundation/Timer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"

namespace ns {

namespace {

// NSTimer's floor for non-positive intervals.
constexpr double MinimumInterval = 0.0001;

}  // namespace

Timer::Timer(double interval, bool repeats, Handler handler)
    : m_interval(interval > 0 ? interval : MinimumInterval),
      m_repeats(repeats),
      m_handler(std::move(handler)) {}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Handler handler) {
    std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(handler)));
    // The first fire date uses the raw interval, so a non-positive interval fires at the next turn
    // of the run loop, while m_interval keeps the 0.1 ms floor.
    timer->m_fireDate = Clock::monotonic() + (interval > 0 ? interval : 0.0);
    RunLoop::main().addTimer(timer);
    return timer;
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, std::function<void()> handler) {
    return scheduled(interval, repeats, Handler([handler = std::move(handler)](Timer&) {
                         if (handler) {
                             handler();
                         }
                     }));
}

void Timer::invalidate() {
    // exchange() lets only the first call, from whatever thread, go on; every later call returns
    // here.
    if (!m_valid.exchange(false)) {
        return;
    }
    RunLoop::main().removeTimer(*this);
    // Drop the handler so that what it captured (often the timer's owner) is freed. Only the main
    // thread touches the handler, and never while it runs.
    if (isMainThread()) {
        if (!m_firing) {
            m_handler = nullptr;
        }
        return;
    }
    // The weak pointer lets the posted task do nothing if the timer is gone by then. The m_firing
    // check keeps a running handler from being destroyed.
    RunLoop::main().post([weak = weak_from_this()] {
        if (auto timer = weak.lock(); timer && !timer->m_firing) {
            timer->m_handler = nullptr;
        }
    });
}

void Timer::fire() {
    if (!isValid()) {
        return;
    }
    // The handler or the invalidate() below may drop the run loop's reference, which could be the
    // last one; this keeps the object alive until fire() returns.
    auto keepAlive = shared_from_this();
    m_firing = true;
    if (m_handler) {
        m_handler(*this);
    }
    m_firing = false;
    if (!m_repeats) {
        invalidate();
    }
    // Also catches an invalidate() made inside the handler, which skipped dropping the handler
    // because m_firing was still true.
    if (!isValid()) {
        m_handler = nullptr;
    }
}

void Timer::setFireDate(double date) {
    // An invalid timer is no longer in the run loop, so the date is only stored.
    if (!isValid()) {
        m_fireDate = date;
        return;
    }
    RunLoop::main().rescheduleTimer(*this, date);
}

std::shared_ptr<Timer> performAfterDelay(double seconds, std::function<void()> fn) {
    return Timer::scheduled(seconds, false, std::move(fn));
}

}  // namespace ns
