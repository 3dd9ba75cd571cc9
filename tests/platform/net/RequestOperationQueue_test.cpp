#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "platform/foundation/Dispatch.h"
#include "platform/net/RequestOperationQueue.h"
#include "platform/net/RequestSerializer.h"

namespace {

using test::LoopbackServer;

class RequestOperationQueueTest : public test::ServerTest {
protected:
    std::vector<net::RequestOperation::Ptr> makeOperations(int count, std::vector<std::string>* order) {
        std::vector<net::RequestOperation::Ptr> operations;
        for (int i = 0; i < count; ++i) {
            auto operation = net::RequestOperation::make(
                net::RequestSerializer().requestWithMethod("GET", address("/chapter/" + std::to_string(i))));
            operation->userInfo.set("chapterNum", i);
            operation->setCompletionBlockWithSuccess(
                [order](net::RequestOperation& op, const std::string&) {
                    order->push_back("done " + op.userInfo["chapterNum"].stringValue());
                },
                [order](net::RequestOperation& op, const net::Error&) {
                    order->push_back("failed " + op.userInfo["chapterNum"].stringValue());
                });
            operations.push_back(operation);
        }
        return operations;
    }
};

TEST_F(RequestOperationQueueTest, BatchKeepsFiveInFlightAndReportsOnTheMainQueue) {
    startServer([](const LoopbackServer::Request&) {
        return LoopbackServer::Response{.body = "text", .delaySeconds = 0.05};
    });
    net::RequestOperationQueue queue(5);
    std::vector<std::string> events;
    std::vector<net::RequestOperation::Ptr> completed;
    bool allOnMain = true;
    auto operations = makeOperations(12, &events);
    queue.addBatch(
        operations,
        [&](std::size_t finished, std::size_t total) {
            allOnMain = allOnMain && ns::isMainThread();
            events.push_back("progress " + std::to_string(finished) + "/" + std::to_string(total));
        },
        [&](const std::vector<net::RequestOperation::Ptr>& done) {
            allOnMain = allOnMain && ns::isMainThread();
            events.push_back("batch");
            completed = done;
        });
    ASSERT_TRUE(test::runUntil([&] { return !completed.empty(); }));
    ns::RunLoop::main().runFor(0.1);

    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(server->maxInFlight(), 5);
    EXPECT_EQ(server->requestCount(), 12u);
    EXPECT_EQ(completed, operations);
    // Each operation's own block comes first, then the batch's progress; the completion comes once,
    // last.
    ASSERT_EQ(events.size(), 25u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(events[2 * i].rfind("done ", 0), 0u) << events[2 * i];
        EXPECT_EQ(events[2 * i + 1], "progress " + std::to_string(i + 1) + "/12");
    }
    EXPECT_EQ(events.back(), "batch");
}

TEST_F(RequestOperationQueueTest, CancelledBatchReportsNothingMore) {
    startServer([](const LoopbackServer::Request&) {
        return LoopbackServer::Response{.body = "text", .delaySeconds = 0.3};
    });
    net::RequestOperationQueue queue(5);
    std::vector<std::string> events;
    int progressCalls = 0;
    bool completion = false;
    auto operations = makeOperations(10, &events);
    queue.addBatch(
        operations, [&](std::size_t, std::size_t) { ++progressCalls; },
        [&](const std::vector<net::RequestOperation::Ptr>&) { completion = true; });
    ASSERT_TRUE(test::runUntil([&] { return server->requestCount() == 5; }));
    queue.cancelAllOperations();
    ASSERT_TRUE(test::runUntil([&] { return events.size() == 10; }));
    ns::RunLoop::main().runFor(0.5);
    EXPECT_FALSE(completion);
    EXPECT_EQ(progressCalls, 0);
    // Every operation failed through its own block, and the five that waited were never sent.
    for (const auto& event : events) {
        EXPECT_EQ(event.rfind("failed ", 0), 0u) << event;
    }
    EXPECT_EQ(server->requestCount(), 5u);
}

TEST_F(RequestOperationQueueTest, EmptyBatchCompletesOnTheMainQueue) {
    net::RequestOperationQueue queue(5);
    bool completed = false;
    queue.addBatch({}, nullptr, [&](const std::vector<net::RequestOperation::Ptr>& done) {
        completed = done.empty() && ns::isMainThread();
    });
    EXPECT_FALSE(completed);  // later, not inside the call
    ASSERT_TRUE(test::runUntil([&] { return completed; }));
}

}  // namespace
