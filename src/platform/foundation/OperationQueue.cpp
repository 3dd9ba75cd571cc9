#include "platform/foundation/OperationQueue.h"

#include <algorithm>
#include <deque>
#include <thread>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"

namespace ns {

void Operation::setCompletionBlock(std::function<void()> block) {
    std::lock_guard lock(m_mutex);
    m_completion = std::move(block);
}

void Operation::waitUntilFinished() {
    std::unique_lock lock(m_mutex);
    m_finishedSignal.wait(lock, [&] { return m_done; });
}

void Operation::start() {
    if (m_finished || m_executing.exchange(true)) {
        return;
    }
    if (isCancelled()) {
        finish();
        return;
    }
    main();
    if (!isAsynchronous() || isCancelled()) {
        finish();
    }
}

void Operation::main() {
    if (m_block) {
        m_block();
    }
}

void Operation::finish() {
    // The queue may hold the last reference and drop it while we are still in here.
    auto keepAlive = weak_from_this().lock();
    std::function<void()> completion;
    std::function<std::shared_ptr<Operation>()> onFinished;
    {
        std::lock_guard lock(m_mutex);
        if (m_finishing) {
            return;
        }
        m_finishing = true;
        completion = std::move(m_completion);
        onFinished = std::move(m_onFinished);
    }
    m_executing = false;
    m_finished = true;
    if (completion) {
        completion();
    }
    std::shared_ptr<Operation> next;
    if (onFinished) {
        next = onFinished();
    }
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_finishedSignal.notify_all();
    if (next) {
        startHandedOver(std::move(next));
    }
}

void Operation::startHandedOver(std::shared_ptr<Operation> next) {
    // An operation started here may finish at once (cancelled, or a transfer refused) and hand over
    // the one after it: those are started by the outermost call in a loop, so a long queue of them
    // does not nest one call per operation.
    static thread_local std::deque<std::shared_ptr<Operation>>* handedOver = nullptr;
    if (handedOver != nullptr) {
        handedOver->push_back(std::move(next));
        return;
    }
    std::deque<std::shared_ptr<Operation>> list;
    list.push_back(std::move(next));
    handedOver = &list;
    while (!list.empty()) {
        auto op = std::move(list.front());
        list.pop_front();
        op->start();
    }
    handedOver = nullptr;
}

struct OperationQueue::State : std::enable_shared_from_this<OperationQueue::State> {
    mutable std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable allFinished;
    std::deque<std::shared_ptr<Operation>> waiting;  // added, not started
    // Added, not finished (in order). Operations mostly finish in the order they were added, so
    // the one that finishes lies near the front, where a deque lets it go without moving the rest.
    std::deque<std::shared_ptr<Operation>> pending;
    std::vector<std::thread> workers;
    int width = DefaultMaxConcurrentOperationCount;
    int running = 0;
    int idleWorkers = 0;
    bool shuttingDown = false;
    bool onMainThread = false;
    bool holdsOutsideWork = false;

    ~State() {
        if (holdsOutsideWork) {
            RunLoop::main().endOutsideWork();
        }
    }

    int effectiveWidth() const {
        if (width >= 0) {
            return width;
        }
        return static_cast<int>(std::max(4u, std::thread::hardware_concurrency()));
    }

    bool canStartLocked() const { return !waiting.empty() && running < effectiveWidth() && !shuttingDown; }

    // The queue counts as outside work for the main run loop while an operation runs or can start.
    void updateOutsideWorkLocked() {
        const bool busy = !onMainThread && (running > 0 || (!shuttingDown && canStartLocked()));
        if (busy == holdsOutsideWork) {
            return;
        }
        holdsOutsideWork = busy;
        if (busy) {
            RunLoop::main().beginOutsideWork();
        } else {
            RunLoop::main().endOutsideWork();
        }
    }

    // Makes sure something will pick up the waiting operations. Called with the mutex held.
    void scheduleLocked() {
        updateOutsideWorkLocked();
        if (onMainThread) {
            if (canStartLocked()) {
                RunLoop::main().post([weak = weak_from_this()] {
                    if (auto self = weak.lock()) {
                        self->pumpOnMain();
                    }
                });
            }
            return;
        }
        const int wanted = std::min<int>(static_cast<int>(waiting.size()), effectiveWidth() - running);
        while (idleWorkers < wanted && static_cast<int>(workers.size()) < effectiveWidth()) {
            ++idleWorkers;
            workers.emplace_back([self = shared_from_this()] { self->work(); });
        }
        // One wake-up per operation that can start: waking every idle worker would have all but
        // one of them find nothing and go back to sleep.
        for (int i = 0; i < wanted; ++i) {
            workAvailable.notify_one();
        }
    }

    std::shared_ptr<Operation> takeLocked() {
        auto op = std::move(waiting.front());
        waiting.pop_front();
        op->m_startedByQueue = true;
        ++running;
        updateOutsideWorkLocked();
        return op;
    }

    void work() {
        std::unique_lock lock(mutex);
        while (true) {
            workAvailable.wait(lock, [&] { return shuttingDown || canStartLocked(); });
            if (shuttingDown) {
                --idleWorkers;
                return;
            }
            auto op = takeLocked();
            --idleWorkers;
            lock.unlock();
            op->start();
            op.reset();
            lock.lock();
            ++idleWorkers;
        }
    }

    void pumpOnMain() {
        std::unique_lock lock(mutex);
        while (canStartLocked()) {
            auto op = takeLocked();
            lock.unlock();
            op->start();
            op.reset();
            lock.lock();
        }
    }

    // Returns the next operation when it is asynchronous and the finishing thread may start it:
    // its main() only sets the work going, and starting it here saves waking a worker for it.
    std::shared_ptr<Operation> operationFinished(Operation* op) {
        std::lock_guard lock(mutex);
        std::shared_ptr<Operation> next;
        if (op->m_startedByQueue) {
            --running;
            if (!onMainThread && canStartLocked() && waiting.front()->isAsynchronous()) {
                next = takeLocked();
            }
        }
        auto it = std::find_if(pending.begin(), pending.end(), [&](auto& p) { return p.get() == op; });
        if (it != pending.end()) {
            pending.erase(it);
        }
        scheduleLocked();
        if (pending.empty()) {
            allFinished.notify_all();
        }
        return next;
    }
};

OperationQueue::OperationQueue() : m_state(std::make_shared<State>()) {}

OperationQueue::OperationQueue(bool onMainThread) : m_state(std::make_shared<State>()) {
    m_state->onMainThread = onMainThread;
    m_state->width = 1;
}

OperationQueue::~OperationQueue() {
    std::deque<std::shared_ptr<Operation>> dropped;
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->shuttingDown = true;
        dropped.swap(m_state->waiting);
        workers.swap(m_state->workers);
        m_state->updateOutsideWorkLocked();
    }
    m_state->workAvailable.notify_all();
    // Operations that never started finish as cancelled, so that nobody waits on them forever.
    for (auto& op : dropped) {
        op->cancel();
        op->finish();
    }
    for (auto& worker : workers) {
        if (worker.get_id() == std::this_thread::get_id()) {
            worker.detach();  // an operation destroyed its own queue
        } else {
            worker.join();
        }
    }
}

OperationQueue& OperationQueue::mainQueue() {
    static OperationQueue* queue = new OperationQueue(true);
    return *queue;
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->width;
}

void OperationQueue::setMaxConcurrentOperationCount(int width) {
    std::lock_guard lock(m_state->mutex);
    if (m_state->onMainThread) {
        return;  // the main queue is serial by nature
    }
    m_state->width = width < 0 ? DefaultMaxConcurrentOperationCount : width;
    m_state->scheduleLocked();
}

void OperationQueue::addOperation(std::function<void()> block) {
    addOperation(std::make_shared<Operation>(std::move(block)));
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    if (!operation) {
        return;
    }
    std::lock_guard lock(m_state->mutex);
    // An operation runs once and belongs to one queue.
    if (operation->m_enqueued || operation->isFinished() || operation->isExecuting() ||
        m_state->shuttingDown) {
        return;
    }
    operation->m_enqueued = true;
    {
        std::lock_guard opLock(operation->m_mutex);
        operation->m_onFinished = [weak = std::weak_ptr<State>(m_state), op = operation.get()] {
            if (auto state = weak.lock()) {
                return state->operationFinished(op);
            }
            return std::shared_ptr<Operation>();
        };
    }
    m_state->pending.push_back(operation);
    m_state->waiting.push_back(std::move(operation));
    m_state->scheduleLocked();
}

void OperationQueue::addOperations(const std::vector<std::shared_ptr<Operation>>& operations,
                                   bool waitUntilFinished) {
    for (const auto& op : operations) {
        addOperation(op);
    }
    if (!waitUntilFinished) {
        return;
    }
    for (const auto& op : operations) {
        if (op) {
            op->waitUntilFinished();
        }
    }
}

void OperationQueue::cancelAllOperations() {
    std::deque<std::shared_ptr<Operation>> queued;
    std::vector<std::shared_ptr<Operation>> all;
    {
        std::lock_guard lock(m_state->mutex);
        queued.swap(m_state->waiting);
        all.assign(m_state->pending.begin(), m_state->pending.end());
        m_state->updateOutsideWorkLocked();
    }
    for (auto& op : all) {
        op->cancel();
    }
    // Queued operations finish at once without running, whatever the width.
    for (auto& op : queued) {
        op->finish();
    }
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    if (m_state->onMainThread && isMainThread()) {
        RunLoop::main().runUntil([&] { return operationCount() == 0; }, 1e9);
        return;
    }
    std::unique_lock lock(m_state->mutex);
    m_state->allFinished.wait(lock, [&] { return m_state->pending.empty(); });
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->pending.size();
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    std::lock_guard lock(m_state->mutex);
    return {m_state->pending.begin(), m_state->pending.end()};
}

}  // namespace ns
