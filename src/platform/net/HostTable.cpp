/*
 * Keeps a process-wide map from lower-cased host name to a loopback "HOST:PORT", guarded by one
 * mutex. The map is filled lazily from the property list that $MOYE_HOSTS names, or else from the
 * bundle's Hosts.plist. Each lookup compares the current variable with the path it last saw and
 * reads the table again when they differ. loadFile and setRoutes record the current variable as
 * well, so a table set by hand stays in place until the variable changes.
 */
#include "platform/net/HostTable.h"

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/MutexLock.h"
#include "platform/foundation/Plist.h"

namespace net {

namespace {

// ASCII-only folding, matching the lookups in routeFor.
std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::optional<std::map<std::string, std::string>> readRoutes(const std::string& path) {
    const auto table = ns::readPlistFile(path);
    // Only an unreadable file or a top level that is not a dictionary gives no table; an empty
    // dictionary gives an empty one.
    if (!table || !table->isDictionary()) {
        return std::nullopt;
    }
    std::map<std::string, std::string> routes;
    for (const auto& [host, target] : table->items()) {
        // Entries whose value is not a string, or whose target is not on the loopback interface,
        // are dropped one by one, and the rest of the file still loads.
        if (!target.isString() || !HostTable::isLoopbackTarget(*target.asString())) {
            std::fprintf(stderr, "hosts: ignoring %s (targets must be on the loopback interface)\n",
                         host.c_str());
            continue;
        }
        routes[lowerCase(host)] = *target.asString();
    }
    return routes;
}

std::string environmentPath() {
    const char* path = std::getenv("MOYE_HOSTS");
    return path != nullptr ? path : "";
}

}  // namespace

HostTable& HostTable::shared() {
    static HostTable table;
    return table;
}

bool HostTable::isLoopbackHost(std::string_view host) {
    const std::string name = lowerCase(host);
    return name == "127.0.0.1" || name == "localhost" || name == "[::1]" || name == "::1";
}

bool HostTable::isLoopbackTarget(std::string_view target) {
    std::string_view host = target;
    if (!target.empty() && target.front() == '[') {
        const auto close = target.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        host = target.substr(0, close + 1);
    } else if (const auto colon = target.rfind(':'); colon != std::string_view::npos) {
        host = target.substr(0, colon);
    }
    return isLoopbackHost(host);
}

void HostTable::loadDefault() {
    m_routes.clear();
    // Marked loaded before reading, so a file that fails is not read again on every lookup, only
    // after the variable changes or reload().
    m_loaded = true;
    m_environmentPath = environmentPath();
    if (!m_environmentPath.empty()) {
        if (auto routes = readRoutes(m_environmentPath)) {
            m_routes = std::move(*routes);
            return;
        }
        // When the variable names an unreadable file, the table stays empty and the bundle's file
        // is not consulted.
        std::fprintf(stderr, "hosts: cannot read %s\n", m_environmentPath.c_str());
        return;
    }
    if (const auto path = ns::Bundle::main().pathForResource("Hosts", "plist")) {
        if (auto routes = readRoutes(*path)) {
            m_routes = std::move(*routes);
        }
    }
}

void HostTable::loadIfNeeded() {
    // getenv runs on each lookup, so pointing $MOYE_HOSTS at another file takes effect on the next
    // call.
    if (!m_loaded || m_environmentPath != environmentPath()) {
        loadDefault();
    }
}

std::optional<std::string> HostTable::routeFor(std::string_view host) {
    ns::MutexLock lock(m_mutex);
    loadIfNeeded();
    const auto it = m_routes.find(lowerCase(host));
    if (it == m_routes.end()) {
        return std::nullopt;
    }
    return it->second;
}

void HostTable::reload() {
    ns::MutexLock lock(m_mutex);
    loadDefault();
}

bool HostTable::loadFile(const std::string& path) {
    // The file is parsed before the lock is taken, and a failure leaves the current table and its
    // load state untouched.
    auto routes = readRoutes(path);
    if (!routes) {
        return false;
    }
    ns::MutexLock lock(m_mutex);
    m_routes = std::move(*routes);
    m_loaded = true;
    m_environmentPath = environmentPath();
    return true;
}

void HostTable::setRoutes(const std::map<std::string, std::string>& routes) {
    ns::MutexLock lock(m_mutex);
    m_routes.clear();
    for (const auto& [host, target] : routes) {
        // Non-loopback targets are dropped without a message, unlike readRoutes.
        if (isLoopbackTarget(target)) {
            m_routes[lowerCase(host)] = target;
        }
    }
    m_loaded = true;
    m_environmentPath = environmentPath();
}

std::map<std::string, std::string> HostTable::routes() {
    ns::MutexLock lock(m_mutex);
    loadIfNeeded();
    // Returns a copy, so callers never see the map change under them.
    return m_routes;
}

}  // namespace net
