/*
 * Keeps one process-wide hold count under a mutex, and the application's idle timer changes only
 * when the count moves between zero and one.
 */
#include "sources/download/IdleTimerHold.h"

#include "platform/foundation/MutexLock.h"
#include "platform/ui/Application.h"

namespace {

ns::Mutex& holdLock() {
    static ns::Mutex lock;
    return lock;
}

// Read or change the count only while holding holdLock().
int& holds() REQUIRES(holdLock()) {
    static int count = 0;
    return count;
}

}  // namespace

void IdleTimerHold::acquire() {
    ns::MutexLock guard(holdLock());
    if (++holds() == 1) {
        ui::Application::shared().setIdleTimerDisabled(true);
    }
}

void IdleTimerHold::release() {
    ns::MutexLock guard(holdLock());
    // An unmatched release leaves the count at zero rather than negative.
    if (holds() == 0) {
        return;
    }
    if (--holds() == 0) {
        ui::Application::shared().setIdleTimerDisabled(false);
    }
}

int IdleTimerHold::holdCount() {
    ns::MutexLock guard(holdLock());
    return holds();
}
