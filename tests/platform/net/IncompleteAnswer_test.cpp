#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "NetTestSupport.h"
#include "platform/net/DataTask.h"
#include "platform/net/RequestOperationManager.h"
#include "platform/net/RequestSerializer.h"
#include "platform/net/SynchronousRequest.h"

namespace {

using test::LoopbackServer;

// How one caller of the client saw an answer.
struct Seen {
    bool done = false;
    std::optional<net::ErrorCode> error;
    std::string data;
};

class IncompleteAnswerTest : public test::ServerTest {
protected:
    net::HttpRequest request(const std::string& path) const {
        return net::RequestSerializer().requestWithMethod("GET", address(path));
    }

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
    std::string text = R"({"chapter":[{"cmd":"1","name":"第1章"}]})";
    for (int i = 0; i < 200; ++i) {
        text += "　　第" + std::to_string(i) + "段，墨页试读。\n";
    }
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
            return coded("deflate, gzip", test::compress(deflate, 31));
        }
        if (path == "/brotli") {
            return coded("br", text);
        }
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
        if (path == "/gzip-then-close") {
            return LoopbackServer::Response{
                .headers = {{"Content-Encoding", "gzip"}}, .body = gzip, .truncate = true};
        }
        return LoopbackServer::Response{.body = text, .truncate = true};
    });

    struct Case {
        const char* path;
        std::optional<net::ErrorCode> error;
        std::string data;
    };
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

}  // namespace
