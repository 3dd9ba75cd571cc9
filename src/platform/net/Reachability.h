#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/foundation/DeviceProfile.h"

namespace ns {
class Timer;
}

namespace net {

// How the device reaches the network. The machine the program runs on has no Wi-Fi or cellular
// radio to ask, so the answer is the device profile's (ns::DeviceProfile::reachability), which
// tests and `--device ...,network=wwan` switch.
class Reachability {
public:
    // The synchronous test for a host name: WiFi, WWAN or None (never Unknown).
    static ns::ReachabilityKind testHost(std::string_view host);
};

// The shared reachability monitor. Once started it calls its status-change block on the main queue
// with the current status as soon as it knows it, and again at every later change, for as long as
// it monitors. Setting a block replaces the one set before. Main thread.
class ReachabilityMonitor {
public:
    using StatusChange = std::function<void(ns::ReachabilityKind status)>;

    static ReachabilityMonitor& shared();

    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return m_monitoring; }
    void setStatusChangeBlock(StatusChange block);

    // Unknown until the monitor has first looked.
    ns::ReachabilityKind status() const { return m_status; }
    bool isReachable() const;
    bool isReachableViaWiFi() const { return m_status == ns::ReachabilityKind::WiFi; }
    bool isReachableViaWWAN() const { return m_status == ns::ReachabilityKind::WWAN; }

    // Looks at the device profile now instead of at the next periodic look (tests call it right
    // after switching the profile).
    void refresh();

private:
    ReachabilityMonitor() = default;
    void look();

    bool m_monitoring = false;
    ns::ReachabilityKind m_status = ns::ReachabilityKind::Unknown;
    StatusChange m_block;
    std::shared_ptr<ns::Timer> m_timer;
};

}  // namespace net
