/*
 * Shared fixture for the download engine tests. It builds on ServicesFixture, installs a fresh
 * AppDelegate and database, creates the engine, and records every engine notice and HUD message
 * into vectors guarded by eventsLock, which tests read after waiting. shelve fetches a catalogue
 * and puts a row on the shelf; download and update turn that into a task with flag 0 or 1 and
 * queue it; waitIdle polls until the engine rests. TearDown requires the engine to be idle before
 * it removes the observers and the HUD, so each test is expected to leave no work running.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "sources/NetWork.h"
#include "sources/download/BookFolder.h"
#include "sources/download/IdleTimerHold.h"
#include "sources/requests/ChapterRequests.h"
#include "support/DownloadBooks.h"
#include "support/ServicesFixture.h"

// The stand-in services, a fresh application delegate and database, the shared engine, and a
// record of everything the engine posts and shows.
class EngineTest : public ServicesFixture {
protected:
    // One recorded notice. onMainThread and at let tests check which thread posted it and in what
    // order.
    struct Event {
        std::string name;
        ns::Value object;
        bool onMainThread = false;
        std::chrono::steady_clock::time_point at;
    };

    // folder() is worked out from the row each time it is called, so a change to the row's path,
    // as tests make, is reflected.
    struct Book {
        std::shared_ptr<BookModel> row;
        download_support::Catalogue catalogue;
        BookFolder folder() const { return BookFolder::atRelativePath(row->bookDownloadLocalPath); }
    };

    void SetUp() override {
        ServicesFixture::SetUp();
        ui::Application::shared().reset();
        delegate = std::make_shared<AppDelegate>();
        ui::Application::shared().setDelegate(delegate);
        download_support::prepareDatabase();
        NetWork::createNetWork();
        for (const char* name :
             {NetWork::kDownloadProgressNotification, NetWork::kBookDownloadFinishedNotification,
              NetWork::kBookUpdateFinishedNotification, NetWork::kStopUpdateNotification}) {
            // Observers on the Posting queue run on the posting thread while the notice is posted,
            // so ns::isMainThread() here reports that thread.
            tokens.push_back(ns::NotificationCenter::defaultCenter().addObserverForName(
                name, ns::NotificationCenter::Queue::Posting, [this](const ns::Notification& notification) {
                    const ns::Value* object = notification.objectAs<ns::Value>();
                    std::lock_guard guard(eventsLock);
                    // A notice without a Value object is recorded with an empty Value.
                    events.push_back({notification.name, object ? *object : ns::Value(), ns::isMainThread(),
                                      std::chrono::steady_clock::now()});
                }));
        }
        // The first callback counts HUD dismissals and the second collects error messages, both
        // under eventsLock.
        NetWork::setEngineHud({[this] {
                                   std::lock_guard guard(eventsLock);
                                   ++hudDismissals;
                               },
                               [this](const std::string& message) {
                                   std::lock_guard guard(eventsLock);
                                   hudErrors.push_back(message);
                               }});
    }

    void TearDown() override {
        // Waiting comes first, so no late notice reaches observers or a HUD that have already been
        // removed.
        EXPECT_TRUE(waitIdle()) << "the engine did not come to rest";
        for (const auto& token : tokens) {
            ns::NotificationCenter::defaultCenter().removeObserver(token);
        }
        NetWork::setEngineHud({});
        // Deliveries queued for the main thread run before the delegate goes.
        ns::RunLoop::main().runFor(0.05);
        ui::Application::shared().setDelegate(nullptr);
        ui::Application::shared().reset();
        ServicesFixture::TearDown();
    }

    bool waitIdle(double seconds = 60) {
        // Polls engineIdle until it holds or the given number of seconds has passed.
        return download_support::runUntil(download_support::engineIdle, seconds);
    }

    const services::SampleBook& sample(int source, services::FixedBook which) {
        return stub().library().fixed(source, which);
    }

    // A shelf book with its catalogue (the first `limit` chapters when given).
    Book shelve(const services::SampleBook& sample, std::optional<std::size_t> limit = std::nullopt) {
        Book book;
        auto catalogue = download_support::fetchCatalogue(sample);
        EXPECT_TRUE(catalogue) << sample.title;
        if (catalogue) {
            book.catalogue = limit ? catalogue->first(*limit) : *catalogue;
        }
        book.row = download_support::shelve(sample);
        EXPECT_TRUE(book.row) << sample.title;
        return book;
    }
    Book shelve(int source, services::FixedBook which, std::optional<std::size_t> limit = std::nullopt) {
        return shelve(sample(source, which), limit);
    }

    // Flag 0 builds a download task and flag 1 an update task; the task is returned after it has
    // been queued.
    std::shared_ptr<BookModel> download(const Book& book) {
        auto task = download_support::makeTask(*book.row, book.catalogue, 0);
        download_support::enqueue(task);
        return task;
    }
    std::shared_ptr<BookModel> update(const Book& book) {
        auto task = download_support::makeTask(*book.row, book.catalogue, 1);
        download_support::enqueue(task);
        return task;
    }

    // Copies the matching events under the lock. The title is the first element of an array
    // object, or else the object's own string; an empty book matches every title.
    std::vector<Event> eventsNamed(const std::string& name, const std::string& book = {}) {
        std::lock_guard guard(eventsLock);
        std::vector<Event> found;
        for (const Event& event : events) {
            if (event.name != name) {
                continue;
            }
            const std::string title =
                event.object.isArray() ? event.object[0].stringValue() : event.object.stringValue();
            if (book.empty() || title == book) {
                found.push_back(event);
            }
        }
        return found;
    }

    // The progress values posted for a book, in order.
    std::vector<std::int64_t> progressOf(const std::string& book) {
        std::vector<std::int64_t> values;
        for (const Event& event : eventsNamed(NetWork::kDownloadProgressNotification, book)) {
            values.push_back(ns::integerValue(event.object[3].stringValue()));
        }
        return values;
    }

    // Posts the delete synchronously on the calling thread, with allDelete false, so a single book
    // is deleted.
    void postDelete(const std::string& name, const std::string& author) {
        ns::NotificationCenter::defaultCenter().post(
            NetWork::kDeleteBookNotification, ns::Value::dictionary({{"delBookName", ns::Value(name)},
                                                                     {"delBookAuthor", ns::Value(author)},
                                                                     {"allDelete", ns::Value(false)}}));
    }

    // Counts the tasks still in the delegate's download queue.
    std::size_t queuedTasks() { return delegate->downloads().size(); }

    // The engine's error messages once there are `count` of them (what there is after a minute
    // otherwise): they come by the main queue.
    std::vector<std::string> hudErrorsOnceThereAre(std::size_t count) {
        std::vector<std::string> seen;
        // Returns the latest snapshot even when the count is never reached; callers compare it in
        // full.
        download_support::runUntil(
            [&] {
                std::lock_guard guard(eventsLock);
                seen = hudErrors;
                return seen.size() >= count;
            },
            60);
        return seen;
    }

    std::vector<std::string> downloadKeys() { return delegate->downloadList(); }

    std::shared_ptr<AppDelegate> delegate;
    std::vector<ns::ObserverToken> tokens;
    std::mutex eventsLock;
    std::vector<Event> events;
    // Guarded by eventsLock, like events and hudErrors.
    int hudDismissals = 0;
    std::vector<std::string> hudErrors;
};
