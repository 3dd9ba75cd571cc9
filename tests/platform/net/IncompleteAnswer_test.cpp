/*
 * Checks that truncated or undecodable answers fail in the same way for each of four ways of
 * calling the client: a request operation, an operation writing into a file, a data task and a
 * synchronous request. Each by-helper sends one GET to the loopback server and reduces what its
 * caller saw to a Seen record, waiting on the main loop when the caller is asynchronous. The
 * server picks content encoding, truncation and chunking from the request path. The later tests
 * check that a connection cut in the middle of an answer is not reused, whether the next request
 * comes from the test or from the cut transfer's own completion.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "NetTestSupport.h"
#include "platform/net/DataTask.h"
#include "platform/net/RequestOperationManager.h"
#include "platform/net/RequestSerializer.h"
#include "platform/net/SynchronousRequest.h"
#include "platform/net/Transport.h"

namespace {

using test::LoopbackServer;

// How one caller of the client saw an answer.
struct Seen {
    // done flips when either callback runs. error is set only on failure, and data is filled only
    // where the caller hands it over.
    bool done = false;
    std::optional<net::ErrorCode> error;
    std::string data;
};

class IncompleteAnswerTest : public test::ServerTest {
protected:
    net::HttpRequest request(const std::string& path) const {
        return net::RequestSerializer().requestWithMethod("GET", address(path));
    }

    // Both callbacks capture seen by reference, so runUntil must see one of them run before seen
    // is returned.
    Seen byOperation(const std::string& path) {
        Seen seen;
        net::RequestOperationManager().GET(
            address(path),
            [&](net::RequestOperation&, const std::string& data) {
                seen.done = true;
                seen.data = data;
            },
            [&](net::RequestOperation&, const net::Error& error) {
                seen.done = true;
                seen.error = error.code;
            });
        EXPECT_TRUE(test::runUntil([&] { return seen.done; }));
        return seen;
    }

    // An operation that streams into a file: the data is the file afterwards.
    Seen byOutputFile(const std::string& path) {
        // The file is filled with "old" first, so that a failure which leaves the file untouched
        // can be seen afterwards.
        const auto file = std::filesystem::path(std::getenv("MOYE_HOME")) / "answer.txt";
        std::ofstream(file) << "old";
        Seen seen;
        auto operation = net::RequestOperation::make(request(path));
        operation->setOutputFile(file.string());
        operation->setCompletionBlockWithSuccess(
            [&](net::RequestOperation&, const std::string&) { seen.done = true; },
            [&](net::RequestOperation&, const net::Error& error) {
                seen.done = true;
                seen.error = error.code;
            });
        operation->start();
        EXPECT_TRUE(test::runUntil([&] { return seen.done; }));
        std::ifstream in(file, std::ios::binary);
        // The file is read back whether the operation succeeded or failed; on success it holds the
        // answer.
        seen.data.assign(std::istreambuf_iterator<char>(in), {});
        return seen;
    }

    Seen byDataTask(const std::string& path) {
        Seen seen;
        auto task = net::DataTask::make(request(path),
                                        [&](const std::string& data, const std::optional<net::HttpResponse>&,
                                            const std::optional<net::Error>& error) {
                                            seen.done = true;
                                            seen.data = data;
                                            if (error) {
                                                seen.error = error->code;
                                            }
                                        });
        task->resume();
        EXPECT_TRUE(test::runUntil([&] { return seen.done; }));
        return seen;
    }

    Seen bySynchronousRequest(const std::string& path) {
        const net::SynchronousResult result = net::sendSynchronousRequest(request(path));
        // The call blocks until the answer is in, so done is true at once.
        Seen seen{true, std::nullopt, result.data};
        if (result.error) {
            seen.error = result.error->code;
        }
        return seen;
    }
};

// An answer that ends before its compressed stream does, or before the length it announced, looks
// like a whole one to libcurl when the connection ends cleanly; each caller must see a failure.
TEST_F(IncompleteAnswerTest, AnswersThatStopShortFailForEveryCaller) {
    // Two hundred lines make the body long enough that cutting its compressed form in half stops
    // inside the stream.
    std::string text = R"({"chapter":[{"cmd":"1","name":"第1章"}]})";
    for (int i = 0; i < 200; ++i) {
        text += "　　第" + std::to_string(i) + "段，墨页试读。\n";
    }
    // The three bodies hold the same text in different wrappers: gzip, zlib-wrapped deflate and
    // raw deflate, chosen by the second argument.
    const std::string gzip = test::compress(text, 31);
    const std::string deflate = test::compress(text, 15);
    const std::string rawDeflate = test::compress(text, -15);
    startServer([&](const LoopbackServer::Request& request) {
        const auto coded = [](const char* coding, std::string body) {
            return LoopbackServer::Response{.headers = {{"Content-Encoding", coding}},
                                            .body = std::move(body)};
        };
        const std::string& path = request.target;
        if (path == "/gzip") {
            return coded("gzip", gzip);
        }
        if (path == "/deflate") {
            return coded("deflate", deflate);
        }
        if (path == "/raw-deflate") {
            return coded("deflate", rawDeflate);
        }
        if (path == "/deflate-then-gzip") {
            // Codings are listed in the order they were applied, so this body is the deflate form
            // wrapped again in gzip and must be undone in reverse.
            return coded("deflate, gzip", test::compress(deflate, 31));
        }
        if (path == "/brotli") {
            // The body is plain text under a "br" label; no caller decodes it, so every caller
            // reports CannotDecodeContentData.
            return coded("br", text);
        }
        // An empty gzip body decodes to empty data without an error.
        if (path == "/empty-gzip") {
            return coded("gzip", "");
        }
        if (path == "/gzip-without-trailer") {
            // Every byte of text is in the deflate data; only the check sums are missing.
            return coded("gzip", gzip.substr(0, gzip.size() - 8));
        }
        if (path == "/gzip-half") {
            return coded("gzip", gzip.substr(0, gzip.size() / 2));
        }
        if (path == "/deflate-half") {
            return coded("deflate", deflate.substr(0, deflate.size() / 2));
        }
        // The gzip body is whole but the answer is truncated, so the failure is a lost connection
        // rather than a decoding error.
        if (path == "/gzip-then-close") {
            return LoopbackServer::Response{
                .headers = {{"Content-Encoding", "gzip"}}, .body = gzip, .truncate = true};
        }
        // Any other path, here /plain-then-close, gets the plain text truncated.
        return LoopbackServer::Response{.body = text, .truncate = true};
    });

    struct Case {
        const char* path;
        std::optional<net::ErrorCode> error;
        std::string data;
    };
    // Successful cases must give back the text exactly; failed cases are checked only for their
    // error code.
    const Case cases[] = {
        {"/gzip", std::nullopt, text},
        {"/deflate", std::nullopt, text},
        {"/raw-deflate", std::nullopt, text},
        {"/deflate-then-gzip", std::nullopt, text},
        {"/empty-gzip", std::nullopt, ""},
        {"/brotli", net::ErrorCode::CannotDecodeContentData, {}},
        {"/gzip-without-trailer", net::ErrorCode::CannotDecodeContentData, {}},
        {"/gzip-half", net::ErrorCode::CannotDecodeContentData, {}},
        {"/deflate-half", net::ErrorCode::CannotDecodeContentData, {}},
        {"/gzip-then-close", net::ErrorCode::NetworkConnectionLost, {}},
        {"/plain-then-close", net::ErrorCode::NetworkConnectionLost, {}},
    };
    struct Caller {
        const char* name;
        std::function<Seen(const std::string&)> call;
        // A failed answer leaves the file as it was.
        bool keepsOldFile = false;
    };
    // Only the file caller sets keepsOldFile, because only its data survives a failure as a
    // visible file.
    const Caller callers[] = {
        {"request operation", [this](const std::string& path) { return byOperation(path); }},
        {"operation into a file", [this](const std::string& path) { return byOutputFile(path); }, true},
        {"data task", [this](const std::string& path) { return byDataTask(path); }},
        {"synchronous request", [this](const std::string& path) { return bySynchronousRequest(path); }},
    };
    for (const Case& c : cases) {
        for (const Caller& caller : callers) {
            SCOPED_TRACE(std::string(c.path) + " by " + caller.name);
            const Seen seen = caller.call(c.path);
            EXPECT_EQ(seen.error, c.error);
            if (!c.error) {
                EXPECT_EQ(seen.data, c.data);
            } else if (caller.keepsOldFile) {
                EXPECT_EQ(seen.data, "old");
            }
        }
    }
}

// A connection the server closed in the middle of an answer is of no use afterwards: the next
// request to the same host goes out on a new one and is answered, however many answers were cut
// before it and however the cut answer was framed.
TEST_F(IncompleteAnswerTest, TheRequestAfterACutAnswerReachesTheServer) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += "　　第" + std::to_string(i) + "段，墨页试读。\n";
    }
    const std::string gzip = test::compress(text, 31);
    startServer([&](const LoopbackServer::Request& request) {
        const std::string& path = request.target;
        // A path starting with /cut truncates the answer, and one ending in chunked uses chunked
        // framing. A path ending in gzip swaps in the gzip body, and the remaining /whole-length
        // case sends a plain body of announced length.
        LoopbackServer::Response response{
            .body = text, .truncate = path.starts_with("/cut"), .chunked = path.ends_with("chunked")};
        if (path.ends_with("gzip")) {
            response.headers = {{"Content-Encoding", "gzip"}};
            response.body = gzip;
        }
        return response;
    });

    struct Caller {
        const char* name;
        std::function<Seen(const std::string&)> call;
    };
    const Caller callers[] = {
        {"request operation", [this](const std::string& path) { return byOperation(path); }},
        {"data task", [this](const std::string& path) { return byDataTask(path); }},
        {"synchronous request", [this](const std::string& path) { return bySynchronousRequest(path); }},
    };
    for (const char* framing : {"length", "gzip", "chunked"}) {
        for (const Caller& caller : callers) {
            for (const int cuts : {1, 3}) {
                SCOPED_TRACE(std::string(framing) + " by " + caller.name + ", " + std::to_string(cuts) +
                             " cuts");
                // A whole answer first, so that a kept connection is there to be reused.
                EXPECT_EQ(caller.call(std::string("/whole-") + framing).error, std::nullopt);
                for (int i = 0; i < cuts; ++i) {
                    EXPECT_EQ(caller.call(std::string("/cut-") + framing).error,
                              net::ErrorCode::NetworkConnectionLost);
                }
                // Exactly one more request must reach the server, and it must be this one, showing
                // that the next answer came from the server over a working connection.
                const std::size_t before = server->requestCount();
                const Seen next = caller.call(std::string("/whole-") + framing);
                EXPECT_EQ(next.error, std::nullopt);
                EXPECT_EQ(next.data, text);
                ASSERT_EQ(server->requestCount(), before + 1);
                EXPECT_EQ(server->requests().back().target, std::string("/whole-") + framing);
            }
        }
    }
}

// The same when the next request is started by the cut one's completion, on the network thread
// that has just let the cut connection go.
TEST_F(IncompleteAnswerTest, ARequestStartedAsACutAnswerCompletesReachesTheServer) {
    // A plain body of 5000 bytes, cut or whole according to the path.
    const std::string text(5000, 'x');
    startServer([&](const LoopbackServer::Request& request) {
        return LoopbackServer::Response{.body = text,
                                        .truncate = request.target.starts_with("/cut"),
                                        .chunked = request.target.ends_with("chunked")};
    });
    for (const char* framing : {"length", "chunked"}) {
        SCOPED_TRACE(framing);
        std::mutex mutex;
        std::optional<net::TransferResult> cut;
        std::optional<net::TransferResult> next;
        net::Transport::Handlers handlers;
        // The cut transfer's completion starts the next transfer itself. It runs away from the
        // test's loop, so results are passed through the mutex.
        handlers.onComplete = [&, framing](net::TransferResult result) {
            {
                std::lock_guard lock(mutex);
                cut = std::move(result);
            }
            net::Transport::Handlers after;
            after.onComplete = [&](net::TransferResult result) {
                std::lock_guard lock(mutex);
                next = std::move(result);
            };
            net::Transport::shared().start(request(std::string("/whole-") + framing), std::move(after));
        };
        net::Transport::shared().start(request(std::string("/cut-") + framing), std::move(handlers));
        ASSERT_TRUE(test::runUntil([&] {
            std::lock_guard lock(mutex);
            return next.has_value();
        }));
        // The lock is held while both results are read, since the network side wrote them under
        // it.
        std::lock_guard lock(mutex);
        ASSERT_TRUE(cut->error);
        EXPECT_EQ(cut->error->code, net::ErrorCode::NetworkConnectionLost);
        EXPECT_FALSE(next->error) << next->error->description;
        EXPECT_EQ(next->body, text);
        EXPECT_EQ(server->requests().back().target, std::string("/whole-") + framing);
    }
}

}  // namespace
