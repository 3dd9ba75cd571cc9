#include "platform/foundation/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "platform/foundation/RunLoop.h"

namespace ns {

namespace {

std::atomic<Clock*> g_current{nullptr};
// Guards the virtual clock's two numbers; a plain mutex keeps now() and wallTime() consistent.
std::mutex g_virtualMutex;

}  // namespace

Clock& Clock::current() {
    Clock* clock = g_current.load(std::memory_order_acquire);
    return clock ? *clock : RealClock::shared();
}

double RealClock::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double RealClock::wallTime() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

RealClock& RealClock::shared() {
    // Never destroyed: a worker thread that ends its work while the process exits still reads the
    // clock after static objects are gone.
    static RealClock* clock = new RealClock;
    return *clock;
}

VirtualClock& VirtualClock::install(double wallTimeSince1970) {
    // Never freed: a thread that read the pointer just before uninstall() may still use it.
    static VirtualClock* clock = new VirtualClock;
    {
        std::lock_guard lock(g_virtualMutex);
        // Monotonic time never goes back, even across installs: timers scheduled under an earlier
        // install keep their order.
        clock->m_wall = wallTimeSince1970;
    }
    g_current.store(clock, std::memory_order_release);
    RunLoop::main().wakeUp();
    return *clock;
}

void VirtualClock::uninstall() {
    g_current.store(nullptr, std::memory_order_release);
    RunLoop::main().wakeUp();
}

VirtualClock* VirtualClock::installed() {
    Clock* clock = g_current.load(std::memory_order_acquire);
    return clock ? static_cast<VirtualClock*>(clock) : nullptr;
}

double VirtualClock::now() const {
    std::lock_guard lock(g_virtualMutex);
    return m_now;
}

double VirtualClock::wallTime() const {
    std::lock_guard lock(g_virtualMutex);
    return m_wall;
}

void VirtualClock::advance(double seconds) {
    if (!(seconds > 0)) {
        return;
    }
    {
        std::lock_guard lock(g_virtualMutex);
        m_now += seconds;
        m_wall += seconds;
    }
    RunLoop::main().wakeUp();
}

void VirtualClock::advanceTo(double monotonicSeconds) {
    {
        std::lock_guard lock(g_virtualMutex);
        if (!(monotonicSeconds > m_now)) {
            return;
        }
        m_wall += monotonicSeconds - m_now;
        m_now = monotonicSeconds;
    }
    RunLoop::main().wakeUp();
}

void VirtualClock::setWallTime(double secondsSince1970) {
    std::lock_guard lock(g_virtualMutex);
    m_wall = secondsSince1970;
}

}  // namespace ns
