/*
 * Tests single operations made through RequestOperationManager, and one chain made directly on
 * Transport, against the loopback server. They check header order and client defaults, line breaks
 * inside values, and the user agent following the device profile. They also check chained
 * transfers, gzip and deflate decoding, the error code and status of each kind of failure, an
 * offline device, cancelling, and output files. get wires both completion blocks into an Outcome
 * that the test polls on the main run loop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "NetTestSupport.h"
#include "platform/foundation/Dispatch.h"
#include "platform/net/RequestOperationManager.h"
#include "platform/net/Transport.h"

namespace {

using test::LoopbackServer;
using Fields = LoopbackServer::Fields;

// The optionals tell "never set" apart from an empty value; done is set by whichever block runs.
struct Outcome {
    bool done = false;
    bool onMainThread = false;
    std::optional<std::string> data;
    std::optional<net::Error> error;
    std::optional<net::HttpResponse> response;
};

// outcome is captured by reference, so it must outlive the operation; each test waits for done
// before it ends. The returned operation goes out without a further call.
net::RequestOperation::Ptr get(const net::RequestOperationManager& manager,
                               const std::string& address,
                               Outcome& outcome) {
    return manager.GET(
        address,
        [&outcome](net::RequestOperation& operation, const std::string& data) {
            outcome.done = true;
            outcome.onMainThread = ns::isMainThread();
            outcome.data = data;
            outcome.response = operation.response();
        },
        [&outcome](net::RequestOperation& operation, const net::Error& error) {
            outcome.done = true;
            outcome.onMainThread = ns::isMainThread();
            outcome.error = error;
            outcome.response = operation.response();
        });
}

class RequestOperationTest : public test::ServerTest {};

TEST_F(RequestOperationTest, HeaderFieldsGoOutInTheOrderTheyWereSetWithDefaultsAfter) {
    startServer([](const LoopbackServer::Request&) { return LoopbackServer::Response{.body = "{}"}; });
    net::RequestOperationManager manager;
    auto& serializer = manager.requestSerializer;
    serializer.setValue("gzip, deflate", "Accept-Encoding");
    serializer.setValue("Agent/1", "User-Agent");
    serializer.setValue("application/json", "Accept");
    serializer.setValue("text/plain; charset=GBK", "content-Type");
    serializer.setValue("*/*", "Accept");  // replaces the first Accept, in its place
    Outcome outcome;
    get(manager, address("/first"), outcome);
    ASSERT_TRUE(test::runUntil([&] { return outcome.done; }));
    ASSERT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.onMainThread);

    const auto received = server->requests().at(0);
    EXPECT_EQ(received.method, "GET");
    EXPECT_EQ(received.target, "/first");
    // Host comes first, then the fields in the order they were first set, with the replaced Accept
    // in its first place and "content-Type" spelt as given. The only default appended is
    // Accept-Language, because the others were set. Comparing the whole vector also proves that no
    // other field was sent.
    const Fields expected = {
        {"Host", "api.example.test"},
        {"Accept-Encoding", "gzip, deflate"},
        {"User-Agent", "Agent/1"},
        {"Accept", "*/*"},
        {"content-Type", "text/plain; charset=GBK"},
        {"Accept-Language", net::RequestSerializer::defaultAcceptLanguage()},
    };
    EXPECT_EQ(received.headers, expected);
}

// Header values can come from outside (the user agents of the online parameters): a line break in
// one must not start a field of its own.
TEST_F(RequestOperationTest, LineBreaksInAFieldValueCannotAddFields) {
    startServer([](const LoopbackServer::Request&) { return LoopbackServer::Response{.body = "{}"}; });
    net::RequestOperationManager manager;
    // The expected values below show each CR and each LF becoming one space, so "\r\n" leaves two
    // spaces and "\n" one.
    manager.requestSerializer.setValue("Agent/1\r\nX-Injected: 1", "User-Agent");
    manager.requestSerializer.setValue("zh-CN\nHost: elsewhere.test", "Accept-Language");
    Outcome outcome;
    get(manager, address("/agent"), outcome);
    ASSERT_TRUE(test::runUntil([&] { return outcome.done; }));
    ASSERT_FALSE(outcome.error);
    const auto received = server->requests().at(0);
    // The set fields keep their order, and the unset defaults Accept and Accept-Encoding follow
    // them.
    EXPECT_EQ(received.headerNames(), (std::vector<std::string>{"Host", "User-Agent", "Accept-Language",
                                                                "Accept", "Accept-Encoding"}));
    EXPECT_EQ(received.header("Host"), "api.example.test");
    EXPECT_EQ(received.header("User-Agent"), "Agent/1  X-Injected: 1");
    EXPECT_EQ(received.header("Accept-Language"), "zh-CN Host: elsewhere.test");
}

TEST_F(RequestOperationTest, RequestWithoutFieldsCarriesTheClientDefaults) {
    startServer([](const LoopbackServer::Request&) { return LoopbackServer::Response{.body = "{}"}; });
    Outcome outcome;
    get(net::RequestOperationManager(), address("/plain"), outcome);
    ASSERT_TRUE(test::runUntil([&] { return outcome.done; }));
    const auto received = server->requests().at(0);
    // With nothing set, this is the default order of the client's own fields.
    EXPECT_EQ(received.headerNames(), (std::vector<std::string>{"Host", "Accept-Language", "User-Agent",
                                                                "Accept", "Accept-Encoding"}));
    EXPECT_EQ(received.header("User-Agent"), "moye/1.0.0 (iPhone; iOS 9.3; Scale/2.00)");
    EXPECT_EQ(received.header("Accept-Language"), "zh-Hans-CN;q=1, en-US;q=0.9");
    EXPECT_EQ(received.header("Accept-Encoding"), "gzip, deflate");

    // The user agent follows the device of the moment.
    ns::DeviceProfile::setCurrent(*ns::DeviceProfile::named("phone-plus"));
    Outcome second;
    get(net::RequestOperationManager(), address("/plain"), second);
    ASSERT_TRUE(test::runUntil([&] { return second.done; }));
    EXPECT_EQ(server->requests().at(1).header("User-Agent"), "moye/1.0.0 (iPhone; iOS 9.3; Scale/3.00)");
}

TEST_F(RequestOperationTest, TransfersStartedByAFinishingTransferGoOutAtOnce) {
    // The next request of a batch is started on the network thread that has just finished one; it
    // must not wait for that thread's next poll (a second each).
    startServer([](const LoopbackServer::Request&) { return LoopbackServer::Response{.body = "x"}; });
    // Waiting for the poll, the chain would take a minute; without, a fraction of a second, and a
    // few seconds on a busy machine. Half a minute tells the two apart.
    constexpr int kChain = 60;
    // Shared with the handlers, which may outlive a failed wait.
    struct Chain {
        std::string address;
        // Atomic because onComplete runs on the network thread while runUntil reads the value on
        // the main thread.
        std::atomic<int> finished = 0;
        void start(const std::shared_ptr<Chain>& self) {
            net::Transport::Handlers handlers;
            // The handler holds self, so the Chain outlives this test body if the wait fails.
            handlers.onComplete = [self](net::TransferResult result) {
                // After the 60th completion finished equals kChain and no further transfer starts.
                // An error also stops the chain, so the wait then fails.
                if (!result.error && ++self->finished < kChain) {
                    self->start(self);
                }
            };
            net::Transport::shared().start(net::HttpRequest(address), std::move(handlers));
        }
    };
    auto chain = std::make_shared<Chain>();
    chain->address = address("/chain");
    chain->start(chain);
    // The second argument is the wait limit, the half minute of the comment above.
    EXPECT_TRUE(test::runUntil([&] { return chain->finished == kChain; }, 30));
    EXPECT_EQ(server->requestCount(), static_cast<std::size_t>(kChain));
}

TEST_F(RequestOperationTest, CompressedAnswersAreDecoded) {
    const std::string text = R"({"title":"斗破苍穹","chapters":[1,2,3]})";
    startServer([&](const LoopbackServer::Request& request) {
        if (request.target == "/gzip") {
            return LoopbackServer::Response{.headers = {{"Content-Encoding", "gzip"}},
                                            .body = test::compress(text, 31)};
        }
        return LoopbackServer::Response{.headers = {{"Content-Encoding", "deflate"}},
                                        .body = test::compress(text, 15)};
    });
    Outcome gzip;
    Outcome deflate;
    get(net::RequestOperationManager(), address("/gzip"), gzip);
    get(net::RequestOperationManager(), address("/deflate"), deflate);
    ASSERT_TRUE(test::runUntil([&] { return gzip.done && deflate.done; }));
    EXPECT_EQ(gzip.data, text);
    EXPECT_EQ(deflate.data, text);
}

TEST_F(RequestOperationTest, FailuresCarryTheirCodes) {
    startServer([](const LoopbackServer::Request& request) {
        if (request.target == "/missing") {
            return LoopbackServer::Response{.status = 404, .body = "<html>not here</html>"};
        }
        if (request.target == "/moved") {
            return LoopbackServer::Response{.status = 302,
                                            .headers = {{"Location", "http://elsewhere.test/"}}};
        }
        if (request.target == "/slow") {
            // Far past the time limit of its request; the server's end cuts the wait short.
            return LoopbackServer::Response{.body = "{}", .delaySeconds = 60};
        }
        if (request.target == "/drop") {
            return LoopbackServer::Response{.drop = true};
        }
        if (request.target == "/short") {
            return LoopbackServer::Response{.body = std::string(1000, 'x'), .truncate = true};
        }
        if (request.target == "/badgzip") {
            return LoopbackServer::Response{.headers = {{"Content-Encoding", "gzip"}},
                                            .body = "not gzip at all"};
        }
        return LoopbackServer::Response{.body = "{}"};
    });
    struct Case {
        std::string address;
        net::ErrorCode code;
        int status;
    };
    // A 302 is not followed and fails with its status. The drop, short and badgzip cases fail with
    // status 0 even though no error status was sent. An unrouted host and an address with a space
    // fail before anything is sent.
    const Case cases[] = {
        {address("/missing"), net::ErrorCode::BadServerResponse, 404},
        {address("/moved"), net::ErrorCode::BadServerResponse, 302},
        {address("/slow"), net::ErrorCode::TimedOut, 0},
        {address("/drop"), net::ErrorCode::NetworkConnectionLost, 0},
        {address("/short"), net::ErrorCode::NetworkConnectionLost, 0},
        {address("/badgzip"), net::ErrorCode::CannotDecodeContentData, 0},
        {"http://not-in-the-table.test/x", net::ErrorCode::NotConnectedToInternet, 0},
        {"http://api.example.test/a b", net::ErrorCode::BadURL, 0},
    };
    // Only the slow answer's request has a short time limit: the others keep the default, so that
    // on a busy machine an answer that comes late is not taken for a time-out.
    net::RequestOperationManager manager;
    net::RequestOperationManager impatient;
    impatient.requestSerializer.setTimeoutInterval(0.5);
    // Sized once and never resized, so the references captured by get stay valid.
    std::vector<Outcome> outcomes(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        get(cases[i].code == net::ErrorCode::TimedOut ? impatient : manager, cases[i].address, outcomes[i]);
    }
    ASSERT_TRUE(test::runUntil([&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.done; });
    }));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].address);
        ASSERT_TRUE(outcomes[i].error);
        EXPECT_EQ(outcomes[i].error->code, cases[i].code);
        EXPECT_EQ(outcomes[i].error->statusCode, cases[i].status);
        EXPECT_TRUE(outcomes[i].onMainThread);
    }
    // The response stays readable after a failure, so the 404 is visible there as well.
    EXPECT_EQ(outcomes[0].response->statusCode, 404);
    EXPECT_EQ(outcomes[6].error->codeValue(), -1009);
    EXPECT_EQ(outcomes[2].error->codeValue(), -1001);
    // The host that is not in the table and the address that cannot be formed sent nothing.
    for (const auto& request : server->requests()) {
        EXPECT_NE(request.target, "/x");
    }
}

TEST_F(RequestOperationTest, AnOfflineDeviceSendsNothing) {
    startServer([](const LoopbackServer::Request&) { return LoopbackServer::Response{.body = "{}"}; });
    auto profile = ns::DeviceProfile::current();
    // With reachability None the operation fails without connecting, as the zero request count
    // shows.
    profile.reachability = ns::ReachabilityKind::None;
    ns::DeviceProfile::setCurrent(profile);
    Outcome outcome;
    get(net::RequestOperationManager(), address("/x"), outcome);
    ASSERT_TRUE(test::runUntil([&] { return outcome.done; }));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, net::ErrorCode::NotConnectedToInternet);
    EXPECT_EQ(server->requestCount(), 0u);
}

TEST_F(RequestOperationTest, CancelFailsTheOperationOnce) {
    startServer([](const LoopbackServer::Request&) {
        // The two-second delay keeps the request in flight while cancel is called.
        return LoopbackServer::Response{.body = "{}", .delaySeconds = 2};
    });
    Outcome outcome;
    int reports = 0;
    net::RequestOperationManager manager;
    auto operation = manager.GET(
        address("/slow"), [&](net::RequestOperation&, const std::string&) { ++reports; },
        [&](net::RequestOperation&, const net::Error& error) {
            ++reports;
            outcome.error = error;
        });
    operation->userInfo.set("chapterNum", 7);
    ASSERT_TRUE(test::runUntil([&] { return server->requestCount() == 1; }));
    operation->cancel();
    operation->resume();  // does nothing
    ASSERT_TRUE(test::runUntil([&] { return reports > 0; }));
    // The extra run gives a second report time to show up; reports must stay at one.
    ns::RunLoop::main().runFor(0.2);
    EXPECT_EQ(reports, 1);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, net::ErrorCode::Cancelled);
    // userInfo survives the cancel.
    EXPECT_EQ(operation->userInfo["chapterNum"].integerValue(), 7);
    EXPECT_TRUE(operation->isFinished());
}

TEST_F(RequestOperationTest, OutputFileIsReplacedOnlyByAWholeSuccessfulAnswer) {
    startServer([](const LoopbackServer::Request& request) {
        if (request.target == "/ok") {
            return LoopbackServer::Response{.body = "new chapter text"};
        }
        if (request.target == "/empty") {
            return LoopbackServer::Response{};
        }
        if (request.target == "/missing") {
            return LoopbackServer::Response{.status = 404, .body = "error page"};
        }
        // The truncated case announces 4000 bytes and sends 2000.
        return LoopbackServer::Response{.body = std::string(4000, 'x'), .truncate = true};
    });
    // MOYE_HOME must be set in the environment, since its value is passed straight to path.
    const auto folder = std::filesystem::path(std::getenv("MOYE_HOME")) / "out";
    std::filesystem::create_directories(folder);
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    struct Case {
        const char* path;
        const char* file;
        bool succeeds;
        std::string expected;
    };
    const Case cases[] = {
        {"/ok", "1.txt", true, "new chapter text"},
        {"/empty", "2.txt", true, ""},
        {"/missing", "3.txt", false, "old text"},
        {"/short", "4.txt", false, "old text"},
    };
    int finished = 0;
    for (const auto& c : cases) {
        // Each file gets "old text" first, so keeping it can be told apart from replacing it.
        std::ofstream(folder / c.file) << "old text";
        auto operation =
            net::RequestOperation::make(net::RequestSerializer().requestWithMethod("GET", address(c.path)));
        // The body goes to the file, so a success block receives empty data, as checked below.
        operation->setOutputFile((folder / c.file).string());
        operation->setCompletionBlockWithSuccess(
            [&, c](net::RequestOperation& op, const std::string& data) {
                ++finished;
                EXPECT_TRUE(c.succeeds) << c.path;
                EXPECT_TRUE(data.empty());
            },
            [&, c](net::RequestOperation&, const net::Error&) {
                ++finished;
                EXPECT_FALSE(c.succeeds) << c.path;
            });
        // Operations made with make are not sent until start is called.
        operation->start();
    }
    ASSERT_TRUE(test::runUntil([&] { return finished == 4; }));
    for (const auto& c : cases) {
        EXPECT_EQ(read(folder / c.file), c.expected) << c.path;
    }
    // No temporary file is left behind.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++files;
    }
    // Four entries means the folder holds only the four case files, with nothing else beside them.
    EXPECT_EQ(files, 4u);
}

}  // namespace
