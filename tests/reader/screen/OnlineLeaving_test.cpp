// Leaving an online book against the stand-in services: its position saved under the key it is
// looked up with, the add-to-shelf prompt after two chapter changes unless the book is on the shelf,
// and "确定" asking the detail screen below for the book 0.8 s after the pop.
#include <gtest/gtest.h>

#include "core/DataController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kit/HUD.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "reader/ChapterListViewController.h"
#include "reader/E_SettingTopBar.h"
#include "sources/requests/SourceTable.h"
#include "support/DownloadBooks.h"
#include "support/ReaderOpeners.h"
#include "support/ReaderServicesFixture.h"
#include "support/RunLoopWait.h"
#include "support/ServicesFixture.h"
#include "support/UiDriver.h"

namespace {

using services::FaultKind;
using services::ServiceRole;
using testsupport::runUntil;

// Each test gets its own UiDriver, and open replaces m_navigation. So only the screen from the
// latest open is on a stack, and popped always checks that stack.
class OnlineLeaving : public ReaderServicesFixture {
protected:
    // Opens the source's standard book at chapter 0 and waits for its first page. On a failed open
    // it records a test failure and returns null, which callers stop on with ASSERT_TRUE.
    std::shared_ptr<LookChapterViewController> open(int source) {
        auto screen = reader_support::standardOnlineReader(stub().library(), source, 0);
        EXPECT_TRUE(screen);
        if (!screen) {
            return nullptr;
        }
        m_navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        // In a window: the add-to-shelf prompt shows only there.
        m_ui->show(m_navigation);
        m_navigation->pushViewController(screen, false);
        // Asks for the view so the screen loads now, not at a later layout; the page wait below
        // relies on that.
        screen->view();
        // A non-fatal check: if the page never comes, open still clears the shelf and returns the
        // screen, and the caller's later checks fail.
        EXPECT_TRUE(waitForPage(*screen));
        // Off the shelf, whatever an earlier test of this process shelved under the same book.
        if (screen->onLineBookModel) {
            const std::int32_t source = screen->onLineBookModel->bookSource;
            // haveDL gives a positive key while a matching row is found, and each delDL removes
            // one row. The loop ends at the first key of 0 or less, or after ten deletions at
            // most.
            for (int i = 0; i < 10; ++i) {
                const auto pk = DataController::haveDL(screen->bookName, screen->bookAuthor, source);
                if (pk <= 0) {
                    break;
                }
                DataController::delDL(pk);
            }
        }
        return screen;
    }

    // The HUD is up while a chapter loads, so a page alone is not enough; the HUD must be gone
    // too.
    bool waitForPage(const LookChapterViewController& screen) {
        return runUntil([&] { return screen.pageOnScreen() != nullptr && !kit::HUD::isVisible(); });
    }

    // Each step must raise onLineLookChapter by exactly one over its value before that step, with
    // the HUD gone. For example, n = 2 from 0 waits for 1, then for 2. It returns false at the
    // first step whose wait runs out; n = 0 returns true at once.
    bool changeChapters(LookChapterViewController& screen, int n) {
        for (int i = 0; i < n; ++i) {
            const std::int64_t before = screen.onLineLookChapter();
            screen.gotoNextChapter();
            if (!runUntil(
                    [&] { return screen.onLineLookChapter() == before + 1 && !kit::HUD::isVisible(); })) {
                return false;
            }
        }
        return true;
    }

    // The key an online book's position is saved and looked up under.
    static std::string positionKey(const LookChapterViewController& screen, int source) {
        // A source row with an empty addressKey keys the position by the link interceptionLink
        // cuts from the book's download path. Otherwise every book of that source shares the row's
        // fixed key.
        const SourceInfo* row = sourceInfo(source);
        return row->addressKey.empty()
                   ? LookChapterViewController::interceptionLink(screen.onLineBookModel->bookDownloadWebPath)
                   : std::string(row->addressKey);
    }

    // Something other than this screen on top counts as popped, whether the screen was popped or
    // something was pushed over it.
    bool popped(const LookChapterViewController& screen) const {
        return m_navigation->topViewController() != &screen;
    }

    // Made as "phone" for each test's fixture. open shows the navigation stack in its window.
    std::unique_ptr<UiDriver> m_ui = std::make_unique<UiDriver>("phone");
    std::shared_ptr<ui::NavigationController> m_navigation;
};

}  // namespace

TEST_F(OnlineLeaving, ThePositionIsSavedUnderTheKeyItIsLookedUpWith) {
    for (int source : {1, 3, 4, 5, 6}) {
        SCOPED_TRACE(source);
        auto screen = open(source);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(changeChapters(*screen, 1));
        screen->homeExit();
        // homeExit saves the position after one chapter change, so the record names chapter 1.
        const auto& record = *screen->position().record();
        const std::string key = positionKey(*screen, source);
        EXPECT_EQ(record.bookPK, -10);
        EXPECT_EQ(record.bookName, screen->onLineBookModel->bookName);
        EXPECT_EQ(record.BookAuthor, screen->onLineBookModel->BookAuthor);
        EXPECT_EQ(record.bookDownloadFirstAddress, key);
        EXPECT_EQ(record.rScheduleChapter, 1);
        EXPECT_FALSE(record.rScheduleChapterName.empty());
        // The expected share comes from the same chapter index and the catalogue's size, through
        // the screen's own percentage function.
        EXPECT_EQ(record.rSchedulePercentage,
                  ReaderPosition::positionPercentage(
                      1, static_cast<std::int64_t>(screen->bookDetailSubDict.size())));
        const std::int64_t id = screen->position().recordId();
        // A nonzero id shows the save wrote a row.
        ASSERT_NE(id, 0);

        // The next visit finds the row and updates it.
        screen->comeBackBeforeviewController();
        auto again = open(source);
        ASSERT_TRUE(again);
        // Before the reopened screen saves anything, it already carries the id from the first
        // visit. After its own save the id is unchanged, so the row was updated and no second row
        // was inserted.
        EXPECT_EQ(again->position().recordId(), id);
        again->homeExit();
        EXPECT_EQ(again->position().recordId(), id);
        again->comeBackBeforeviewController();
    }
}

// The back button saves the page on screen: the saves of chapter loads store a chapter's first
// word, so a reader who turned pages finds them again only through this save.
TEST_F(OnlineLeaving, TheBackButtonSavesThePageOnScreen) {
    for (int source : {1, 3, 4, 5, 6}) {
        SCOPED_TRACE(source);
        auto screen = open(source);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(changeChapters(*screen, 1));
        // At least two pages, so that page 1 exists and its word is not the chapter's first.
        ASSERT_GT(screen->totalPages(), 1);
        m_ui->wait(0.35);
        screen->gotoNextPage();
        ASSERT_EQ(screen->currentPage(), 1);
        // The word the save should record: the count chapterTotalNumberWords gives for 1, plus
        // one. Being above 1 keeps it apart from the chapter-start save.
        const std::int64_t word = screen->chaptersTotalNumberWords(1) + 1;
        ASSERT_GT(word, 1);

        // The back button lives on the menu's top bar. The half-second wait lets the bar come in
        // before the tap.
        screen->menuViewShow();
        m_ui->wait(0.5);
        ASSERT_TRUE(screen->menus().topBar());
        m_ui->tapView(*screen->menus().topBar()->backButton());
        EXPECT_TRUE(screen->hasLeft());
        const auto saved = DataController::queryReadSchedule(screen->onLineBookModel->bookName,
                                                             screen->onLineBookModel->BookAuthor,
                                                             positionKey(*screen, source));
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->rScheduleChapter, 1);
        EXPECT_EQ(saved->rScheduleWordNumber, word);
        // Lets the pop finish before the next source opens.
        m_ui->wait(0.5);
    }
}

// Going to the background or back while the next chapter is still being asked for saves the
// chapter on screen, whose page the position's word belongs to: the one asked for was never shown.
TEST_F(OnlineLeaving, AChapterStillAskedForIsNotTheOneSaved) {
    struct Case {
        int source;
        ServiceRole role;
        bool back;
    };
    // Sources 1 and 5, each left once by going to the background (homeExit) and once by going
    // back.
    for (const Case c :
         {Case{1, ServiceRole::WebSearch, false}, Case{1, ServiceRole::WebSearch, true},
          Case{5, ServiceRole::ZhuiShuChapter, false}, Case{5, ServiceRole::ZhuiShuChapter, true}}) {
        SCOPED_TRACE(c.source);
        SCOPED_TRACE(c.back);
        auto screen = open(c.source);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(changeChapters(*screen, 1));
        // This first save, on chapter 1, is the baseline the later save must equal.
        screen->homeExit();
        const BookModel shown = *screen->position().record();
        ASSERT_EQ(shown.rScheduleChapter, 1);

        // Holds the next answer back for a second, so the request is still in flight when the
        // screen is left.
        stub().faults().failNext(1, {FaultKind::Delay, std::nullopt, 1.0}, c.role);
        screen->gotoNextChapter();
        // The index has already moved to 2 before any answer. The save below must still take the
        // page on screen from chapter 1.
        ASSERT_EQ(screen->currentChapter, 2);
        if (c.back) {
            screen->comeBackBeforeviewController();
        } else {
            screen->homeExit();
        }
        const auto saved = DataController::queryReadSchedule(screen->onLineBookModel->bookName,
                                                             screen->onLineBookModel->BookAuthor,
                                                             positionKey(*screen, c.source));
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->rScheduleChapter, 1);
        EXPECT_EQ(saved->rScheduleChapterName, shown.rScheduleChapterName);
        EXPECT_EQ(saved->rSchedulePercentage, shown.rSchedulePercentage);
        EXPECT_EQ(saved->rScheduleWordNumber, shown.rScheduleWordNumber);
        // The late answer passes; a screen still open shows it as usual.
        if (c.back) {
            runUntil([] { return false; }, 1.3);
        } else {
            // The backgrounded screen stays open and shows chapter 2 when the answer lands. It is
            // then left so the next case opens on a clean stack.
            EXPECT_TRUE(runUntil([&] { return screen->onLineLookChapter() == 2; }));
            screen->comeBackBeforeviewController();
        }
    }
}

TEST_F(OnlineLeaving, ThePromptAfterTwoChangesOffBooksNotOnTheShelf) {
    struct Case {
        const char* what;
        int changes;
        bool onShelf;
        bool prompt;
    };
    // Only two changes on a book off the shelf bring the prompt; one change, or a shelved book,
    // pops at once.
    const Case cases[] = {
        {"one change", 1, false, false},
        {"two changes", 2, false, true},
        {"two changes, on the shelf", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = open(4);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(changeChapters(*screen, c.changes));
        if (c.onShelf) {
            // addDL gives the new row's key, which must be positive.
            ASSERT_GT(DataController::addDL(*screen->onLineBookModel), 0);
        }
        screen->comeBackBeforeviewController();
        EXPECT_EQ(static_cast<bool>(screen->backAlert()), c.prompt);
        EXPECT_EQ(popped(*screen), !c.prompt);
        if (c.prompt) {
            EXPECT_EQ(screen->backAlert()->tag(), 1);
            EXPECT_EQ(screen->backAlert()->title(), "添加书籍");
            EXPECT_EQ(screen->backAlert()->message(), "喜欢就添加到书架吧~");
            EXPECT_EQ(screen->backAlert()->buttonTitleAtIndex(0), "取消");
            EXPECT_EQ(screen->backAlert()->buttonTitleAtIndex(1), "确定");
            // Another alert with the same tag is not the prompt.
            ui::AlertView other("提示", "", {}, std::string("返回"), {"刷新"});
            other.setTag(1);
            // A click on index 1 of this other alert neither pops the screen nor closes the
            // prompt, which is still there to dismiss next.
            screen->alertViewClickedButtonAtIndex(other, 1);
            EXPECT_FALSE(popped(*screen));
            screen->backAlert()->dismissWithClickedButtonIndex(0, false);
            EXPECT_TRUE(popped(*screen)) << "取消 pops too";
        }
        // Takes the book off the shelf again, so the next case starts off it.
        if (c.onShelf) {
            DataController::delDL(DataController::haveDL(screen->bookName, screen->bookAuthor,
                                                         screen->onLineBookModel->bookSource));
        }
    }
}

TEST_F(OnlineLeaving, SureAsksTheDetailScreenOfTheSourceForTheBookAfterThePop) {
    struct Case {
        int source;
        const char* name;
    };
    // Each source posts to its own notification name; source 6's name starts in lower case.
    const Case cases[] = {
        {1, "BookDetailDownLoad"},        {3, "SouGouBookDetailDownLoad"},  {4, "YiSouBookDetailDownLoad"},
        {5, "ZhuiShuBookDetailDownLoad"}, {6, "leiDianBookDetailDownLoad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = open(c.source);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(changeChapters(*screen, 2));
        std::vector<std::string> posted;
        // The shared int is the observer's identity; its raw pointer removes the observer at the
        // end.
        auto token = std::make_shared<int>(0);
        ns::NotificationCenter::defaultCenter().addObserver(token, c.name, [&](const ns::Notification& n) {
            const ns::Value* object = n.objectAs<ns::Value>();
            // The object must be a list of name and author, joined with "/". A missing object is
            // recorded as an empty string, which still fails the comparison.
            posted.push_back(object ? (*object)[0].stringValue() + "/" + (*object)[1].stringValue() : "");
        });
        screen->comeBackBeforeviewController();
        ASSERT_TRUE(screen->backAlert());
        // Index 1 is "确定". It pops at once and defers the post.
        screen->backAlert()->dismissWithClickedButtonIndex(1, false);
        EXPECT_TRUE(popped(*screen));
        // At 0.7 s nothing has been posted; by 0.9 s exactly one post has come, as the 0.8 s delay
        // requires.
        m_ui->wait(0.7);
        EXPECT_TRUE(posted.empty()) << "not before 0.8 s";
        m_ui->wait(0.2);
        EXPECT_EQ(posted, std::vector<std::string>{screen->bookName + "/" + screen->bookAuthor});
        ns::NotificationCenter::defaultCenter().removeObserver(token.get());
    }
}

TEST_F(OnlineLeaving, TheDrawerListsTheCatalogueOfAnOnlineBook) {
    auto screen = open(4);
    ASSERT_TRUE(screen);
    screen->callDrawerView();
    // Runs the presentation that callDrawerView starts, so the presented controller exists before
    // it is read.
    m_ui->pump();
    auto* navigation = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
    ASSERT_TRUE(navigation);
    auto* list = dynamic_cast<ChapterListViewController*>(navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->bookCellDetail.size(), screen->bookDetailSubDict.size());
    EXPECT_FALSE(list->isLocalChapter);
    EXPECT_FALSE(list->markBookModel);
    // The list's type matches source 4, the source opened here.
    EXPECT_EQ(list->chapterListType, 4);
    EXPECT_EQ(list->bookName, screen->bookName);
}
