// What the reading screen of a downloaded shelf book presents over itself, driven by touches: the
// chapter list asked for while the forum page is still leaving belongs to the reading screen, shows
// whole (its 目录/书签 switch in the bar) and takes a swipe over it.
#include "ShelfFixture.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "reader/ChapterListViewController.h"
#include "reader/E_SettingBottomBar.h"
#include "reader/E_SettingTopBar.h"
#include "support/ReaderOpeners.h"

namespace {

using services::FixedBook;

class ReaderPresentationsTest : public ShelfFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReaderPresentationsTest, TheChapterListAskedForWhileTheForumPageLeavesStaysWholeUnderASwipe) {
    std::shared_ptr<BookModel> book;
    useRealReader();
    useProfile(GetParam());
    start([&] { book = shelve(3, FixedBook::Small, 0, 0, stub()); });
    downloadWhole(book, 3, FixedBook::Small);
    app().ui().advance(0.6);
    reader_support::readingDefaults();
    UiDriver& ui = app().ui();

    // The book opened from the shelf; a tap on the page's middle brings the bars.
    tap(0);
    ui.advance(2);
    std::shared_ptr<LookChapterViewController> reader = shelf().coverFlight().reader();
    ASSERT_TRUE(reader && reader->pageOnScreen());
    const gfx::Rect screen = app().window().bounds();
    ui.tap({screen.width() / 2, screen.height() / 2});
    ui.advance(0.5);
    std::shared_ptr<E_SettingTopBar> top = reader->menus().topBar();
    std::shared_ptr<E_SettingBottomBar> bottom = reader->menus().bottomBar();
    ASSERT_TRUE(top && bottom);

    // The forum page comes up; its close button sends it away, and at once, while it slides
    // out, the catalogue button underneath asks for the chapter list.
    ASSERT_TRUE(ui.tapView(*top->tieBaButton()));
    ui.advance(1);
    ASSERT_TRUE(reader->presentedViewController());
    std::weak_ptr<ui::ViewController> forum = reader->presentedViewController()->sharedFromThis();
    ui.longPress(*ui.findText("关闭"), 2);
    ASSERT_TRUE(forum.lock()->isBeingDismissed());
    ASSERT_TRUE(ui.tapView(*bottom->catalogueButton()));
    ui.advance(1);

    // A quick swipe to the right below the chapters: with no screen to go back to, nothing moves.
    ui.swipe({100, screen.height() * 0.75}, {250, screen.height() * 0.75 + 5}, 0.02);
    ui.advance(1);

    // The forum page is gone; the list is the reading screen's, on screen, with its switch.
    EXPECT_TRUE(forum.expired());
    auto* navigation = dynamic_cast<ui::NavigationController*>(reader->presentedViewController());
    ASSERT_TRUE(navigation);
    EXPECT_EQ(navigation->presentingViewController(), reader.get());
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    auto* list = dynamic_cast<ChapterListViewController*>(navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(app().window().subviews().back(), navigation->view());
    EXPECT_TRUE(ui.findText("目录"));
    EXPECT_TRUE(ui.findText("书签"));

    // The same swipe along the second row is the row's choice: the reading screen turns to that
    // chapter.
    ui::TableView& table = *list->tableView();
    const gfx::Point row =
        table.convertPointToView(table.rectForRow(ui::IndexPath::forRow(1, 0)).center(), nullptr);
    ui.swipe({100, row.y}, {250, row.y + 5}, 0.02);
    ui.advance(1);
    EXPECT_EQ(reader->presentedViewController(), nullptr);
    EXPECT_EQ(reader->currentChapter, 1);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ReaderPresentationsTest, ::testing::Values("phone", "phone-se", "pad"));

}  // namespace
