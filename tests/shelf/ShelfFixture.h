#pragma once

// The running interface with the stand-in services answering, shelf books put on the shelf before
// the window is made, and (unless a test asks for the real one) a reading screen that only shows its
// book's name on a plain page, registered for these tests only.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SampleLibrary.h"
#include "core/AppSession.h"
#include "core/DataController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Label.h"
#include "reader/screen/LookChapterViewController.h"
#include "shelf/DLViewController.h"
#include "support/DownloadBooks.h"
#include "support/RunLoopWait.h"
#include "support/ScreensApp.h"
#include "support/ServicesFixture.h"

// The reading screen with the fields the shelf sets, showing only its book's name on a plain page:
// it reads no book.
class RecordingReader : public LookChapterViewController {
public:
    static std::weak_ptr<RecordingReader>& last() {
        static std::weak_ptr<RecordingReader> reader;
        return reader;
    }

    void viewDidLoad() override {
        ui::ViewController::viewDidLoad();
        view()->setBackgroundColor(gfx::Color(0.9, 0.2, 0.2));
        auto label = std::make_shared<ui::Label>(gfx::Rect{20, 100, 300, 30});
        label->setText(bookName);
        view()->addSubview(label);
    }
    void viewWillAppear(bool animated) override { ui::ViewController::viewWillAppear(animated); }
    void viewDidAppear(bool animated) override { ui::ViewController::viewDidAppear(animated); }
    void viewWillDisappear(bool animated) override { ui::ViewController::viewWillDisappear(animated); }
};

class ShelfFixture : public ::testing::Test {
public:
    using Shelving = std::function<void()>;

    void TearDown() override {
        kit::HUD::reset();
        m_app.reset();
        m_services.reset();
    }

    // Starts the interface; `shelving` runs once the database is ready, before the shelf loads.
    // The next start() keeps the application's own reading screen.
    void useRealReader() { m_realReader = true; }
    // The device profile of the next start() (a --device option).
    void useProfile(std::string profile) { m_profile = std::move(profile); }

    void start(const Shelving& shelving, std::vector<std::pair<std::string, ns::Value>> settings = {}) {
        m_services = std::make_unique<ScopedStandInServices>();
        ASSERT_TRUE(m_services->started());
        ScreensApp::Options options = ScreensApp::withSettings(std::move(settings));
        auto earlier = options.beforeLaunch;
        options.beforeLaunch = [earlier] {
            // The first-use hint is looked at on its own.
            ns::UserDefaults::standard().setBool("DLViewneedHelp", false);
            if (earlier) {
                earlier();
            }
        };
        options.beforeWindow = shelving;
        options.profile = m_profile;
        if (!m_realReader) {
            options.scenes.push_back({LookChapterViewController::kSceneIdentifier, [] {
                                          auto reader = std::make_shared<RecordingReader>();
                                          RecordingReader::last() = reader;
                                          return reader;
                                      }});
        }
        m_app = std::make_unique<ScreensApp>(options);
        kit::HUD::reset();
        kit::HUD::clearHistory();
        stub().requests().clear();
    }

    // Stops the stand-in services, the interface staying up.
    void stopServices() { m_services.reset(); }

    services::StandInServices& stub() { return m_services->services(); }
    ScreensApp& app() { return *m_app; }
    DLViewController& shelf() { return dynamic_cast<DLViewController&>(*m_app->top(0)); }
    ui::CollectionView& collection() { return shelf().collectionView(); }

    // A book of the stand-in on the shelf with `fetched` of `count` chapters stored as fetched.
    static std::shared_ptr<BookModel> shelve(int source,
                                             services::FixedBook which,
                                             std::int64_t fetched,
                                             std::int64_t count,
                                             services::StandInServices& services) {
        auto row = download_support::shelve(services.library().fixed(source, which));
        EXPECT_TRUE(row);
        if (row) {
            EXPECT_TRUE(DataController::updateDownloadCounts(row->bookPK, row->bookName, row->BookAuthor,
                                                             row->bookSource, fetched, count, 0));
            DataController::updateBookIsNew(row->bookName, row->BookAuthor, 0, row->bookSource);
        }
        return row;
    }

    // Fetches every chapter of the shelved stand-in book into its folder through the download
    // engine, so that the application's reading screen has pages to show, and reloads the shelf.
    // The row keeps the update time `shelve` gave it (and so its place in that order).
    void downloadWhole(const std::shared_ptr<BookModel>& row, int source, services::FixedBook which) {
        auto catalogue = download_support::fetchCatalogue(stub().library().fixed(source, which));
        ASSERT_TRUE(catalogue);
        download_support::enqueue(download_support::makeTask(*row, *catalogue, 0));
        ASSERT_TRUE(download_support::runUntil([] { return download_support::engineIdle(); }, 60));
        const std::int64_t fetched = DataController::getBookDownloadStatus(row->bookPK);
        ASSERT_GT(fetched, 0);
        ASSERT_TRUE(DataController::updateBookDownloadStatus(row->bookPK, fetched, 0));
        reload();
    }

    // The shelf reads its books again (as after an order change).
    void reload() {
        ns::NotificationCenter::defaultCenter().post("DLBook_SORT_CHANGE");
        app().ui().pump();
        collection().layoutIfNeeded();
    }

    ShelfBookCell* cell(int row) {
        collection().layoutIfNeeded();
        return dynamic_cast<ShelfBookCell*>(collection().cellForItem(ui::IndexPath{0, row}));
    }

    void tap(int row) {
        collection().layoutIfNeeded();
        shelf().didSelectItem(collection(), ui::IndexPath{0, row});
    }

    // Taps the right third of the page, a turn at a time, until the reader has stepped into
    // chapter `chapter` or `limit` taps were made.
    void tapPagesUntilChapter(LookChapterViewController& reader, std::int64_t chapter, int limit) {
        int taps = 0;
        while (reader.currentChapter < chapter && ++taps < limit) {
            app().ui().advance(0.35);
            app().ui().tap({330, 300});
            app().ui().advance(0.6);
        }
    }

    std::size_t hudCount(const std::string& text) {
        std::size_t count = 0;
        for (const auto& record : kit::HUD::history()) {
            count += record.text == text ? 1 : 0;
        }
        return count;
    }

    static AppSession& session() { return AppState::current()->session(); }

private:
    std::unique_ptr<ScopedStandInServices> m_services;
    std::unique_ptr<ScreensApp> m_app;
    bool m_realReader = false;
    std::string m_profile = "phone";
};
