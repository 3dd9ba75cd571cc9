#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/net/RequestOperation.h"

namespace net {

// An operation queue for request operations with batches, as the platform's batch of request
// operations: a queue of width 5 keeps five requests in flight.
//
// A batch reports on the main queue: `progress(finished, total)` after each operation's own success
// or failure block, and `completion(operations)` once after the last. An empty batch completes at
// once (on the main queue, later). After cancelAllOperations() the batches that were on the queue
// report nothing more; their operations fail with Cancelled through their own blocks.
//
// A batch can also be put on the queue while its operations are still being made: beginBatch, then
// addToBatch for each (it starts at once), then endBatch. Such a batch reports as addBatch's does,
// except that the progress of operations that finish before endBatch is held back and reported, in
// order, right after it; the completion never comes before endBatch.
class RequestOperationQueue {
public:
    using Progress = std::function<void(std::size_t finished, std::size_t total)>;
    using Completion = std::function<void(const std::vector<RequestOperation::Ptr>& operations)>;

    // A queue of its own with worker threads that only start requests.
    explicit RequestOperationQueue(
        int maxConcurrentOperationCount = ns::OperationQueue::DefaultMaxConcurrentOperationCount);
    // Batches on an existing queue, such as ns::OperationQueue::mainQueue() (which runs one at a time).
    explicit RequestOperationQueue(ns::OperationQueue& queue);

    // Batches still on the queue report nothing more.
    ~RequestOperationQueue();

    RequestOperationQueue(const RequestOperationQueue&) = delete;
    RequestOperationQueue& operator=(const RequestOperationQueue&) = delete;

    ns::OperationQueue& queue() { return *m_queue; }
    int maxConcurrentOperationCount() const { return m_queue->maxConcurrentOperationCount(); }
    void setMaxConcurrentOperationCount(int width) { m_queue->setMaxConcurrentOperationCount(width); }

    void addOperation(const RequestOperation::Ptr& operation);
    void addBatch(const std::vector<RequestOperation::Ptr>& operations,
                  Progress progress,
                  Completion completion);

    struct Batch;
    // A batch of `total` operations still to be added (from one thread).
    std::shared_ptr<Batch> beginBatch(std::size_t total, Progress progress, Completion completion);
    // Puts `operation` on the queue as the batch's next one. False, and the operation not queued,
    // once the batch has been cancelled.
    bool addToBatch(const std::shared_ptr<Batch>& batch, const RequestOperation::Ptr& operation);
    // The batch has all its operations; when fewer than its total were added, the total becomes
    // their number.
    void endBatch(const std::shared_ptr<Batch>& batch);

    void cancelAllOperations();
    std::size_t operationCount() const { return m_queue->operationCount(); }

private:
    std::vector<std::shared_ptr<Batch>> takeBatches() EXCLUDES(m_mutex);

    std::unique_ptr<ns::OperationQueue> m_ownQueue;
    ns::OperationQueue* m_queue = nullptr;
    ns::Mutex m_mutex;
    std::vector<std::weak_ptr<Batch>> m_batches GUARDED_BY(m_mutex);
};

}  // namespace net
