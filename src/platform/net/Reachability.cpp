#include "platform/net/Reachability.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Timer.h"

namespace net {

namespace {

ns::ReachabilityKind profileKind() {
    const auto kind = ns::DeviceProfile::current().reachability;
    return kind == ns::ReachabilityKind::Unknown ? ns::ReachabilityKind::None : kind;
}

// How often a monitoring monitor looks at the profile for a change.
constexpr double kLookInterval = 0.5;

}  // namespace

ns::ReachabilityKind Reachability::testHost(std::string_view) {
    return profileKind();
}

ReachabilityMonitor& ReachabilityMonitor::shared() {
    static ReachabilityMonitor* monitor = new ReachabilityMonitor();
    return *monitor;
}

bool ReachabilityMonitor::isReachable() const {
    return m_status == ns::ReachabilityKind::WiFi || m_status == ns::ReachabilityKind::WWAN;
}

void ReachabilityMonitor::setStatusChangeBlock(StatusChange block) {
    m_block = std::move(block);
}

void ReachabilityMonitor::startMonitoring() {
    if (m_monitoring) {
        return;
    }
    m_monitoring = true;
    // The first status is told as soon as it is known, which is on the next turn of the main queue
    // (a block set right after starting still hears it).
    m_status = ns::ReachabilityKind::Unknown;
    ns::dispatchMain([this] {
        if (m_monitoring) {
            look();
        }
    });
    m_timer = ns::Timer::scheduled(kLookInterval, true, [this] { look(); });
}

void ReachabilityMonitor::stopMonitoring() {
    m_monitoring = false;
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

void ReachabilityMonitor::refresh() {
    if (m_monitoring) {
        look();
    }
}

void ReachabilityMonitor::look() {
    const ns::ReachabilityKind now = profileKind();
    if (now == m_status) {
        return;
    }
    m_status = now;
    if (m_block) {
        auto block = m_block;
        block(now);
    }
}

}  // namespace net
