/*
 * Checks the dispatch helpers and OperationQueue under real threads: global and serial queues,
 * once-only blocks, and the queue's width limit, cancellation, asynchronous operations and
 * main-queue delivery. ConcurrencyProbe records how many bodies overlap, so most tests compare its
 * peak with the width they set.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"

namespace {

using namespace std::chrono_literals;
using ns::Operation;
using ns::OperationQueue;

// Counts how many bodies run at the same time.
struct ConcurrencyProbe {
    std::atomic<int> now = 0;
    std::atomic<int> peak = 0;
    std::atomic<int> done = 0;

    void body(std::chrono::milliseconds duration = 5ms) {
        // compare_exchange_weak reloads seen when it fails, so the loop retries until peak is at
        // least current. A spurious failure only costs one more pass.
        const int current = ++now;
        int seen = peak.load();
        while (current > seen && !peak.compare_exchange_weak(seen, current)) {
        }
        std::this_thread::sleep_for(duration);
        --now;
        ++done;
    }
};

TEST(DispatchTest, GlobalQueueRunsOffTheMainThread) {
    std::atomic<int> offMain = 0;
    std::atomic<int> count = 0;
    for (int i = 0; i < 20; ++i) {
        // The test polls count instead of joining, because the blocks run on threads it does not
        // own. The last check requires the test body itself to run on the main thread.
        ns::dispatchGlobal([&] {
            offMain += ns::isMainThread() ? 0 : 1;
            ++count;
        });
    }
    while (count < 20) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(offMain.load(), 20);
    EXPECT_TRUE(ns::isMainThread());
}

TEST(DispatchTest, SerialQueueRunsOneBlockAtATimeInOrder) {
    ns::SerialQueue queue("Pigeon");
    ConcurrencyProbe probe;
    std::vector<int> order;  // touched only inside the queue
    for (int i = 0; i < 10; ++i) {
        queue.async([&, i] {
            probe.body(1ms);
            order.push_back(i);
        });
    }
    bool nestedRanInline = false;
    // The outer sync is queued behind the ten async blocks, so once it returns they have all run,
    // and order can be read without a lock. The inner sync on the same queue must run inline, or
    // it would wait on itself forever.
    queue.sync([&] { queue.sync([&] { nestedRanInline = queue.isCurrent(); }); });
    EXPECT_TRUE(nestedRanInline);
    EXPECT_EQ(probe.peak.load(), 1);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(queue.isCurrent());
}

TEST(DispatchTest, OnceRunsExactlyOnceAcrossThreads) {
    ns::OnceFlag flag;
    std::atomic<int> runs = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // All eight threads race on one flag. Only one may run the block, and the others must
        // return without running it.
        threads.emplace_back([&] { ns::dispatchOnce(flag, [&] { ++runs; }); });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(runs.load(), 1);
}

TEST(OperationQueueTest, WidthIsNeverExceededAndWaitReturnsWhenAllFinished) {
    for (int width : {1, 2, 5}) {
        OperationQueue queue;
        queue.setMaxConcurrentOperationCount(width);
        ConcurrencyProbe probe;
        for (int i = 0; i < 20; ++i) {
            // Each body sleeps 5 ms, so a queue that ran more than width bodies at once would push
            // the peak above width.
            queue.addOperation([&] { probe.body(); });
        }
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(probe.done.load(), 20) << width;
        EXPECT_LE(probe.peak.load(), width) << width;
        EXPECT_EQ(queue.operationCount(), 0u);
    }
}

TEST(OperationQueueTest, TheWholeWidthRunsAtOnce) {
    // Each operation waits until all three have started: only a queue that really runs three at
    // a time lets them all through.
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(3);
    std::mutex mutex;
    std::condition_variable allStarted;
    int started = 0;
    std::atomic<int> metTheOthers = 0;
    for (int i = 0; i < 3; ++i) {
        queue.addOperation([&] {
            std::unique_lock lock(mutex);
            ++started;
            allStarted.notify_all();
            // The predicate form skips spurious wakeups. After 60 s the wait returns false instead
            // of hanging, so a queue narrower than three fails the count rather than deadlocking.
            if (allStarted.wait_for(lock, 60s, [&] { return started == 3; })) {
                ++metTheOthers;
            }
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(metTheOthers.load(), 3);
}

TEST(OperationQueueTest, WidthZeroHoldsOperationsUntilRaised) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(0);
    std::atomic<int> ran = 0;
    for (int i = 0; i < 3; ++i) {
        queue.addOperation([&] { ++ran; });
    }
    // The 20 ms pause gives a queue that wrongly starts work at width zero time to do so. Raising
    // the width to 5 must then release all three operations.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(queue.operationCount(), 3u);
    queue.setMaxConcurrentOperationCount(5);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 3);
}

TEST(OperationQueueTest, CancelAllSkipsQueuedOperationsAndFlagsRunningOnes) {
    OperationQueue queue;
    // Width one lets the spinner hold the only slot, so the four operations added after it stay
    // queued until they are cancelled.
    queue.setMaxConcurrentOperationCount(1);
    std::atomic<bool> started = false;
    std::atomic<bool> sawCancel = false;
    struct Spinner : Operation {
        std::atomic<bool>* started;
        std::atomic<bool>* sawCancel;
        void main() override {
            *started = true;
            while (!isCancelled()) {
                std::this_thread::sleep_for(1ms);
            }
            *sawCancel = true;
        }
    };
    auto spinner = std::make_shared<Spinner>();
    spinner->started = &started;
    spinner->sawCancel = &sawCancel;
    queue.addOperation(spinner);
    std::atomic<int> queuedRan = 0;
    std::atomic<int> completions = 0;
    std::vector<std::shared_ptr<Operation>> queued;
    for (int i = 0; i < 4; ++i) {
        auto op = std::make_shared<Operation>([&] { ++queuedRan; });
        op->setCompletionBlock([&] { ++completions; });
        queued.push_back(op);
    }
    queue.addOperations(queued, false);
    // Cancelling only after the spinner has started guarantees it is running, so it must see
    // isCancelled. The four queued operations never run their bodies, yet their completion blocks
    // still run and each ends finished.
    while (!started) {
        std::this_thread::sleep_for(1ms);
    }
    queue.cancelAllOperations();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(sawCancel.load());
    EXPECT_EQ(queuedRan.load(), 0);
    EXPECT_EQ(completions.load(), 4);
    for (auto& op : queued) {
        EXPECT_TRUE(op->isCancelled());
        EXPECT_TRUE(op->isFinished());
    }
}

// An operation whose work finishes on another thread keeps its slot until then.
struct AsyncOperation : Operation {
    ConcurrencyProbe* probe = nullptr;
    // Being asynchronous makes the queue keep the slot after main returns, until finish() is
    // called from the global queue.
    bool isAsynchronous() const override { return true; }
    void main() override {
        const int current = ++probe->now;
        int seen = probe->peak.load();
        while (current > seen && !probe->peak.compare_exchange_weak(seen, current)) {
        }
        // Capturing a shared pointer keeps the operation alive until finish() runs.
        // shared_from_this needs the operation to be owned by a shared_ptr, which the test gives
        // addOperation.
        ns::dispatchGlobal([self = std::static_pointer_cast<AsyncOperation>(shared_from_this())] {
            std::this_thread::sleep_for(3ms);
            --self->probe->now;
            ++self->probe->done;
            self->finish();
        });
    }
};

TEST(OperationQueueTest, AsynchronousOperationsHoldTheirSlotUntilTheyFinish) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(3);
    ConcurrencyProbe probe;
    for (int i = 0; i < 12; ++i) {
        auto op = std::make_shared<AsyncOperation>();
        op->probe = &probe;
        queue.addOperation(op);
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(probe.done.load(), 12);
    EXPECT_LE(probe.peak.load(), 3);
}

TEST(OperationQueueTest, MainQueueRunsOperationsOnTheMainThread) {
    std::vector<bool> onMain;
    for (int i = 0; i < 3; ++i) {
        // onMain is touched only on the main thread, so it needs no lock. The wait, also made on
        // the main thread, must return only after all three operations have run there.
        OperationQueue::mainQueue().addOperation([&] { onMain.push_back(ns::isMainThread()); });
    }
    OperationQueue::mainQueue().waitUntilAllOperationsAreFinished();
    EXPECT_EQ(onMain, (std::vector<bool>{true, true, true}));
}

}  // namespace
