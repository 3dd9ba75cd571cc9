#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/OperationQueue.h"

namespace ns {

// Whether the caller runs on the main thread (the process's initial thread).
bool isMainThread();

// dispatch_async to the main queue.
void dispatchMain(std::function<void()> fn);
// dispatch_after on the main queue: runs `fn` on the main thread `seconds` from now on the run
// loop's clock (so a virtual clock controls it).
void dispatchAfter(double seconds, std::function<void()> fn);
// dispatch_async to the global concurrent queue: a fixed pool of max(4, hardware threads).
void dispatchGlobal(std::function<void()> fn);
// dispatch_sync to the main queue: runs `fn` on the main thread and waits for it. On the main
// thread it runs `fn` at once (where dispatch_sync would deadlock).
void dispatchSync(const std::function<void()>& fn);

// dispatch_once: runs `fn` the first time and never again for this flag; other callers wait.
class OnceFlag {
public:
    void call(const std::function<void()>& fn) { std::call_once(m_flag, fn); }

private:
    std::once_flag m_flag;
};
inline void dispatchOnce(OnceFlag& flag, const std::function<void()>& fn) {
    flag.call(fn);
}

// A serial queue: blocks run one at a time, in order, on the global pool's threads. The queue may
// be destroyed while blocks are pending; they still run.
class SerialQueue {
public:
    explicit SerialQueue(std::string label = {});
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> fn);
    // Runs `fn` on the queue and waits. Called from a block of this same queue it runs at once.
    void sync(const std::function<void()>& fn);
    // Whether the caller runs inside a block of this queue.
    bool isCurrent() const;
    const std::string& label() const { return m_label; }

    struct State;

private:
    std::string m_label;
    std::shared_ptr<State> m_state;
};

}  // namespace ns
