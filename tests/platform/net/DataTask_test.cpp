/*
 * Checks the client's data tasks against a loopback server that each test starts through the
 * ServerTest fixture, building URLs with address(). A task made by DataTask::make stays Suspended
 * and sends nothing until resume, reports on the main thread, and treats a status outside 200–299
 * as BadServerResponse unless it was made with Failures::TransportOnly. Cancelling a task, whether
 * it was never started or is in flight, reports Cancelled. sendSynchronousRequest is run on the
 * main thread, on another thread and against an unreachable host. The reachability check and
 * monitor are driven by changing the current device profile.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "NetTestSupport.h"
#include "platform/foundation/Dispatch.h"
#include "platform/net/DataTask.h"
#include "platform/net/Reachability.h"
#include "platform/net/RequestSerializer.h"
#include "platform/net/SynchronousRequest.h"

namespace {

using test::LoopbackServer;

class DataTaskTest : public test::ServerTest {};

TEST_F(DataTaskTest, TaskSendsNothingUntilResumed) {
    startServer([](const LoopbackServer::Request&) { return LoopbackServer::Response{.body = "here"}; });
    bool done = false;
    auto task = net::DataTask::make(
        address("/keywords"), [&](const std::string& data, const std::optional<net::HttpResponse>& response,
                                  const std::optional<net::Error>& error) {
            // done records whether the completion ran on the main thread; a completion on any
            // other thread leaves it false, and runUntil then fails.
            done = ns::isMainThread();
            EXPECT_EQ(data, "here");
            ASSERT_TRUE(response);
            EXPECT_EQ(response->statusCode, 200);
            EXPECT_FALSE(error);
        });
    ns::RunLoop::main().runFor(0.2);
    EXPECT_EQ(server->requestCount(), 0u);
    EXPECT_EQ(task->state(), net::DataTask::State::Suspended);
    // The second resume on a task already running sends no second request: the server still counts
    // one.
    task->resume();
    task->resume();
    ASSERT_TRUE(test::runUntil([&] { return done; }));
    EXPECT_EQ(server->requestCount(), 1u);
    EXPECT_EQ(task->state(), net::DataTask::State::Completed);
}

// The client's rule: an answer whose status lies outside 200–299 is a failure, reported as a request
// operation reports it, body and answer still given. Only a bare URL session's task leaves the
// status to its caller.
TEST_F(DataTaskTest, AStatusOutside200To299IsAFailureOfTheClient) {
    // The status is written by the test loop and read by the server's handler, so it is atomic.
    std::atomic<int> status = 200;
    startServer([&](const LoopbackServer::Request&) {
        return LoopbackServer::Response{.status = status, .body = "page"};
    });
    using Failures = net::DataTask::Failures;
    struct Case {
        int status;
        Failures failures;
        bool failed;
    };
    // 299 is the last status that succeeds and 300 the first that fails. With TransportOnly, even
    // 404 and 500 come back without an error.
    const Case cases[] = {
        {200, Failures::TransportOrStatus, false}, {201, Failures::TransportOrStatus, false},
        {299, Failures::TransportOrStatus, false}, {300, Failures::TransportOrStatus, true},
        {404, Failures::TransportOrStatus, true},  {500, Failures::TransportOrStatus, true},
        {503, Failures::TransportOrStatus, true},  {404, Failures::TransportOnly, false},
        {500, Failures::TransportOnly, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        status = c.status;
        bool done = false;
        // The returned task is not kept, yet its completion still arrives, as runUntil shows.
        net::DataTask::make(
            address("/page"),
            [&](const std::string& data, const std::optional<net::HttpResponse>& response,
                const std::optional<net::Error>& error) {
                done = true;
                ASSERT_TRUE(response);
                EXPECT_EQ(response->statusCode, c.status);
                EXPECT_EQ(data, "page");
                EXPECT_EQ(error.has_value(), c.failed);
                if (error) {
                    EXPECT_EQ(error->code, net::ErrorCode::BadServerResponse);
                    EXPECT_EQ(error->statusCode, c.status);
                }
            },
            c.failures)
            ->resume();
        ASSERT_TRUE(test::runUntil([&] { return done; }));
    }
}

TEST_F(DataTaskTest, CancelledTaskReportsCancelled) {
    // The two-second delay keeps the running request in flight while it is cancelled.
    startServer([](const LoopbackServer::Request&) {
        return LoopbackServer::Response{.body = "x", .delaySeconds = 2};
    });
    std::vector<net::ErrorCode> codes;
    auto report = [&](const std::string&, const std::optional<net::HttpResponse>&,
                      const std::optional<net::Error>& error) {
        // Unknown stands for "no error", so a task that succeeded would show up as a mismatch with
        // Cancelled.
        codes.push_back(error ? error->code : net::ErrorCode::Unknown);
    };
    auto never = net::DataTask::make(address("/a"), report);
    auto running = net::DataTask::make(address("/b"), report);
    // This task is cancelled without ever being resumed, and it still reports Cancelled, giving
    // codes its first entry.
    never->cancel();
    running->resume();
    // Waiting until the server has seen the request makes the cancel hit a transfer already under
    // way.
    ASSERT_TRUE(test::runUntil([&] { return server->requestCount() == 1; }));
    running->cancel();
    ASSERT_TRUE(test::runUntil([&] { return codes.size() == 2; }));
    EXPECT_EQ(codes, (std::vector<net::ErrorCode>{net::ErrorCode::Cancelled, net::ErrorCode::Cancelled}));
}

TEST_F(DataTaskTest, SynchronousRequestWorksFromAnyThread) {
    startServer([](const LoopbackServer::Request& request) {
        return LoopbackServer::Response{.body = R"({"results":[{"version":"1.2.0"}]})"};
    });
    const auto request = net::RequestSerializer().requestWithMethod("GET", address("/lookup?id=1"));
    const auto onMain = net::sendSynchronousRequest(request);
    net::SynchronousResult onOther;
    // The thread is joined before onOther is read, so its result is complete.
    std::thread([&] { onOther = net::sendSynchronousRequest(request); }).join();
    for (const net::SynchronousResult* result :
         {&onMain, static_cast<const net::SynchronousResult*>(&onOther)}) {
        EXPECT_FALSE(result->error);
        ASSERT_TRUE(result->response);
        EXPECT_EQ(result->response->statusCode, 200);
        EXPECT_EQ(result->data, R"({"results":[{"version":"1.2.0"}]})");
    }
    // A host that cannot be reached gives NotConnectedToInternet rather than a response.
    const auto refused = net::sendSynchronousRequest(net::HttpRequest("http://nowhere.test/"));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, net::ErrorCode::NotConnectedToInternet);
}

TEST_F(DataTaskTest, ReachabilityFollowsTheDeviceProfile) {
    auto profile = ns::DeviceProfile::current();
    const auto setKind = [&](ns::ReachabilityKind kind) {
        profile.reachability = kind;
        ns::DeviceProfile::setCurrent(profile);
    };
    setKind(ns::ReachabilityKind::WWAN);
    EXPECT_EQ(net::Reachability::testHost("www.example.test"), ns::ReachabilityKind::WWAN);

    auto& monitor = net::ReachabilityMonitor::shared();
    std::vector<ns::ReachabilityKind> seen;
    monitor.startMonitoring();
    // The block is set after startMonitoring, yet it still receives the first report, WWAN. The
    // status reads Unknown right after starting, so that report arrives later through the run
    // loop.
    monitor.setStatusChangeBlock([&](ns::ReachabilityKind kind) { seen.push_back(kind); });
    EXPECT_EQ(monitor.status(), ns::ReachabilityKind::Unknown);
    ASSERT_TRUE(test::runUntil([&] { return !seen.empty(); }));
    setKind(ns::ReachabilityKind::None);
    // refresh reports None. WiFi is then set without a refresh, and the monitor's own periodic
    // check picks it up.
    monitor.refresh();
    setKind(ns::ReachabilityKind::WiFi);
    ASSERT_TRUE(test::runUntil([&] { return seen.size() == 3; }));  // the periodic look finds it
    // Monitoring stops before the comparison, so seen can grow no further.
    monitor.stopMonitoring();
    EXPECT_EQ(seen, (std::vector<ns::ReachabilityKind>{ns::ReachabilityKind::WWAN, ns::ReachabilityKind::None,
                                                       ns::ReachabilityKind::WiFi}));
    EXPECT_TRUE(monitor.isReachableViaWiFi());
    EXPECT_EQ(net::Reachability::testHost("www.example.test"), ns::ReachabilityKind::WiFi);
}

}  // namespace
