#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Mutex.h"

namespace net {

// Where the outside services really are. Every request's host is looked up here and the request is
// sent to the loopback address and port the table names (the Host field keeps the outside name); a
// host the table does not name is refused as if there were no connection, so nothing ever leaves
// the machine. Addresses that already name the loopback interface (127.0.0.1, localhost, [::1]) go
// straight there.
//
// The table is an XML property list: a dictionary from outside host name to "127.0.0.1:PORT". It is
// read from the file $MOYE_HOSTS names, else from the bundle's Hosts.plist, the first time it is
// needed, and read again whenever $MOYE_HOSTS names another file (a test that starts the stand-in
// services points it at theirs). Targets that are not on the loopback interface are ignored.
// Thread-safe.
class HostTable {
public:
    static HostTable& shared();

    // "127.0.0.1:PORT" for a host (compared without case), or nothing when the host is not routed.
    std::optional<std::string> routeFor(std::string_view host);

    // Reads the table again from $MOYE_HOSTS or the bundle.
    void reload();
    // Reads the table from a property-list file; false (table unchanged) when it cannot be read.
    bool loadFile(const std::string& path);
    // Replaces the table (tests, `--hosts`).
    void setRoutes(const std::map<std::string, std::string>& routes);
    std::map<std::string, std::string> routes();

    static bool isLoopbackHost(std::string_view host);
    // Whether "HOST:PORT" names a port on the loopback interface.
    static bool isLoopbackTarget(std::string_view target);

private:
    void loadIfNeeded() REQUIRES(m_mutex);
    void loadDefault() REQUIRES(m_mutex);

    ns::Mutex m_mutex;
    bool m_loaded GUARDED_BY(m_mutex) = false;
    // $MOYE_HOSTS when the table was last read or set.
    std::string m_environmentPath GUARDED_BY(m_mutex);
    std::map<std::string, std::string> m_routes GUARDED_BY(m_mutex);
};

}  // namespace net
