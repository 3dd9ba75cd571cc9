/*
 * Tests the queue's batch calls against a loopback server: the limit of five in flight, delivery
 * of every report on the main thread, and the order of each operation's blocks against progress
 * and completion. They also cover cancelling, building a batch step by step with beginBatch,
 * addToBatch and endBatch, and an empty batch. makeOperations creates GET operations for
 * "/chapter/i" tagged with chapterNum, whose blocks record "done i" or "failed i" in a vector the
 * test owns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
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
    // order is captured as a pointer, so the caller's vector must outlive every completion block.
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
    // The first five answers wait until all five requests are in, so that however slowly a busy
    // machine sends them they overlap; each answer then takes a moment, so that a queue sending
    // more than five at once would be seen.
    struct Arrivals {
        std::mutex mutex;
        std::condition_variable changed;
        int count = 0;
    };
    // Shared so that the handler copies held by serving threads keep the state alive.
    auto arrivals = std::make_shared<Arrivals>();
    startServer([arrivals](const LoopbackServer::Request&) {
        std::unique_lock lock(arrivals->mutex);
        // Each of the first five arrivals wakes the others and waits until five have come. The
        // sixth and later pass straight through. If the queue never had five out at once, the
        // waits time out after 60 s and maxInFlight stays below 5.
        if (++arrivals->count <= 5) {
            arrivals->changed.notify_all();
            arrivals->changed.wait_for(lock, std::chrono::seconds(60), [&] { return arrivals->count >= 5; });
        }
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
    // The extra run lets any duplicate or late report arrive before the counts are checked.
    ns::RunLoop::main().runFor(0.1);

    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(server->maxInFlight(), 5);
    EXPECT_EQ(server->requestCount(), 12u);
    EXPECT_EQ(completed, operations);
    // Each operation's own block comes first, then the batch's progress; the completion comes once,
    // last.
    ASSERT_EQ(events.size(), 25u);
    for (std::size_t i = 0; i < 12; ++i) {
        // rfind with position 0 is a prefix test.
        EXPECT_EQ(events[2 * i].rfind("done ", 0), 0u) << events[2 * i];
        EXPECT_EQ(events[2 * i + 1], "progress " + std::to_string(i + 1) + "/12");
    }
    EXPECT_EQ(events.back(), "batch");
}

TEST_F(RequestOperationQueueTest, CancelledBatchReportsNothingMore) {
    startServer([](const LoopbackServer::Request&) {
        // The 0.3 s delay keeps the first five in flight while the cancel lands.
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
    // Once five requests have arrived, five are being answered and five are still waiting in the
    // queue.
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

TEST_F(RequestOperationQueueTest, BatchMadeWhileRunningHoldsItsReportsUntilItEnds) {
    startServer([](const LoopbackServer::Request&) { return LoopbackServer::Response{.body = "text"}; });
    net::RequestOperationQueue queue(5);
    std::vector<std::string> events;
    const auto record = [&](std::size_t finished, std::size_t total) {
        events.push_back("progress " + std::to_string(finished) + "/" + std::to_string(total));
    };
    const auto completed = [&](const std::vector<net::RequestOperation::Ptr>& done) {
        events.push_back("batch " + std::to_string(done.size()));
    };

    // Every operation finishes before the batch ends: nothing is reported until then, and then
    // everything, in order.
    auto operations = makeOperations(3, &events);
    // The announced count is 3. Reports are held until endBatch, which the 0.1 s run below shows
    // by finding only the three done entries.
    auto batch = queue.beginBatch(3, record, completed);
    for (const auto& operation : operations) {
        EXPECT_TRUE(queue.addToBatch(batch, operation));
    }
    ASSERT_TRUE(test::runUntil([&] { return events.size() == 3; }));
    ns::RunLoop::main().runFor(0.1);
    EXPECT_EQ(events.size(), 3u);
    queue.endBatch(batch);
    ASSERT_TRUE(test::runUntil([&] { return events.size() == 7; }));
    EXPECT_EQ(std::vector<std::string>(events.begin() + 3, events.end()),
              (std::vector<std::string>{"progress 1/3", "progress 2/3", "progress 3/3", "batch 3"}));

    // Fewer operations than announced: the batch is over once those have finished.
    events.clear();
    // Five are announced but only two are added; the progress total then reads 2, not 5.
    batch = queue.beginBatch(5, record, completed);
    for (const auto& operation : makeOperations(2, &events)) {
        queue.addToBatch(batch, operation);
    }
    queue.endBatch(batch);
    ASSERT_TRUE(test::runUntil([&] { return !events.empty() && events.back().rfind("batch", 0) == 0; }));
    std::vector<std::string> reports;
    // Done entries are filtered out, so only the order of the batch's own reports is compared.
    std::copy_if(events.begin(), events.end(), std::back_inserter(reports),
                 [](const std::string& event) { return event.rfind("done", 0) != 0; });
    EXPECT_EQ(reports, (std::vector<std::string>{"progress 1/2", "progress 2/2", "batch 2"}));
}

TEST_F(RequestOperationQueueTest, BatchCancelledWhileBeingMadeTakesNoMore) {
    startServer([](const LoopbackServer::Request&) {
        return LoopbackServer::Response{.body = "text", .delaySeconds = 0.3};
    });
    net::RequestOperationQueue queue(5);
    std::vector<std::string> events;
    bool reported = false;
    auto operations = makeOperations(3, &events);
    auto batch = queue.beginBatch(
        3, [&](std::size_t, std::size_t) { reported = true; },
        [&](const std::vector<net::RequestOperation::Ptr>&) { reported = true; });
    ASSERT_TRUE(queue.addToBatch(batch, operations[0]));
    ASSERT_TRUE(queue.addToBatch(batch, operations[1]));
    ASSERT_TRUE(test::runUntil([&] { return server->requestCount() == 2; }));
    queue.cancelAllOperations();
    // After the cancel the batch refuses new operations, so the third is never sent.
    EXPECT_FALSE(queue.addToBatch(batch, operations[2]));
    queue.endBatch(batch);
    ASSERT_TRUE(test::runUntil([&] { return events.size() == 2; }));
    ns::RunLoop::main().runFor(0.5);
    EXPECT_FALSE(reported);
    // The two failures may arrive in either order, so they are sorted before comparing.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"failed 0", "failed 1"}));
    EXPECT_EQ(server->requestCount(), 2u);
}

TEST_F(RequestOperationQueueTest, EmptyBatchCompletesOnTheMainQueue) {
    net::RequestOperationQueue queue(5);
    bool completed = false;
    // A null progress block is accepted.
    queue.addBatch({}, nullptr, [&](const std::vector<net::RequestOperation::Ptr>& done) {
        completed = done.empty() && ns::isMainThread();
    });
    EXPECT_FALSE(completed);  // later, not inside the call
    ASSERT_TRUE(test::runUntil([&] { return completed; }));
}

}  // namespace
