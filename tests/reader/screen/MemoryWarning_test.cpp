// The reading screen on a memory warning: the view stays while it is in the window; covered by the
// chapter list or another screen it goes, and comes back on the same chapter and page with one page
// view controller and one set of observers. Choices made in the list around the drop land; an
// online chapter still held is shown again without a request, a first load cut short is sent once
// more, and an answer to a request the drop ended changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/DataController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Strings.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/Window.h"
#include "reader/ChapterListViewController.h"
#include "reader/PageReadingViewController.h"
#include "sources/requests/SourceTable.h"
#include "support/ChangeSourceStandIn.h"
#include "support/DownloadBooks.h"
#include "support/ReaderOpeners.h"
#include "support/ReaderServicesFixture.h"
#include "support/RunLoopWait.h"
#include "support/ScopedAppState.h"
#include "support/ServicesFixture.h"
#include "support/UiDriver.h"

namespace {

using services::FaultKind;
using testsupport::runUntil;

// expectShowing demands exactly 1, so a reload that adds a second page view controller is caught.
int pageViewControllerChildren(const LookChapterViewController& screen) {
    int n = 0;
    for (const auto& child : screen.childViewControllers()) {
        n += dynamic_cast<ui::PageViewController*>(child.get()) != nullptr;
    }
    return n;
}

// The chapter list the drawer presents, once it covers the screen.
ChapterListViewController* presentDrawer(UiDriver& ui, LookChapterViewController& screen) {
    // Waits past the presentation duration so the list fully covers the screen.
    screen.callDrawerView();
    ui.pump();
    ui.wait(ui::ViewController::kPresentationDuration + 0.05);
    // nullptr unless a navigation controller is presented with the chapter list on top.
    auto* navigation = dynamic_cast<ui::NavigationController*>(screen.presentedViewController());
    return navigation ? dynamic_cast<ChapterListViewController*>(navigation->topViewController()) : nullptr;
}

// A folder book of `chapters` chapters, in the window on its first page.
std::shared_ptr<LookChapterViewController> openFolderBook(UiDriver& ui, const char* name, int chapters) {
    reader_support::readingDefaults();
    auto screen = reader_support::freshFolderReader(name, chapters, 40);
    ui.show(screen);
    ui.pump();
    return screen;
}

// What the screen shows: chapter, page and the page's text against the paginator's.
void expectShowing(const LookChapterViewController& screen, std::int64_t chapter, std::int64_t page) {
    EXPECT_EQ(screen.currentChapter, chapter);
    EXPECT_EQ(screen.currentPage(), page);
    ASSERT_TRUE(screen.pageOnScreen());
    ASSERT_TRUE(screen.paginater());
    EXPECT_EQ(reader_support::pageText(screen),
              ns::toUtf16(screen.paginater()->stringOfPage(static_cast<std::uint64_t>(page))));
    // One page view controller, its view inside the screen's view, and five page gestures;
    // gestures added a second time would raise the count.
    EXPECT_EQ(pageViewControllerChildren(screen), 1);
    EXPECT_EQ(screen.pageViewController()->view()->superview(), screen.viewIfLoaded());
    EXPECT_EQ(screen.pageGestures().size(), 5u);
}

}  // namespace

TEST(ScreenMemory, TheViewGoesOnlyWhenCoveredAndComesBackOnTheSamePlace) {
    enum class Cover { None, Drawer, Screen };
    struct Case {
        const char* what;
        Cover cover;
        bool dropped;
    };
    const Case cases[] = {
        {"in the window", Cover::None, false},
        {"under the chapter list", Cover::Drawer, true},
        {"under another screen", Cover::Screen, true},
    };
    UiDriver ui("phone");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = openFolderBook(ui, "内存书", 4);
        screen->currentChapter = 1;
        screen->loadLocalBookChapter(1, ChapterPage::First, 0, ChapterMove::Forward, false);
        screen->sliderToChapterPage(3);
        ui.pump();
        ASSERT_GT(screen->totalPages(), 3);
        // Held weakly: a dropped view is gone, while one that stays is the same object.
        const std::weak_ptr<ui::View> before = screen->view();
        // Baseline taken before covering, to show a reload registers no observer twice.
        const std::size_t observers = ns::NotificationCenter::defaultCenter().observerCount();

        if (c.cover == Cover::Drawer) {
            ASSERT_TRUE(presentDrawer(ui, *screen));
        } else if (c.cover == Cover::Screen) {
            screen->presentViewController(std::make_shared<ui::ViewController>(), false);
        }
        ui::ViewController::sendMemoryWarning();
        EXPECT_EQ(screen->viewDropped(), c.dropped);
        EXPECT_EQ(screen->isViewLoaded(), !c.dropped);
        if (c.dropped) {
            EXPECT_EQ(pageViewControllerChildren(*screen), 0);
            // The dropped view takes the brightness menu and ads controller with it; both are back
            // after the reload.
            EXPECT_FALSE(screen->menus().brightness());
            EXPECT_FALSE(screen->adsViewController());
        }
        if (c.cover != Cover::None) {
            screen->dismissViewController(false);
        }
        // The pump reloads the view once the cover is gone.
        ui.pump();

        ASSERT_TRUE(screen->isViewLoaded());
        EXPECT_EQ(before.expired(), c.dropped);
        if (!c.dropped) {
            EXPECT_EQ(before.lock(), screen->view());
        }
        EXPECT_EQ(screen->viewIfLoaded()->window(), &ui.window());
        // Slider values count from 1: sliderToChapterPage(3) left the screen on page index 2, and
        // it must return there.
        expectShowing(*screen, 1, 2);
        EXPECT_TRUE(screen->menus().brightness());
        EXPECT_TRUE(screen->adsViewController());
        if (c.cover != Cover::Drawer) {
            // The list's own observers would blur the count.
            EXPECT_EQ(ns::NotificationCenter::defaultCenter().observerCount(), observers)
                << "each observer registered once";
        }
        // Leaving ends this case's observers before the next case takes its baseline.
        screen->comeBackBeforeviewController();
    }
}

TEST(ScreenMemory, AChapterChosenInTheListAroundTheDropIsTheOneShown) {
    struct Case {
        const char* what;
        bool warningBeforeTheChoice;
    };
    const Case cases[] = {
        {"the view gone before the row is chosen", true},
        {"the view gone while the choice is handed over", false},
    };
    UiDriver ui("phone");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = openFolderBook(ui, "抽屉书", 5);
        screen->sliderToChapterPage(2);
        ChapterListViewController* list = presentDrawer(ui, *screen);
        ASSERT_TRUE(list);
        if (c.warningBeforeTheChoice) {
            ui::ViewController::sendMemoryWarning();
        }
        // Row 3 of section 0 picks chapter 3.
        list->didSelectRow(*list->tableView(), {0, 3});
        if (!c.warningBeforeTheChoice) {
            ui::ViewController::sendMemoryWarning();
        }
        // Either order ends with the view dropped while the choice is pending.
        ASSERT_TRUE(screen->viewDropped());
        // Waits past the list's hand-over delay so the choice reaches the screen.
        ui.wait(ChapterListViewController::kHandOverDelay + 0.05);
        ui.pump();

        EXPECT_FALSE(screen->presentedViewController()) << "the list closed";
        ASSERT_TRUE(screen->isViewLoaded());
        EXPECT_EQ(screen->viewIfLoaded()->window(), &ui.window());
        expectShowing(*screen, 3, 0);
        EXPECT_EQ(screen->pageOnScreen()->chapterNameLabel()->text(), screen->chapters()[3]);
        // The saved read position is looked up by name, author and the book's web path.
        DataController::BookRef saved = DataController::queryReadSchedule(
            screen->bookName, screen->bookAuthor,
            LookChapterViewController::interceptionLink(screen->localBookModel->bookDownloadWebPath));
        ASSERT_TRUE(saved);
        // The choice was also stored as the place to resume.
        EXPECT_EQ(saved->rScheduleChapter, 3);
        screen->comeBackBeforeviewController();
    }
}

namespace {

class OnlineMemory : public ReaderServicesFixture {
protected:
    // An online book at its chapter 1, pushed on a stack in the window; its first load sent, not
    // waited for. The request log starts with it.
    std::shared_ptr<LookChapterViewController> open(int source,
                                                    const std::function<void()>& beforePush = {}) {
        auto screen = reader_support::standardOnlineReader(stub().library(), source, 1);
        EXPECT_TRUE(screen);
        if (!screen) {
            return nullptr;
        }
        // The log is emptied before the push, so it starts with the first load; beforePush can set
        // faults before that load goes out.
        stub().requests().clear();
        if (beforePush) {
            beforePush();
        }
        m_navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        m_ui->show(m_navigation);
        m_navigation->pushViewController(screen, false);
        return screen;
    }

    bool waitForPage(const LookChapterViewController& screen) {
        return runUntil([&] { return screen.pageOnScreen() != nullptr && !kit::HUD::isVisible(); });
    }

    // Requests of the one service role that serves chapters for the source.
    std::size_t chapterRequests(int source) { return stub().requests().forRole(chapterRole(source)).size(); }

    // Source 1 maps to web search, 5 to ZhuiShuChapter, any other to LeiDian; the tests use 6.
    static services::ServiceRole chapterRole(int source) {
        switch (source) {
            case 1:
                return services::ServiceRole::WebSearch;
            case 5:
                return services::ServiceRole::ZhuiShuChapter;
            default:
                return services::ServiceRole::LeiDian;
        }
    }

    std::unique_ptr<UiDriver> m_ui = std::make_unique<UiDriver>("phone");
    std::shared_ptr<ui::NavigationController> m_navigation;
};

}  // namespace

TEST_F(OnlineMemory, AHeldChapterComesBackWithoutARequest) {
    struct Case {
        const char* what;
        bool pushed;
    };
    const Case cases[] = {
        {"a screen presented over the stack", false},
        {"a screen pushed on the stack (the forum page)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = open(6);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(waitForPage(*screen));
        // Slider value 2 is page index 1, checked after the reload.
        screen->sliderToChapterPage(2);
        const std::u16string page = reader_support::pageText(*screen);
        const std::int64_t chapter = screen->currentChapter;
        const std::size_t sent = chapterRequests(6);

        if (c.pushed) {
            m_navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
        } else {
            screen->presentViewController(std::make_shared<ui::ViewController>(), false);
        }
        ui::ViewController::sendMemoryWarning();
        ASSERT_TRUE(screen->viewDropped());
        if (c.pushed) {
            m_navigation->popViewController(false);
        } else {
            screen->dismissViewController(false);
        }
        m_ui->pump();

        ASSERT_TRUE(screen->isViewLoaded());
        EXPECT_EQ(screen->viewIfLoaded()->window(), &m_ui->window()) << "back in the stack";
        expectShowing(*screen, chapter, 1);
        EXPECT_EQ(reader_support::pageText(*screen), page);
        // Waits 0.3 s for any late request; the count must stay the same.
        runUntil([] { return false; }, 0.3);
        EXPECT_EQ(chapterRequests(6), sent);
    }
}

TEST_F(OnlineMemory, AChapterChosenInTheListWhileTheViewIsAwayIsAskedForOnce) {
    auto screen = open(6);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitForPage(*screen));
    ChapterListViewController* list = presentDrawer(*m_ui, *screen);
    ASSERT_TRUE(list);
    ui::ViewController::sendMemoryWarning();
    ASSERT_TRUE(screen->viewDropped());
    const std::size_t sent = chapterRequests(6);

    list->didSelectRow(*list->tableView(), {0, 3});
    m_ui->wait(ChapterListViewController::kHandOverDelay + 0.05);
    ASSERT_TRUE(runUntil([&] { return screen->onLineLookChapter() == 1 && !kit::HUD::isVisible(); }));
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_EQ(screen->viewIfLoaded()->window(), &m_ui->window());
    expectShowing(*screen, 3, 0);
    // Exactly one chapter request for the choice, though the view was away when it was made.
    EXPECT_EQ(chapterRequests(6), sent + 1);
}

TEST_F(OnlineMemory, AChangeOfSourceMadeWhileTheViewIsAwayIsShownAndClosesTheList) {
    ScopedAppState state;  // where the chosen sites are filed
    ChangeSourceStandIns lists;
    auto screen = open(1);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitForPage(*screen));
    screen->changeBookSource();
    m_ui->wait(ui::ViewController::kPresentationDuration + 0.05);
    ASSERT_EQ(lists.opened.size(), 1u);
    ui::ViewController::sendMemoryWarning();
    ASSERT_TRUE(screen->viewDropped());
    const std::size_t sent = chapterRequests(1);

    // Another site's entry for chapter 1: the entry of chapter 2 under chapter 1's title.
    ns::Value chosen = std::get<ns::Value>(screen->bookDetailSubDict[2]);
    chosen.set("text", lists.opened.back()->opening.current_ChaptetName);
    lists.opened.back()->choose(chosen);
    ASSERT_TRUE(runUntil([&] { return lists.opened.back()->closed; }));
    m_ui->wait(ui::ViewController::kPresentationDuration + 0.05);
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_EQ(screen->viewIfLoaded()->window(), &m_ui->window());
    expectShowing(*screen, 1, 0);
    EXPECT_EQ(chapterRequests(1), sent + 1);
    // Filed under "name@@@author" and the title of the chapter shown.
    EXPECT_TRUE(DataController::getBookChapterSourcesRecord(screen->bookName + "@@@" + screen->bookAuthor,
                                                            chosen["text"].stringValue()))
        << "filed under the chapter shown";
}

TEST_F(OnlineMemory, AFirstLoadCutShortIsSentOnceMoreAndItsLateAnswerChangesNothing) {
    auto screen = open(5, [&] {
        // Holds the next ZhuiShuChapter answer back 0.5 s, so the first load is still pending when
        // the view drops.
        stub().faults().failNext(1, {FaultKind::Delay, std::nullopt, 0.5},
                                 services::ServiceRole::ZhuiShuChapter);
    });
    ASSERT_TRUE(screen);
    ASSERT_TRUE(runUntil([&] { return chapterRequests(5) == 1; }));
    screen->presentViewController(std::make_shared<ui::ViewController>(), false);
    ui::ViewController::sendMemoryWarning();
    ASSERT_TRUE(screen->viewDropped());
    // The loading HUD goes with the dropped view.
    EXPECT_FALSE(kit::HUD::isVisible());

    // The late answer: no page, no view loaded for it.
    runUntil([] { return false; }, 1.0);
    EXPECT_TRUE(screen->viewDropped());
    EXPECT_FALSE(screen->pageOnScreen());

    screen->dismissViewController(false);
    ASSERT_TRUE(waitForPage(*screen));
    // The first request plus the one resent when the view came back.
    EXPECT_EQ(chapterRequests(5), 2u);
    expectShowing(*screen, 1, 0);
}

TEST_F(OnlineMemory, AChapterChangeOnItsWayKeepsTheViewUntilItIsShown) {
    auto screen = open(6);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitForPage(*screen));
    // The next chapter's answer is delayed 0.5 s, so the change is still in flight at the warning.
    stub().faults().failNext(1, {FaultKind::Delay, std::nullopt, 0.5}, services::ServiceRole::LeiDian);
    screen->gotoNextChapter();
    screen->presentViewController(std::make_shared<ui::ViewController>(), false);
    ui::ViewController::sendMemoryWarning();
    // A chapter change still on its way keeps the view loaded through the warning.
    EXPECT_FALSE(screen->viewDropped());
    ASSERT_TRUE(runUntil([&] { return screen->onLineLookChapter() == 1 && !kit::HUD::isVisible(); }));
    EXPECT_EQ(screen->currentChapter, 2);
    screen->dismissViewController(false);
    expectShowing(*screen, 2, 0);
}
