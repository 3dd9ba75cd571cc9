#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/BookModel.h"
#include "platform/foundation/Mutex.h"

// The books waiting for the download and update engines, in order, and their download keys
// ("%@_%@_%@" of name, author and source code). The first task is the one the engine runs now.
//
// Screens, the shelf check and the engine's finishing work (on a global queue) all change it, so
// every operation is atomic under a lock of its own. The lock is never held while anything else
// runs: no notification is posted, no engine started and no caller's code called under it, so an
// operation may be used from any thread and from inside any observer.
class DownloadQueue {
public:
    using Task = std::shared_ptr<BookModel>;

    // Whether the key is queued.
    bool containsKey(const std::string& key) const;
    // The first queued task; nullptr when none is.
    Task front() const;
    bool empty() const;
    std::size_t size() const;
    // The first queued task with this name and author; nullptr when none is.
    Task find(const std::string& bookName, const std::string& author) const;
    // Copies of the keys and the tasks as they are now.
    std::vector<std::string> keys() const;
    std::vector<Task> tasks() const;

    enum class KeyRule {
        AddAlways,      // the key goes in even when it is there already
        AddWhenAbsent,  // the key goes in once; the task is queued either way
        RefuseQueued,   // a queued key refuses the whole request
    };
    enum class Enqueued { Refused, Queued, QueuedFirst };
    // Queues the key and the task at the end. QueuedFirst when the queue held no task before, so the
    // caller is the one to start the engine.
    Enqueued enqueue(const std::string& key, const Task& task, KeyRule rule);
    // Queues as enqueue() does and, when the queue held no task before, calls `start` with the task
    // once the lock is released. Answers as enqueue() does: QueuedFirst is the task `start` got.
    Enqueued enqueueAndStart(const std::string& key,
                             const Task& task,
                             KeyRule rule,
                             const std::function<void(const Task&)>& start) EXCLUDES(m_mutex);
    // enqueueAndStart(), answering only whether it queued the task.
    bool enqueueAndStartWhenIdle(const std::string& key,
                                 const Task& task,
                                 KeyRule rule,
                                 const std::function<void(const Task&)>& start);

    // Removes the first occurrence of the key; false when it was not queued.
    bool removeKey(const std::string& key);
    // Removes every occurrence of this very task.
    void removeTask(const Task& task);
    // Removes every occurrence of the first task queued under this name and author; records that
    // are equal but distinct stay.
    void removeBook(const std::string& bookName, const std::string& author);

    // Replaces the whole queue (tests and tools that set up a queue as it would stand).
    void setTasks(std::vector<Task> tasks);
    void setKeys(std::vector<std::string> keys);

private:
    mutable ns::Mutex m_mutex;
    std::vector<std::string> m_keys GUARDED_BY(m_mutex);
    std::vector<Task> m_tasks GUARDED_BY(m_mutex);
};
