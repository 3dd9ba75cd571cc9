#include "platform/net/RequestOperationQueue.h"

#include <atomic>

#include "platform/foundation/Dispatch.h"

namespace net {

struct RequestOperationQueue::Batch {
    std::vector<RequestOperation::Ptr> operations;
    Progress progress;
    Completion completion;
    std::size_t finished = 0;  // main thread
    std::atomic<bool> cancelled = false;
};

RequestOperationQueue::RequestOperationQueue(int maxConcurrentOperationCount)
    : m_ownQueue(std::make_unique<ns::OperationQueue>()), m_queue(m_ownQueue.get()) {
    m_queue->setMaxConcurrentOperationCount(maxConcurrentOperationCount);
}

RequestOperationQueue::RequestOperationQueue(ns::OperationQueue& queue) : m_queue(&queue) {}

void RequestOperationQueue::addOperation(const RequestOperation::Ptr& operation) {
    m_queue->addOperation(operation);
}

void RequestOperationQueue::addBatch(const std::vector<RequestOperation::Ptr>& operations,
                                     Progress progress,
                                     Completion completion) {
    auto batch = std::make_shared<Batch>();
    batch->operations = operations;
    batch->progress = std::move(progress);
    batch->completion = std::move(completion);
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_batches, [](const std::weak_ptr<Batch>& weak) { return weak.expired(); });
        m_batches.push_back(batch);
    }
    if (operations.empty()) {
        ns::dispatchMain([batch] {
            if (batch->cancelled || !batch->completion) {
                return;
            }
            auto completion = std::move(batch->completion);
            completion(batch->operations);
        });
        return;
    }
    const std::size_t total = operations.size();
    for (const auto& operation : operations) {
        // The observer holds the batch until the operation has reported; the batch lets go of its
        // operations after its completion, so nothing outlives the batch's last report.
        operation->addFinishObserver([batch, total](RequestOperation&) {
            if (batch->cancelled) {
                return;
            }
            ++batch->finished;
            if (batch->progress) {
                batch->progress(batch->finished, total);
            }
            if (batch->finished == total && !batch->cancelled && batch->completion) {
                auto completion = std::move(batch->completion);
                auto finishedOperations = std::move(batch->operations);
                batch->progress = nullptr;
                completion(finishedOperations);
            }
        });
    }
    for (const auto& operation : operations) {
        m_queue->addOperation(operation);
    }
}

RequestOperationQueue::~RequestOperationQueue() {
    for (const auto& batch : takeBatches()) {
        batch->cancelled = true;
    }
}

std::vector<std::shared_ptr<RequestOperationQueue::Batch>> RequestOperationQueue::takeBatches() {
    std::vector<std::shared_ptr<Batch>> batches;
    std::lock_guard lock(m_mutex);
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
        batch->cancelled = true;
    }
    m_queue->cancelAllOperations();
}

}  // namespace net
