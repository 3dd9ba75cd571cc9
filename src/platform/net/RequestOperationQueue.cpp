#include "platform/net/RequestOperationQueue.h"

#include <algorithm>
#include <atomic>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/MutexLock.h"

namespace net {

struct RequestOperationQueue::Batch {
    Progress progress;
    Completion completion;
    // Set where the batch is made; then read and written on the main thread.
    std::size_t total = 0;
    std::size_t finished = 0;
    bool ended = false;
    // The operations added so far and whether the batch was cancelled, under `mutex`: an operation
    // is either queued before the cancel (which then cancels it) or not queued at all.
    ns::Mutex mutex;
    std::vector<RequestOperation::Ptr> operations GUARDED_BY(mutex);
    std::atomic<bool> cancelled = false;

    // Main thread: reports `finished` operations once the batch has ended.
    void report() {
        if (cancelled || !ended) {
            return;
        }
        if (progress && finished > 0) {
            progress(finished, total);
        }
        if (finished == total && completion) {
            auto done = std::move(completion);
            std::vector<RequestOperation::Ptr> finishedOperations;
            {
                ns::MutexLock lock(mutex);
                finishedOperations.swap(operations);
            }
            progress = nullptr;
            done(finishedOperations);
        }
    }
};

RequestOperationQueue::RequestOperationQueue(int maxConcurrentOperationCount)
    : m_ownQueue(std::make_unique<ns::OperationQueue>()), m_queue(m_ownQueue.get()) {
    m_queue->setMaxConcurrentOperationCount(maxConcurrentOperationCount);
}

RequestOperationQueue::RequestOperationQueue(ns::OperationQueue& queue) : m_queue(&queue) {}

void RequestOperationQueue::addOperation(const RequestOperation::Ptr& operation) {
    m_queue->addOperation(operation);
}

std::shared_ptr<RequestOperationQueue::Batch> RequestOperationQueue::beginBatch(std::size_t total,
                                                                                Progress progress,
                                                                                Completion completion) {
    auto batch = std::make_shared<Batch>();
    batch->total = total;
    batch->progress = std::move(progress);
    batch->completion = std::move(completion);
    {
        ns::MutexLock lock(batch->mutex);
        batch->operations.reserve(total);
    }
    ns::MutexLock lock(m_mutex);
    std::erase_if(m_batches, [](const std::weak_ptr<Batch>& weak) { return weak.expired(); });
    m_batches.push_back(batch);
    return batch;
}

bool RequestOperationQueue::addToBatch(const std::shared_ptr<Batch>& batch,
                                       const RequestOperation::Ptr& operation) {
    ns::MutexLock lock(batch->mutex);
    if (batch->cancelled) {
        return false;
    }
    // The observer holds the batch until the operation has reported; the batch lets go of its
    // operations after its completion, so nothing outlives the batch's last report.
    operation->addFinishObserver([batch](RequestOperation&) {
        if (batch->cancelled) {
            return;
        }
        ++batch->finished;
        batch->report();
    });
    batch->operations.push_back(operation);
    m_queue->addOperation(operation);
    return true;
}

void RequestOperationQueue::endBatch(const std::shared_ptr<Batch>& batch) {
    std::size_t added = 0;
    {
        ns::MutexLock lock(batch->mutex);
        added = batch->operations.size();
    }
    ns::dispatchMain([batch, added] {
        batch->total = std::min(batch->total, added);
        batch->ended = true;
        if (batch->total == 0) {
            batch->report();
            return;
        }
        // What finished before the end is reported now, one by one, as it would have been.
        const std::size_t finished = batch->finished;
        for (std::size_t k = 1; k <= finished && !batch->cancelled; ++k) {
            batch->finished = k;
            batch->report();
        }
    });
}

void RequestOperationQueue::addBatch(const std::vector<RequestOperation::Ptr>& operations,
                                     Progress progress,
                                     Completion completion) {
    auto batch = beginBatch(operations.size(), std::move(progress), std::move(completion));
    if (operations.empty()) {
        endBatch(batch);
        return;
    }
    // Every operation is known, so the batch reports from the first one on.
    batch->ended = true;
    for (const auto& operation : operations) {
        addToBatch(batch, operation);
    }
}

RequestOperationQueue::~RequestOperationQueue() {
    for (const auto& batch : takeBatches()) {
        batch->cancelled = true;
    }
}

std::vector<std::shared_ptr<RequestOperationQueue::Batch>> RequestOperationQueue::takeBatches() {
    std::vector<std::shared_ptr<Batch>> batches;
    ns::MutexLock lock(m_mutex);
    for (const auto& weak : m_batches) {
        if (auto batch = weak.lock()) {
            batches.push_back(std::move(batch));
        }
    }
    m_batches.clear();
    return batches;
}

void RequestOperationQueue::cancelAllOperations() {
    for (const auto& batch : takeBatches()) {
        ns::MutexLock lock(batch->mutex);
        batch->cancelled = true;
    }
    m_queue->cancelAllOperations();
}

}  // namespace net
