#pragma once

#include <mutex>

#include "platform/foundation/ThreadSafety.h"

namespace ns {

// A standard mutex that the thread-safety analysis knows as a lock (the standard library's own
// carry no annotations). ns::Mutex is std::mutex; ns::RecursiveMutex, std::recursive_mutex, which
// the analysis follows as a plain lock: a function that takes it again while its caller holds it
// is not flagged, so keep such re-entry to the few places that say so. Take either with
// ns::MutexLock. Satisfies Lockable, so the standard lock types also work on it.
template <class Native>
class CAPABILITY("mutex") BasicMutex {
public:
    BasicMutex() = default;
    BasicMutex(const BasicMutex&) = delete;
    BasicMutex& operator=(const BasicMutex&) = delete;

    void lock() ACQUIRE() { m_native.lock(); }
    void unlock() RELEASE() { m_native.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return m_native.try_lock(); }

    // For a condition variable, which waits on the standard type; the caller holds this lock.
    Native& native() RETURN_CAPABILITY(this) { return m_native; }

private:
    Native m_native;
};

using Mutex = BasicMutex<std::mutex>;
using RecursiveMutex = BasicMutex<std::recursive_mutex>;

}  // namespace ns
