#pragma once

#include "ServiceRole.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace services {

// One request as it arrived on the wire.
struct RecordedRequest {
    ServiceRole role = ServiceRole::Control;
    std::string method;
    // Path and query exactly as sent, escapes included.
    std::string target;
    // Header fields in arrival order, names spelt as sent.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first field of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
    std::vector<std::string> headerNames() const;
    // The path before "?", still escaped.
    std::string path() const;
};

// Every request the stand-in received, in arrival order, for tests to inspect.
class RequestLog {
public:
    void record(RecordedRequest request);
    std::vector<RecordedRequest> all() const;
    std::vector<RecordedRequest> forRole(ServiceRole role) const;
    std::optional<RecordedRequest> last(std::optional<ServiceRole> role = std::nullopt) const;
    std::size_t count() const;
    void clear();
    // Keeps only the newest `limit` requests (0: all), so a long-running stand-in stays small.
    void setLimit(std::size_t limit);
    // Blocks until at least `count` requests (of `role`, when given) have arrived; false on time-out.
    bool waitForCount(std::size_t count,
                      std::chrono::milliseconds timeout,
                      std::optional<ServiceRole> role = std::nullopt) const;

private:
    std::size_t countLocked(std::optional<ServiceRole> role) const;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<RecordedRequest> m_requests;
    std::size_t m_limit = 0;
};

}  // namespace services
