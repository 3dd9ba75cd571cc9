#pragma once

#include "platform/foundation/Mutex.h"
#include "platform/foundation/ThreadSafety.h"

namespace ns {

// Holds an ns::Mutex (or ns::RecursiveMutex) from construction to destruction, as
// std::unique_lock does, in a form the thread-safety analysis follows: unlock() lets it go early
// (nothing the lock guards may be touched after it), lock() takes it again.
template <class Lockable>
class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Lockable& mutex) ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~MutexLock() RELEASE() {
        if (m_held) {
            m_mutex.unlock();
        }
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void unlock() RELEASE() {
        m_held = false;
        m_mutex.unlock();
    }
    void lock() ACQUIRE() {
        m_mutex.lock();
        m_held = true;
    }

private:
    Lockable& m_mutex;
    bool m_held = true;
};

template <class Lockable>
MutexLock(Lockable&) -> MutexLock<Lockable>;

}  // namespace ns
