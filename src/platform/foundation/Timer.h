#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace ns {

// A timer on the main run loop, as NSTimer scheduled in the default mode. The run loop holds the
// timer until it is invalidated (a one-shot timer is invalidated after it fires). Fire dates are
// seconds on the run loop's clock (Clock::monotonic()). Handlers run on the main thread.
//
// A repeating timer that fell behind (the main thread was busy) fires once and then keeps its
// rhythm: its next fire date is the first multiple of the interval after now.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Handler = std::function<void(Timer&)>;

    // Schedules a timer on the main run loop, first firing `interval` seconds from now. Intervals
    // at or below zero are taken as 0.1 ms, as NSTimer does. Callable from any thread.
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Handler handler);
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, std::function<void()> handler);

    ~Timer();

    // Stops the timer; it never fires again. Callable from any thread, also from its own handler.
    void invalidate();
    bool isValid() const { return m_valid.load(); }

    // Runs the handler now without changing the schedule (a one-shot timer is invalidated).
    void fire();

    double fireDate() const { return m_fireDate.load(); }
    // Moves the next firing (re-sorting it in the run loop).
    void setFireDate(double date);
    double interval() const { return m_interval; }
    bool repeats() const { return m_repeats; }

    // Used by the run loop.
    struct Private;

private:
    friend struct Private;
    Timer(double interval, bool repeats, Handler handler);

    const double m_interval;
    const bool m_repeats;
    std::atomic<bool> m_valid = true;
    std::atomic<double> m_fireDate = 0.0;
    std::atomic<unsigned long long> m_sequence = 0;
    Handler m_handler;      // touched only on the main thread after scheduling
    bool m_firing = false;  // main thread only
};

// performSelector:afterDelay: — runs `fn` on the main thread after `seconds` on the run loop's
// clock. Invalidate the returned timer to cancel it (cancelPreviousPerformRequests).
std::shared_ptr<Timer> performAfterDelay(double seconds, std::function<void()> fn);

}  // namespace ns
