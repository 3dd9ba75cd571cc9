#include "platform/foundation/Dispatch.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

namespace ns {

namespace {

// The global concurrent queue: a fixed set of threads started on first use and never stopped
// (they sleep when idle), so that work posted during exit finds a live pool.
class ThreadPool {
public:
    ThreadPool() {
        const unsigned count = std::max(4u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i) {
            std::thread([this] { work(); }).detach();
        }
    }

    void post(std::function<void()> fn) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(fn));
        }
        m_ready.notify_one();
    }

    static ThreadPool& shared() {
        static ThreadPool* pool = new ThreadPool;
        return *pool;
    }

private:
    void work() {
        while (true) {
            std::function<void()> fn;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [&] { return !m_queue.empty(); });
                fn = std::move(m_queue.front());
                m_queue.pop_front();
            }
            fn();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_queue;
};

// The serial queue whose block the current thread is running, if any.
thread_local const SerialQueue::State* t_currentSerialQueue = nullptr;

// Hands `fn` to `post` to run elsewhere and waits until it has run; what it throws is thrown here.
void runAndWait(const std::function<void(std::function<void()>)>& post, const std::function<void()>& fn) {
    std::promise<void> done;
    auto finished = done.get_future();
    post([&] {
        try {
            fn();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

}  // namespace

bool isMainThread() {
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

void dispatchMain(std::function<void()> fn) {
    RunLoop::main().post(std::move(fn));
}

void dispatchAfter(double seconds, std::function<void()> fn) {
    Timer::scheduled(seconds, false, std::move(fn));
}

void dispatchGlobal(std::function<void()> fn) {
    if (!fn) {
        return;
    }
    // Counted as outside work so that a virtual-clock run loop waits for its result.
    RunLoop::main().beginOutsideWork();
    ThreadPool::shared().post([fn = std::move(fn)]() mutable {
        fn();
        fn = nullptr;
        RunLoop::main().endOutsideWork();
    });
}

void dispatchSync(const std::function<void()>& fn) {
    if (!fn) {
        return;
    }
    if (isMainThread()) {
        fn();
        return;
    }
    runAndWait([](std::function<void()> block) { RunLoop::main().post(std::move(block)); }, fn);
}

// Blocks wait in `pending`; at most one pool task drains them, one block per task so that a busy
// serial queue does not hold a pool thread forever.
struct SerialQueue::State : std::enable_shared_from_this<SerialQueue::State> {
    std::mutex mutex;
    std::deque<std::function<void()>> pending;
    bool scheduled = false;

    void enqueue(std::function<void()> fn) {
        {
            std::lock_guard lock(mutex);
            pending.push_back(std::move(fn));
            if (scheduled) {
                return;
            }
            scheduled = true;
        }
        scheduleNext();
    }

    void scheduleNext() {
        dispatchGlobal([self = shared_from_this()] { self->runOne(); });
    }

    void runOne() {
        std::function<void()> fn;
        {
            std::lock_guard lock(mutex);
            fn = std::move(pending.front());
            pending.pop_front();
        }
        const State* outer = t_currentSerialQueue;
        t_currentSerialQueue = this;
        fn();
        fn = nullptr;
        t_currentSerialQueue = outer;
        {
            std::lock_guard lock(mutex);
            if (pending.empty()) {
                scheduled = false;
                return;
            }
        }
        scheduleNext();
    }
};

SerialQueue::SerialQueue(std::string label) : m_label(std::move(label)), m_state(std::make_shared<State>()) {}

SerialQueue::~SerialQueue() = default;

void SerialQueue::async(std::function<void()> fn) {
    if (!fn) {
        return;
    }
    m_state->enqueue(std::move(fn));
}

void SerialQueue::sync(const std::function<void()>& fn) {
    if (!fn) {
        return;
    }
    if (isCurrent()) {
        fn();
        return;
    }
    runAndWait([this](std::function<void()> block) { m_state->enqueue(std::move(block)); }, fn);
}

bool SerialQueue::isCurrent() const {
    return t_currentSerialQueue == m_state.get();
}

}  // namespace ns
