/*
 * Lets a progress report be checked and counted as in flight in one locked step, then posted with
 * no lock held, so a delete can wait until every report counted on another thread has finished.
 * pass records its thread id in m_posting while posting, then removes it and wakes waiters.
 * waitForReports loops on the condition until only the caller's own entries remain. An optional
 * process-wide probe sees each decision and each wait.
 */
#include "sources/download/ProgressGate.h"

#include <algorithm>
#include <atomic>

#include "platform/foundation/MutexLock.h"

namespace download_engine {

namespace {

std::atomic<ProgressGate::Probe*> installedProbe{nullptr};

}  // namespace

void ProgressGate::setProbe(Probe* probe) {
    installedProbe.store(probe, std::memory_order_release);
}

void ProgressGate::pass(const std::function<bool()>& current, const std::function<void()>& post) {
    const std::thread::id self = std::this_thread::get_id();
    bool onItsWay = false;
    {
        ns::MutexLock lock(m_mutex);
        // current runs under the same lock that waitForReports holds while it checks, so to a
        // waiter a report's check and its counting are one step.
        onItsWay = current();
        if (onItsWay) {
            m_posting.push_back(self);
        }
    }
    if (Probe* probe = installedProbe.load(std::memory_order_acquire)) {
        probe->looked(onItsWay);
    }
    if (!onItsWay) {
        return;
    }
    post();
    {
        ns::MutexLock lock(m_mutex);
        // Ids of one thread are equal, so erasing the first match leaves a nested pass on this
        // thread still counted once.
        m_posting.erase(std::find(m_posting.begin(), m_posting.end(), self));
    }
    m_passed.notify_all();
}

void ProgressGate::waitForReports() {
    ns::MutexLock lock(m_mutex);
    while (postingElsewhere()) {
        if (Probe* probe = installedProbe.load(std::memory_order_acquire)) {
            probe->waiting();
        }
        m_passed.wait(lock);
    }
}

bool ProgressGate::postingElsewhere() const {
    const std::thread::id self = std::this_thread::get_id();
    return std::any_of(m_posting.begin(), m_posting.end(), [self](std::thread::id id) { return id != self; });
}

}  // namespace download_engine
