#pragma once

#include "ServiceRole.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

enum class FaultKind {
    Status,       // answer with `status` and a short text body instead of the real answer
    Delay,        // the real answer, after `delaySeconds`
    Truncate,     // the real headers (full Content-Length), then only `keepBytes` of the body, then close
    Garble,       // the real status and headers with a body that is neither UTF-8, GB18030 nor JSON
    Html,         // 200 with an HTML page where JSON or text was expected
    Drop,         // close the connection without any answer
    Body,         // `status` (200 unless given) with `body` as the whole answer, in place of the real one
    WrongStatus,  // the real answer, body and all, under `status`: a body a reader would take
    Cut,          // the real answer with only `keepBytes` of its (compressed) body, as a whole answer:
                  // its Content-Length names what is sent and the connection stays open
};

struct Fault {
    FaultKind kind = FaultKind::Status;
    // Status and WrongStatus: 500 unless given; Body: 200 unless given.
    std::optional<int> status = std::nullopt;
    // Waited before answering, whatever the kind.
    double delaySeconds = 0;
    // Truncate and Cut: body bytes sent, counted after compression; nullopt sends half of the body.
    std::optional<std::size_t> keepBytes = std::nullopt;
    // Body: the text answered (compressed as the real answer would be).
    std::string body = {};
    // The answer goes without content encoding, whatever the request accepts: Truncate and Cut then
    // cut the body itself, and only its length can tell a client that it is short.
    bool uncompressed = false;
};

// Which requests a fault hits: every request (empty pathContains) or those whose target contains
// the text, optionally only on one service; `times` requests in all, or every one when negative.
struct FaultRule {
    Fault fault;
    std::optional<ServiceRole> role = std::nullopt;
    std::string pathContains = {};
    int times = 1;
};

class FaultInjector {
public:
    void add(FaultRule rule);
    // The next `count` requests (of `role`, when given) meet the fault.
    void failNext(int count, Fault fault, std::optional<ServiceRole> role = std::nullopt);
    // Requests whose target contains `pathContains` meet the fault, `times` times (negative: always).
    void failPath(std::string pathContains,
                  Fault fault,
                  int times = -1,
                  std::optional<ServiceRole> role = std::nullopt);
    void clear();
    std::size_t pending() const;

    // The fault for one arriving request, if any; the first matching rule is used and counted.
    std::optional<Fault> take(ServiceRole role, std::string_view target);

private:
    mutable std::mutex m_lock;
    std::vector<FaultRule> m_rules;
};

std::optional<FaultKind> faultKindNamed(std::string_view name);
std::string_view faultKindName(FaultKind kind);

}  // namespace services
