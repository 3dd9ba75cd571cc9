#include "sources/download/ProgressGate.h"

#include <algorithm>

#include "platform/foundation/MutexLock.h"

namespace download_engine {

void ProgressGate::pass(const std::function<bool()>& current, const std::function<void()>& post) {
    const std::thread::id self = std::this_thread::get_id();
    {
        ns::MutexLock lock(m_mutex);
        if (!current()) {
            return;
        }
        m_posting.push_back(self);
    }
    post();
    {
        ns::MutexLock lock(m_mutex);
        m_posting.erase(std::find(m_posting.begin(), m_posting.end(), self));
    }
    m_passed.notify_all();
}

void ProgressGate::waitForReports() {
    ns::MutexLock lock(m_mutex);
    while (postingElsewhere()) {
        m_passed.wait(lock);
    }
}

bool ProgressGate::postingElsewhere() const {
    const std::thread::id self = std::this_thread::get_id();
    return std::any_of(m_posting.begin(), m_posting.end(), [self](std::thread::id id) { return id != self; });
}

}  // namespace download_engine
