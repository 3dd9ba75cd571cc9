#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ns {

// One unit of work for an OperationQueue, as NSOperation. Subclasses override main(); a block
// operation wraps a function. Cancelling does not stop a running main(): it sets isCancelled(),
// which main() checks; an operation cancelled before it started finishes without running main().
//
// An asynchronous operation (isAsynchronous() true) keeps its queue slot after main() returns
// until it calls finish(), so a queue of width 5 has 5 transfers in flight, not 5 threads busy.
class Operation : public std::enable_shared_from_this<Operation> {
public:
    Operation() = default;
    explicit Operation(std::function<void()> block) : m_block(std::move(block)) {}
    virtual ~Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    virtual void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled.load(); }
    bool isExecuting() const { return m_executing.load(); }
    bool isFinished() const { return m_finished.load(); }
    virtual bool isAsynchronous() const { return false; }

    // Runs after the operation finished, on the thread that finished it.
    void setCompletionBlock(std::function<void()> block);
    // Blocks the caller until the operation finished.
    void waitUntilFinished();

    // Used by the queue: runs main() (unless cancelled) and, for a synchronous operation, finishes.
    void start();

protected:
    virtual void main();
    // Marks the operation finished, frees its queue slot and runs the completion block. Only the
    // first call counts.
    void finish();

private:
    friend class OperationQueue;
    static void startHandedOver(std::shared_ptr<Operation> next);
    std::function<void()> m_block;
    std::function<void()> m_completion;
    // Set by the queue: frees the slot and may hand back the next asynchronous operation, which the
    // finishing thread then starts itself instead of waking a worker for it.
    std::function<std::shared_ptr<Operation>()> m_onFinished;
    std::atomic<bool> m_cancelled = false;
    std::atomic<bool> m_executing = false;
    std::atomic<bool> m_finished = false;
    bool m_finishing = false;       // guarded by m_mutex
    bool m_done = false;            // guarded by m_mutex: completion ran, queue told
    bool m_enqueued = false;        // guarded by the queue's mutex
    bool m_startedByQueue = false;  // guarded by the queue's mutex
    std::mutex m_mutex;
    std::condition_variable m_finishedSignal;
};

// A queue that runs operations on worker threads of its own, at most
// maxConcurrentOperationCount() at a time (-1: the system's choice, max(4, hardware threads);
// 0: nothing starts until the width is raised). Operations start in the order they were added.
// Destroying the queue drops the operations that have not started and waits for running ones.
class OperationQueue {
public:
    static constexpr int DefaultMaxConcurrentOperationCount = -1;

    OperationQueue();
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    // The queue whose operations run one at a time on the main thread.
    static OperationQueue& mainQueue();

    int maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int width);

    void addOperation(std::function<void()> block);
    void addOperation(std::shared_ptr<Operation> operation);
    void addOperations(const std::vector<std::shared_ptr<Operation>>& operations, bool waitUntilFinished);
    // Cancels every operation not yet finished (queued ones finish at once without running).
    void cancelAllOperations();
    // Blocks until the queue holds no operation. On the main thread for the main queue it turns
    // the run loop instead of blocking.
    void waitUntilAllOperationsAreFinished();
    // Operations added and not yet finished.
    std::size_t operationCount() const;
    std::vector<std::shared_ptr<Operation>> operations() const;

    std::string name;

    struct State;

private:
    explicit OperationQueue(bool onMainThread);
    std::shared_ptr<State> m_state;
};

}  // namespace ns
