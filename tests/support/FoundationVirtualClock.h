#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace testsupport {

// Puts a test on the virtual clock for its lifetime. On the way out it drops whatever the test
// left queued on the main run loop (blocks, timers) so that nothing fires in the next test, and
// puts the real clock back.
class ScopedVirtualClock {
public:
    explicit ScopedVirtualClock(double wallTimeSince1970 = 1458547200.0)
        : m_clock(ns::VirtualClock::install(wallTimeSince1970)) {}
    ~ScopedVirtualClock() {
        ns::RunLoop::main().discardPendingWork();
        ns::VirtualClock::uninstall();
    }
    ScopedVirtualClock(const ScopedVirtualClock&) = delete;
    ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;

    ns::VirtualClock& clock() { return m_clock; }
    // Moves virtual time forward by `seconds`, running every block and timer due on the way.
    void advance(double seconds) { ns::RunLoop::main().runFor(seconds); }

private:
    ns::VirtualClock& m_clock;
};

}  // namespace testsupport
