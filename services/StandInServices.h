#pragma once

#include "FaultInjector.h"
#include "RequestLog.h"
#include "SampleLibrary.h"
#include "ServiceAnswers.h"
#include "ServiceRole.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services {

class Exchange;
class RecordingServer;

// The stand-in for every outside service: one HTTP server per host on loopback, answering from a
// generated sample library, recording what it receives and failing on request.
//
//   services::StandInServices stub;                 // ephemeral ports
//   stub.start();
//   stub.writeHostsPlist(path);                     // the application's $MOYE_HOSTS
//   stub.faults().failNext(1, {services::FaultKind::Status, 404});
//   ... run the code under test ...
//   auto sent = stub.requests().forRole(services::ServiceRole::ZhuiShu);
class StandInServices {
public:
    struct Options {
        // 0: every service on an ephemeral port; otherwise service R on portBase + portOffset(R).
        int portBase = 0;
        std::uint64_t seed = SampleLibrary::kDefaultSeed;
        std::string bindAddress = "127.0.0.1";
        int keepAliveSeconds = 120;
        std::size_t maxThreadsPerService = 64;
    };

    StandInServices();
    explicit StandInServices(Options options);
    ~StandInServices();
    StandInServices(const StandInServices&) = delete;
    StandInServices& operator=(const StandInServices&) = delete;

    // Binds and starts every service; false (and nothing left running) when a port is taken.
    bool start();
    void stop();
    bool running() const { return !m_servers.empty(); }

    int port(ServiceRole role) const;
    // "127.0.0.1:PORT" of a service.
    std::string address(ServiceRole role) const;
    // "http://127.0.0.1:PORT", for clients that do not route by host name.
    std::string baseUrl(ServiceRole role) const;
    // The hosts file the application reads: outside host name → address, as an XML plist.
    std::string hostsPlist() const;
    // The hosts file of a stand-in started with `portBase` (resources/Hosts.plist is the default's).
    static std::string hostsPlistFor(int portBase, const std::string& bindAddress = "127.0.0.1");
    bool writeHostsPlist(const std::string& path) const;

    SampleLibrary& library() { return m_library; }
    RequestLog& requests() { return m_requests; }
    FaultInjector& faults() { return m_faults; }
    ServiceAnswers& answers() { return m_answers; }

    // Requests, faults, catalogue growth and the store version back to their start.
    void reset();
    // Every book with its ids, counts and addresses, as JSON (also served at /library).
    std::string libraryListing() const;

private:
    struct Running;
    void handle(Exchange& exchange);
    void control(Exchange& exchange);
    void deliver(Exchange& exchange, Answer answer, const std::optional<Fault>& fault);

    Options m_options;
    SampleLibrary m_library;
    ServiceAnswers m_answers{m_library};
    RequestLog m_requests;
    FaultInjector m_faults;
    std::vector<std::unique_ptr<Running>> m_servers;
};

}  // namespace services
