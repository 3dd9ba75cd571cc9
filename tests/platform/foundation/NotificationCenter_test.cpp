/*
 * Exercises ns::NotificationCenter: observers registered with an owner or by name on a queue,
 * delivery on the posting thread or later on the main run loop, removal by owner, by owner and
 * name, or by token, owners that expire, filtering on the posted object, and reentrant and
 * concurrent use. Each test gets a new center from the fixture, and TearDown drains the main run
 * loop so deliveries queued by one test never run during the next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace {

using ns::Notification;
using ns::NotificationCenter;
using Queue = ns::NotificationCenter::Queue;

// The virtual destructor makes Screen polymorphic; seen records the senders a handler receives.
struct Screen {
    virtual ~Screen() = default;
    std::vector<std::string> seen;
};
// A second base, so that a pointer to it differs from the object's address.
struct Delegate {
    virtual ~Delegate() = default;
    int delegateField = 0;
};
// Delegate comes first, so the Screen base sits at a nonzero offset inside a BookScreen, which the
// removal test relies on.
struct BookScreen : Delegate, Screen {};

class NotificationCenterTest : public testing::Test {
protected:
    // Runs any main-queue deliveries still pending before the fixture, and the center with it,
    // goes away.
    void TearDown() override { ns::RunLoop::main().runUntilIdle(); }
    NotificationCenter center;
};

TEST_F(NotificationCenterTest, ObserversRunOnThePostingThreadWithObjectAndUserInfo) {
    auto screen = std::make_shared<Screen>();
    std::thread::id handlerThread;
    std::string delBookName;
    // The handler writes to locals by reference; the posting thread is joined before they are
    // read.
    center.addObserver(screen, "DownLoadBookDelete", [&](const Notification& n) {
        handlerThread = std::this_thread::get_id();
        delBookName = n.userInfo["delBookName"].stringValue();
        // objectAs gives a pointer only when the posted object holds a std::string.
        if (auto* sender = n.objectAs<std::string>()) {
            screen->seen.push_back(*sender);
        }
    });
    std::thread::id poster;
    std::thread([&] {
        poster = std::this_thread::get_id();
        center.post("DownLoadBookDelete", std::string("engine"),
                    ns::Value::dictionary({{"delBookName", "诛仙"}, {"allDelete", true}}));
        // A post under another name must not reach this observer, so seen ends with "engine"
        // alone.
        center.post("aBookUpdateFinished", std::string("other name"));
    }).join();
    EXPECT_EQ(handlerThread, poster);
    EXPECT_EQ(delBookName, "诛仙");
    EXPECT_EQ(screen->seen, (std::vector<std::string>{"engine"}));
}

TEST_F(NotificationCenterTest, MainQueueObserversRunLaterOnTheMainThread) {
    std::vector<std::pair<std::string, bool>> calls;
    center.addObserverForName("pageDidFish", Queue::Main,
                              [&](const Notification& n) { calls.emplace_back(n.name, ns::isMainThread()); });
    std::thread([&] { center.post("pageDidFish"); }).join();
    // Queue::Main delivery waits for the main run loop, so nothing has run yet even though the
    // posting thread has finished.
    EXPECT_TRUE(calls.empty());
    ns::RunLoop::main().runUntilIdle();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(std::string("pageDidFish"), true));
}

TEST_F(NotificationCenterTest, RemovingAnOwnerEndsAllItsObserversIncludingQueuedDeliveries) {
    auto screen = std::make_shared<BookScreen>();
    int selectorCalls = 0;
    int blockCalls = 0;
    int otherCalls = 0;
    center.addObserver(screen, "ThemeChangedNotificationName", [&](const Notification&) { ++selectorCalls; });
    center.addObserverForName(
        "ThemeChangedNotificationName", Queue::Main, [&](const Notification&) { ++blockCalls; }, screen);
    auto token = center.addObserverForName("ThemeChangedNotificationName", Queue::Posting,
                                           [&](const Notification&) { ++otherCalls; });

    // The owned posting-thread observer and the token observer run now; the owned Main observer is
    // queued.
    center.post("ThemeChangedNotificationName");  // queues one main-queue delivery
    EXPECT_EQ(selectorCalls, 1);
    // Removal through a pointer to another base of the same object finds the same observers.
    const Screen* asScreen = screen.get();
    // Removing before the run loop drains also cancels the queued delivery, which is why
    // blockCalls stays 0.
    center.removeObserver(asScreen);
    ns::RunLoop::main().runUntilIdle();
    center.post("ThemeChangedNotificationName");
    ns::RunLoop::main().runUntilIdle();

    EXPECT_EQ(selectorCalls, 1);
    EXPECT_EQ(blockCalls, 0);
    // The token observer has no owner, so removing the screen leaves it, and it counts both posts.
    EXPECT_EQ(otherCalls, 2);
    center.removeObserver(token);
    center.post("ThemeChangedNotificationName");
    EXPECT_EQ(otherCalls, 2);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST_F(NotificationCenterTest, AnExpiredOwnerIsNotCalledAndIsDropped) {
    int calls = 0;
    auto screen = std::make_shared<Screen>();
    center.addObserver(screen, "DLBook_SORT_CHANGE", [&](const Notification&) { ++calls; });
    center.addObserverForName(
        "DLBook_SORT_CHANGE", Queue::Main, [&](const Notification&) { ++calls; }, screen);
    center.post("DLBook_SORT_CHANGE");  // one main-queue delivery pending
    EXPECT_EQ(calls, 1);
    // Releasing the owner before the queued delivery runs stops it from running at all.
    screen.reset();
    ns::RunLoop::main().runUntilIdle();
    center.post("DLBook_SORT_CHANGE");
    EXPECT_EQ(calls, 1);
    // A count of zero shows the expired owner's entries are dropped, not just skipped.
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST_F(NotificationCenterTest, HandlersMayAddRemoveAndPostDuringAPost) {
    auto a = std::make_shared<Screen>();
    auto b = std::make_shared<Screen>();
    std::vector<std::string> log;
    center.addObserver(a, "stopUpdateVantrel", [&](const Notification&) {
        log.push_back("a");
        center.removeObserver(b);
        center.addObserver(a, "stopUpdateVantrel", [&](const Notification&) { log.push_back("late"); });
        // The nested post runs to completion inside this handler, before the outer post goes on.
        center.post("aBookDownloadFinished");
    });
    center.addObserver(b, "stopUpdateVantrel", [&](const Notification&) { log.push_back("b"); });
    center.addObserver(a, "aBookDownloadFinished", [&](const Notification&) { log.push_back("nested"); });

    center.post("stopUpdateVantrel");
    // b, removed during the post, is not called, and "late", added during it, is not called for
    // this post either.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "nested"}));
    log.clear();
    // Removes only a's observer for this name; a's observers for stopUpdateVantrel stay.
    center.removeObserver(a.get(), "aBookDownloadFinished");
    center.post("aBookDownloadFinished");
    EXPECT_TRUE(log.empty());
}

TEST_F(NotificationCenterTest, ObjectFilterSelectsThePoster) {
    int calls = 0;
    auto screen = std::make_shared<Screen>();
    center.addObserver(
        screen, "downloadProgress", [&](const Notification&) { ++calls; },
        [](const std::any& object) {
            // The pointer form of any_cast gives null for another type or an empty any, so a post
            // without an object fails the filter.
            auto* name = std::any_cast<std::string>(&object);
            return name && *name == "诛仙";
        });
    center.post("downloadProgress", std::string("诛仙"));
    center.post("downloadProgress", std::string("凡人修仙传"));
    center.post("downloadProgress");
    EXPECT_EQ(calls, 1);
}

TEST_F(NotificationCenterTest, ConcurrentPostsAndRegistrationsAreSafe) {
    std::atomic<int> calls = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                auto owner = std::make_shared<Screen>();
                center.addObserver(owner, "FetchIntervalTimeChange", [&](const Notification&) { ++calls; });
                center.post("FetchIntervalTimeChange");
                if (i % 2) {
                    center.removeObserver(owner);
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // Each of 800 posts reaches at least the observer its thread just added, whose owner is still
    // alive; observers of other threads may be hit too, hence at least rather than exactly.
    EXPECT_GE(calls.load(), 800);
    // Owners of even iterations are never removed, only released as the loop moves on, so zero
    // shows the center drops expired observers by itself.
    EXPECT_EQ(center.observerCount(), 0u);
}

}  // namespace
