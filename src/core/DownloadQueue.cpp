/*
 * Keeps the ordered task list and the download keys as two separate vectors behind one mutex, and
 * every method that touches them takes the lock for that access only. Keys and tasks are not tied
 * to each other: enqueue adds one of each, but removeKey changes only the keys and removeTask and
 * removeBook change only the tasks. The readers return copies of the vectors, so callers never
 * iterate the shared ones. enqueueAndStart runs its start function only after enqueue has released
 * the lock.
 */
#include "core/DownloadQueue.h"

#include <algorithm>

#include "platform/foundation/MutexLock.h"

namespace {

bool isBook(const DownloadQueue::Task& task, const std::string& bookName, const std::string& author) {
    // A null task never matches, and both name and author must be equal.
    return task && task->BookAuthor == author && task->bookName == bookName;
}

}  // namespace

bool DownloadQueue::containsKey(const std::string& key) const {
    ns::MutexLock guard(m_mutex);
    return std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end();
}

DownloadQueue::Task DownloadQueue::front() const {
    ns::MutexLock guard(m_mutex);
    return m_tasks.empty() ? nullptr : m_tasks.front();
}

bool DownloadQueue::empty() const {
    ns::MutexLock guard(m_mutex);
    return m_tasks.empty();
}

std::size_t DownloadQueue::size() const {
    ns::MutexLock guard(m_mutex);
    return m_tasks.size();
}

DownloadQueue::Task DownloadQueue::find(const std::string& bookName, const std::string& author) const {
    ns::MutexLock guard(m_mutex);
    const auto found = std::find_if(m_tasks.begin(), m_tasks.end(),
                                    [&](const Task& task) { return isBook(task, bookName, author); });
    return found == m_tasks.end() ? nullptr : *found;
}

std::vector<std::string> DownloadQueue::keys() const {
    ns::MutexLock guard(m_mutex);
    return m_keys;
}

std::vector<DownloadQueue::Task> DownloadQueue::tasks() const {
    ns::MutexLock guard(m_mutex);
    return m_tasks;
}

DownloadQueue::Enqueued DownloadQueue::enqueue(const std::string& key, const Task& task, KeyRule rule) {
    ns::MutexLock guard(m_mutex);
    // Example: with the key already queued, RefuseQueued refuses, AddWhenAbsent queues the task
    // but not the key again, and AddAlways queues both, leaving the key in the list twice.
    const bool queued = std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end();
    if (queued && rule == KeyRule::RefuseQueued) {
        return Enqueued::Refused;
    }
    if (!queued || rule == KeyRule::AddAlways) {
        m_keys.push_back(key);
    }
    // QueuedFirst depends only on the task list being empty, not on the keys.
    const bool first = m_tasks.empty();
    m_tasks.push_back(task);
    return first ? Enqueued::QueuedFirst : Enqueued::Queued;
}

DownloadQueue::Enqueued DownloadQueue::enqueueAndStart(const std::string& key,
                                                       const Task& task,
                                                       KeyRule rule,
                                                       const std::function<void(const Task&)>& start) {
    // enqueue's lock is released on return, so start runs unlocked and may call back into the
    // queue.
    const Enqueued result = enqueue(key, task, rule);
    // An empty start function is skipped, but the answer is still QueuedFirst.
    if (result == Enqueued::QueuedFirst && start) {
        start(task);
    }
    return result;
}

bool DownloadQueue::enqueueAndStartWhenIdle(const std::string& key,
                                            const Task& task,
                                            KeyRule rule,
                                            const std::function<void(const Task&)>& start) {
    // Queued and QueuedFirst both give true.
    return enqueueAndStart(key, task, rule, start) != Enqueued::Refused;
}

bool DownloadQueue::removeKey(const std::string& key) {
    ns::MutexLock guard(m_mutex);
    const auto found = std::find(m_keys.begin(), m_keys.end(), key);
    if (found == m_keys.end()) {
        return false;
    }
    m_keys.erase(found);
    return true;
}

void DownloadQueue::removeTask(const Task& task) {
    // A null pointer is ignored without taking the lock.
    if (!task) {
        return;
    }
    ns::MutexLock guard(m_mutex);
    // Matching is by pointer, so an equal record held in another object stays.
    std::erase(m_tasks, task);
}

void DownloadQueue::removeBook(const std::string& bookName, const std::string& author) {
    ns::MutexLock guard(m_mutex);
    const auto found = std::find_if(m_tasks.begin(), m_tasks.end(),
                                    [&](const Task& task) { return isBook(task, bookName, author); });
    if (found == m_tasks.end()) {
        return;
    }
    // The same record may sit in the queue more than once; it leaves it everywhere.
    const Task task = *found;
    std::erase(m_tasks, task);
}

void DownloadQueue::setTasks(std::vector<Task> tasks) {
    ns::MutexLock guard(m_mutex);
    m_tasks = std::move(tasks);
}

void DownloadQueue::setKeys(std::vector<std::string> keys) {
    ns::MutexLock guard(m_mutex);
    m_keys = std::move(keys);
}
