#include "sources/download/IdleTimerHold.h"

#include <mutex>

#include "platform/ui/Application.h"

namespace {

std::mutex& holdLock() {
    static std::mutex lock;
    return lock;
}

int& holds() {
    static int count = 0;
    return count;
}

}  // namespace

void IdleTimerHold::acquire() {
    std::lock_guard guard(holdLock());
    if (++holds() == 1) {
        ui::Application::shared().setIdleTimerDisabled(true);
    }
}

void IdleTimerHold::release() {
    std::lock_guard guard(holdLock());
    if (holds() == 0) {
        return;
    }
    if (--holds() == 0) {
        ui::Application::shared().setIdleTimerDisabled(false);
    }
}

int IdleTimerHold::holdCount() {
    std::lock_guard guard(holdLock());
    return holds();
}
