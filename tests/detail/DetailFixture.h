#pragma once

// The running interface with the stand-in services answering, and the detail screens opened on a
// navigation stack as a list opens them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "SampleLibrary.h"
#include "ServiceRole.h"
#include "core/BookSource.h"
#include "core/DataController.h"
#include "detail/BookCaching.h"
#include "detail/DetailCollectionViewController.h"
#include "detail/DetailFirstCollectionViewCell.h"
#include "detail/DetailMember.h"
#include "detail/DetailSecondCollectionViewCell.h"
#include "platform/kit/HUD.h"
#include "platform/kit/Toast.h"
#include "platform/ui/NavigationController.h"
#include "sources/NetWork.h"
#include "support/RunLoopWait.h"
#include "support/ScreensApp.h"
#include "support/ServicesFixture.h"

// One member of the four: its source, the stand-in's role for it and its second id's use.
struct DetailCase {
    BookSource source;
    int code;
    services::ServiceRole role;
};

inline const std::vector<DetailCase>& detailCases() {
    static const std::vector<DetailCase> cases = {
        {BookSource::SouGou, 3, services::ServiceRole::SouGou},
        {BookSource::YiSou, 4, services::ServiceRole::YiSou},
        {BookSource::ZhuiShu, 5, services::ServiceRole::ZhuiShu},
        {BookSource::LeiDian, 6, services::ServiceRole::LeiDian},
    };
    return cases;
}

// One row of a shelf book's cache table: the book's row as the case has it, the queue, the screen
// in front, and what the cache action does then.
struct ShelfBranch {
    const char* what;
    std::int64_t fetched;
    std::int64_t storedCount;
    bool keyQueued;
    bool readerInFront;
    CacheOutcome outcome;
    // The kind of the task queued; nothing when none is.
    std::optional<std::int64_t> downLoadType;
    // The toast shown; nullptr for none.
    const char* toast;
};

class DetailFixture : public ::testing::Test {
public:
    void SetUp() override { start("phone"); }

    void start(const std::string& profile) {
        m_app.reset();
        // The services of an earlier start go first: their end undoes what the new ones set up.
        m_services.reset();
        m_services = std::make_unique<ScopedStandInServices>();
        ASSERT_TRUE(m_services->started());
        ScreensApp::Options options;
        options.profile = profile;
        m_app = std::make_unique<ScreensApp>(options);
        kit::HUD::reset();
        kit::HUD::clearHistory();
        stub().requests().clear();
    }

    void TearDown() override {
        kit::HUD::reset();
        m_app.reset();
        m_services.reset();
    }

    ScreensApp& app() { return *m_app; }
    UiDriver& ui() { return m_app->ui(); }
    services::StandInServices& stub() { return m_services->services(); }

    ui::NavigationController& navigation() {
        return dynamic_cast<ui::NavigationController&>(*app().tabs().selectedViewController());
    }

    // The ids of one of the sample library's fixed books on the source.
    std::array<std::string, 2> idsOf(int code, services::FixedBook which = services::FixedBook::Standard) {
        std::string id = services::SampleLibrary::fixedId(code, which);
        std::string second = code == 3 ? services::SampleLibrary::secondIdFor(3, id) : "";
        return {id, second};
    }

    // A new screen of the member from the storyboard with its opening properties.
    std::shared_ptr<DetailCollectionViewController> make(BookSource source,
                                                         const std::array<std::string, 2>& ids,
                                                         const std::string& name = "墨页试读") {
        auto screen = std::dynamic_pointer_cast<DetailCollectionViewController>(
            mainStoryboard().instantiate(std::string(sourceInfo(source).detailScene)));
        EXPECT_TRUE(screen);
        if (screen) {
            screen->setOpeningIds(ids[0], ids[1]);
            screen->bookName = name;
        }
        return screen;
    }

    // Pushes the screen and waits until its loading ring was completed (or a failure showed) and
    // `also` holds.
    void open(const std::shared_ptr<DetailCollectionViewController>& screen,
              const std::function<bool()>& also = {}) {
        navigation().pushViewController(screen, false);
        ui().pump();
        waitLoaded(also);
    }

    // The deadline only guards against a hang: a large catalogue under the sanitizers on a busy
    // machine takes tens of seconds.
    void waitLoaded(const std::function<bool()>& also = {}) {
        ASSERT_TRUE(testsupport::runUntil([&] { return loadingEnded() && (!also || also()); }, 90));
        ui().pump();
    }

    static bool loadingEnded() {
        for (const auto& shown : kit::HUD::history()) {
            if ((shown.kind == kit::HUDKind::Progress && shown.progress >= 1) ||
                shown.kind == kit::HUDKind::Error) {
                return true;
            }
        }
        return false;
    }

    // The targets the stand-in received for one service, in order.
    std::vector<std::string> targets(services::ServiceRole role) {
        std::vector<std::string> list;
        for (const auto& request : stub().requests().forRole(role)) {
            list.push_back(request.target);
        }
        return list;
    }

    // Back to the list, and the requests still running ended before the next case.
    void leave() {
        navigation().popToRootViewController(false);
        ui().pump();
        ui().wait(0.6);
        kit::HUD::reset();
    }

    // A task in front of the queue, so that the actions queue behind it and start no engine.
    void holdQueue() {
        auto front = std::make_shared<BookModel>();
        front->bookName = "排队中";
        front->BookAuthor = "某人";
        queue().setTasks({front});
        queue().setKeys({"排队中_某人_5"});
    }

    DownloadQueue& queue() { return app().delegate().appState().downloads(); }

    // Puts the book on the shelf as the case has it (fetched and stored counts, a folder path),
    // holds the queue with the book's key in it when the case queues it, sets the screen in front,
    // and empties the message histories; the row's id.
    std::int64_t prepareShelfBranch(const ShelfBranch& c,
                                    const std::string& name,
                                    const std::string& author,
                                    std::int64_t source) {
        BookModel shelf;
        shelf.bookName = name;
        shelf.BookAuthor = author;
        shelf.bookSource = source;
        shelf.bookDownloadLocalPath = kShelfBranchPath;
        shelf.bookSubCount = c.storedCount;
        const std::int64_t pk = DataController::addDL(shelf);
        EXPECT_GT(pk, 0);
        DataController::updateBookDownloadStatus(pk, c.fetched, 0);
        holdQueue();
        if (c.keyQueued) {
            queue().setKeys({"排队中_某人_5", NetWork::downloadKey(name, author, source)});
        }
        app().delegate().appState().session().setCurrentviewType(c.readerInFront ? ViewType::Reader
                                                                                 : ViewType::Detail);
        kit::Toast::reset();
        kit::HUD::clearHistory();
        return pk;
    }
    // The toast, the task queued behind the held one and "暂无更新", as the case expects.
    void expectShelfBranch(const ShelfBranch& c, std::int64_t pk) {
        EXPECT_EQ(kit::Toast::history().size(), c.toast ? 1u : 0u);
        if (c.toast && !kit::Toast::history().empty()) {
            EXPECT_EQ(kit::Toast::history()[0].text, c.toast);
        }
        EXPECT_EQ(queue().size(), c.downLoadType ? 2u : 1u);
        if (c.downLoadType && queue().size() == 2) {
            auto task = queue().tasks().back();
            EXPECT_EQ(task->downLoadType, *c.downLoadType);
            EXPECT_EQ(task->bookPK, pk);
            EXPECT_EQ(task->bookDownloadLocalPath, kShelfBranchPath);
        }
        const bool noUpdateShown =
            !kit::HUD::history().empty() && kit::HUD::history().back().text == "暂无更新";
        EXPECT_EQ(noUpdateShown, c.outcome == CacheOutcome::NoUpdate);
    }
    static constexpr const char* kShelfBranchPath = "BooksDownloads/shelf20160101000000";

    static std::size_t foldersIn(const std::string& directory) {
        std::error_code error;
        std::size_t count = 0;
        for (auto it = std::filesystem::directory_iterator(directory, error);
             !error && it != std::filesystem::directory_iterator(); ++it) {
            ++count;
        }
        return count;
    }

    static DetailFirstCollectionViewCell* head(DetailCollectionViewController& screen) {
        return dynamic_cast<DetailFirstCollectionViewCell*>(screen.collectionView().cellForItem({0, 0}));
    }
    static DetailSecondCollectionViewCell* summary(DetailCollectionViewController& screen) {
        return dynamic_cast<DetailSecondCollectionViewCell*>(screen.collectionView().cellForItem({1, 0}));
    }

private:
    std::unique_ptr<ScopedStandInServices> m_services;
    std::unique_ptr<ScreensApp> m_app;
};
