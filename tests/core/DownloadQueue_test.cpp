/*
 * Exercises DownloadQueue, which keeps a list of keys beside a list of book tasks. It covers how a
 * KeyRule treats a repeated key, starting a task only when it found the queue idle, removal by
 * key, task or book, and use from several threads at once.
 */
#include "core/DownloadQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using Enqueued = DownloadQueue::Enqueued;
using KeyRule = DownloadQueue::KeyRule;

// Builds a BookModel task with the given name and, by default, the author "作者".
DownloadQueue::Task book(const std::string& name, const std::string& author = "作者") {
    auto task = std::make_shared<BookModel>();
    task->bookName = name;
    task->BookAuthor = author;
    return task;
}

TEST(DownloadQueue, KeyRulesDecideWhatAQueuedKeyDoes) {
    struct Case {
        KeyRule rule;
        Enqueued second;
        std::size_t keys;
        std::size_t tasks;
    };
    // Against an already queued key, AddAlways records the key again, AddWhenAbsent adds only the
    // task, and RefuseQueued adds neither. The first enqueue always returns QueuedFirst.
    const Case cases[] = {
        {KeyRule::AddAlways, Enqueued::Queued, 2, 2},
        {KeyRule::AddWhenAbsent, Enqueued::Queued, 1, 2},
        {KeyRule::RefuseQueued, Enqueued::Refused, 1, 1},
    };
    for (const Case& c : cases) {
        DownloadQueue queue;
        EXPECT_EQ(queue.enqueue("甲_作者_4", book("甲"), c.rule), Enqueued::QueuedFirst);
        EXPECT_EQ(queue.enqueue("甲_作者_4", book("甲"), c.rule), c.second);
        EXPECT_EQ(queue.keys().size(), c.keys);
        EXPECT_EQ(queue.size(), c.tasks);
    }
}

TEST(DownloadQueue, StartsOnlyTheTaskThatFoundItIdleAndNotUnderItsLock) {
    DownloadQueue queue;
    std::vector<DownloadQueue::Task> started;
    const auto start = [&](const DownloadQueue::Task& task) {
        // The starter may use the queue: its lock is free.
        EXPECT_EQ(queue.front(), task);
        started.push_back(task);
    };
    const auto first = book("甲");
    // Only 甲 found the queue idle and is started. 乙 is queued (true) but not started, and the
    // repeated 乙 is refused (false).
    EXPECT_TRUE(queue.enqueueAndStartWhenIdle("甲", first, KeyRule::RefuseQueued, start));
    EXPECT_TRUE(queue.enqueueAndStartWhenIdle("乙", book("乙"), KeyRule::RefuseQueued, start));
    EXPECT_FALSE(queue.enqueueAndStartWhenIdle("乙", book("乙"), KeyRule::RefuseQueued, start));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], first);
}

TEST(DownloadQueue, RemovalByKeyTaskAndBook) {
    DownloadQueue queue;
    const auto a = book("甲");
    const auto b = book("乙");
    const auto namesake = book("甲");
    // Tasks a, b, a, namesake with keys k, k, j. namesake is a separate object with the same name
    // and author as a.
    queue.setTasks({a, b, a, namesake});
    queue.setKeys({"k", "k", "j"});

    // removeKey drops one occurrence only, leaving "k" and "j".
    EXPECT_TRUE(queue.removeKey("k"));
    EXPECT_EQ(queue.keys(), (std::vector<std::string>{"k", "j"}));
    EXPECT_FALSE(queue.removeKey("none"));

    // A book leaves by name and author: its first record, wherever it stands; an equal record stays.
    queue.removeBook("甲", "别人");
    EXPECT_EQ(queue.size(), 4u);
    // Both entries of a go while namesake stays, and find then returns namesake.
    queue.removeBook("甲", "作者");
    EXPECT_EQ(queue.tasks(), (std::vector<DownloadQueue::Task>{b, namesake}));
    EXPECT_EQ(queue.find("甲", "作者"), namesake);

    queue.removeTask(b);
    // Removing a null task is expected to leave the queue unchanged.
    queue.removeTask(nullptr);
    EXPECT_EQ(queue.front(), namesake);
}

TEST(DownloadQueue, ManyThreadsQueueAndRemoveWithoutLosingATask) {
    DownloadQueue queue;
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Names are unique per thread and index, so AddWhenAbsent never merges entries. Each
        // thread removes its odd entries and keeps 100, giving 400 tasks and 400 keys in all.
        threads.emplace_back([&queue, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string name = std::to_string(t) + "-" + std::to_string(i);
                queue.enqueue(name, book(name), KeyRule::AddWhenAbsent);
                if (i % 2 == 1) {
                    queue.removeBook(name, "作者");
                    queue.removeKey(name);
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(queue.size(), static_cast<std::size_t>(kThreads * kEach / 2));
    EXPECT_EQ(queue.keys().size(), static_cast<std::size_t>(kThreads * kEach / 2));
}

}  // namespace
