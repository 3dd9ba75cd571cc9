/*
 * Keeps every recorded request in one vector behind a single mutex. record appends and then wakes
 * every thread blocked in waitForCount; all other readers copy what they need out while holding
 * the lock, so callers never keep references into the vector. When a limit is set, the oldest
 * entries are dropped in batches. waitForCount re-checks its count through countLocked each time
 * it is woken.
 */
#include "RequestLog.h"

#include <algorithm>
#include <cctype>

namespace services {

namespace {

// Equal only when both names have the same length and match byte by byte after std::tolower. The
// cast to unsigned char keeps bytes above 0x7F out of tolower's undefined negative range.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Scans in arrival order, so when a name repeats, the earliest field wins; an absent name gives
// nullopt rather than an empty string.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
        if (sameName(k, name)) {
            return v;
        }
    }
    return std::nullopt;
}

std::vector<std::string> RecordedRequest::headerNames() const {
    std::vector<std::string> names;
    for (const auto& h : headers) {
        names.push_back(h.first);
    }
    return names;
}

// find returns npos when there is no "?", and substr(0, npos) then yields the whole target.
std::string RecordedRequest::path() const {
    return target.substr(0, target.find('?'));
}

void RequestLog::record(RecordedRequest request) {
    {
        std::lock_guard lock(m_lock);
        m_requests.push_back(std::move(request));
        // Trims only once the size passes the limit by a quarter, so the erase runs once per batch
        // rather than on every request. With limit 8, the trim fires at the 11th entry and drops
        // the oldest 3, leaving the newest 8.
        if (m_limit > 0 && m_requests.size() > m_limit + m_limit / 4) {
            m_requests.erase(m_requests.begin(), m_requests.end() - static_cast<std::ptrdiff_t>(m_limit));
        }
    }
    // Notifies after the lock is released, so woken waiters can take the lock at once.
    m_changed.notify_all();
}

std::vector<RecordedRequest> RequestLog::all() const {
    std::lock_guard lock(m_lock);
    return m_requests;
}

std::vector<RecordedRequest> RequestLog::forRole(ServiceRole role) const {
    std::lock_guard lock(m_lock);
    std::vector<RecordedRequest> out;
    for (const auto& r : m_requests) {
        if (r.role == role) {
            out.push_back(r);
        }
    }
    return out;
}

// Walks from the newest entry backwards; with no role given, the newest request of any role is
// returned.
std::optional<RecordedRequest> RequestLog::last(std::optional<ServiceRole> role) const {
    std::lock_guard lock(m_lock);
    for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it) {
        if (!role || it->role == *role) {
            return *it;
        }
    }
    return std::nullopt;
}

std::size_t RequestLog::count() const {
    std::lock_guard lock(m_lock);
    return m_requests.size();
}

void RequestLog::setLimit(std::size_t limit) {
    std::lock_guard lock(m_lock);
    m_limit = limit;
}

void RequestLog::clear() {
    std::lock_guard lock(m_lock);
    m_requests.clear();
}

// The caller must already hold m_lock; waitForCount calls it from inside the wait predicate, where
// the lock is held.
std::size_t RequestLog::countLocked(std::optional<ServiceRole> role) const {
    if (!role) {
        return m_requests.size();
    }
    return static_cast<std::size_t>(
        std::count_if(m_requests.begin(), m_requests.end(), [&](const auto& r) { return r.role == *role; }));
}

// The predicate is re-evaluated after every notify and every spurious wake-up, and wait_for
// returns its last value. A count reached exactly at the deadline therefore still yields true.
bool RequestLog::waitForCount(std::size_t count,
                              std::chrono::milliseconds timeout,
                              std::optional<ServiceRole> role) const {
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, timeout, [&] { return countLocked(role) >= count; });
}

}  // namespace services
