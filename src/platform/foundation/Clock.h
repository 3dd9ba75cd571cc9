#pragma once

namespace ns {

// The time source of the run loop, timers, animations and dates. The application uses the real
// clock; tests install a VirtualClock so that delays and animations run without waiting.
//
// `now()` is monotonic seconds from an arbitrary origin (timers and fire dates use it);
// `wallTime()` is seconds since 1970 (dates use it).
class Clock {
public:
    virtual ~Clock() = default;

    virtual double now() const = 0;
    virtual double wallTime() const = 0;
    virtual bool isVirtual() const { return false; }

    // The clock in use: the installed virtual clock, else the real one. Safe from any thread.
    static Clock& current();
    // Shorthands for current().now() and current().wallTime().
    static double monotonic() { return current().now(); }
    static double wall() { return current().wallTime(); }
};

// The system's clocks (steady_clock and system_clock).
class RealClock final : public Clock {
public:
    double now() const override;
    double wallTime() const override;

    static RealClock& shared();
};

// A clock that only moves when told to. Install it before scheduling the timers a test wants to
// control; fire dates taken on the real clock are meaningless on the virtual one.
//
// advance() only moves time (and wakes the main run loop); the timers that became due fire the
// next time the run loop is pumped. RunLoop::runFor() on a virtual clock steps time from one timer
// to the next, so repeating timers fire once per interval.
class VirtualClock final : public Clock {
public:
    // Installs the virtual clock with the given wall time (default 2016-03-21 08:00:00 UTC) and
    // returns it. Monotonic time starts at 1000 and never goes back, even across installs.
    static VirtualClock& install(double wallTimeSince1970 = 1458547200.0);
    // Puts the real clock back. The virtual clock object stays valid (it is never freed) but is no
    // longer current.
    static void uninstall();
    // The installed virtual clock, or nullptr.
    static VirtualClock* installed();

    double now() const override;
    double wallTime() const override;
    bool isVirtual() const override { return true; }

    // Moves both monotonic and wall time forward by `seconds` (negative values are ignored).
    void advance(double seconds);
    // Moves monotonic time to `monotonicSeconds` if that is later than now (used by the run loop).
    void advanceTo(double monotonicSeconds);
    // Sets the wall time (seconds since 1970) without moving monotonic time.
    void setWallTime(double secondsSince1970);

private:
    VirtualClock() = default;
    // Guarded by a mutex in the implementation: read from any thread, moved by tests.
    double m_now = 1000.0;
    double m_wall = 0.0;
};

}  // namespace ns
