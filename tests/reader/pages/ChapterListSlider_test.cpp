// The chapter list opened by the reading screen, and its upright fast slider.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/NotificationCenter.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "reader/ChapterListViewController.h"
#include "support/ReaderHost.h"
#include "support/UiDriver.h"

namespace {

// Item i − 1 holds the title for chapter i, so row indices are zero-based chapter numbers.
std::vector<ChapterListItem> titles(int count) {
    std::vector<ChapterListItem> items;
    for (int i = 1; i <= count; ++i) {
        items.emplace_back("第" + std::to_string(i) + "章");
    }
    return items;
}

ChapterListViewController* presentedList(ReaderHost& host) {
    // The list is presented wrapped in a navigation controller. The result is null if nothing is
    // presented or the top controller is not a chapter list.
    auto* nav = dynamic_cast<ui::NavigationController*>(host.presentedViewController());
    return nav ? dynamic_cast<ChapterListViewController*>(nav->topViewController()) : nullptr;
}

// Every edge is compared within 0.01, tolerating rounding in the frames computed after rotation.
bool near(const gfx::Rect& a, const gfx::Rect& b) {
    return std::abs(a.x() - b.x()) < 0.01 && std::abs(a.y() - b.y()) < 0.01 &&
           std::abs(a.width() - b.width()) < 0.01 && std::abs(a.height() - b.height()) < 0.01;
}

}  // namespace

TEST(ChapterListOpening, TheReadingScreenOpensTheListAndTakesTheChoiceBack) {
    UiDriver ui;
    auto host = std::make_shared<ReaderHost>();
    ui.show(host);
    host->book.catalogue = titles(12);
    host->book.currentChapter = 4;
    host->book.name = "书";
    host->book.contentType = 0;
    host->callDrawerView();
    EXPECT_EQ(host->presentedViewController(), nullptr) << "the list comes on the next turn";
    ui.advance(1);
    ChapterListViewController* list = presentedList(*host);
    ASSERT_TRUE(list);
    // With content type 0 the list marks the book as local.
    EXPECT_TRUE(list->isLocalChapter);
    EXPECT_EQ(list->currentChapter, 4);
    // The selected row is the host's currentChapter, row 4, which is the fifth title.
    EXPECT_EQ(list->tableView()->indexPathForSelectedRow()->row, 4);

    // Choosing row 0 reports section 1 after the 0.7 s advance, one above the row index, and the
    // list is dismissed.
    list->didSelectRow(*list->tableView(), {0, 0});
    ui.advance(0.7);
    EXPECT_EQ(host->reports.back(), "section: 1 local");
    EXPECT_EQ(host->presentedViewController(), nullptr);
    // The HUD is shared state, so it is reset before the next test.
    kit::HUD::reset();
}

TEST(ChapterListOpening, FastSliderFramesScrollingAndRotation) {
    struct Case {
        const char* profile;
        int chapters;
        gfx::Rect frame;  // after the quarter turn
    };
    // The turned frame keeps the same centre with width and height swapped. On the phone the
    // centre is (31.5 + 283.5, 353.5 + 10) = (315, 363.5), giving x = 315 − 10 = 305 and y = 363.5
    // − 283.5 = 80. The pad centre (708, 537) gives (698, 100).
    const Case cases[] = {
        // Phone 375 × 667: (31.5, 353.5, 567, 20) before the turn.
        {"phone", 100, {305, 80, 20, 567}},
        // Pad 768 × 1024: (271, 527, 874, 20) before the turn.
        {"pad", 3000, {698, 100, 20, 874}},
    };
    for (const Case& c : cases) {
        UiDriver ui(c.profile);
        auto host = std::make_shared<ReaderHost>();
        ui.show(host);
        host->book.catalogue = titles(c.chapters);
        host->book.currentChapter = 10;
        host->callDrawerView();
        ui.advance(1);
        ChapterListViewController* list = presentedList(*host);
        ASSERT_TRUE(list);
        ui::SliderPtr slider = list->progressSlider();
        ASSERT_TRUE(slider) << c.profile;
        EXPECT_TRUE(near(slider->frame(), c.frame)) << c.profile;
        EXPECT_EQ(slider->minimumValue(), 0);
        // The range ends at chapters − 1, so each slider value is a zero-based row.
        EXPECT_EQ(slider->maximumValue(), c.chapters - 1);
        EXPECT_EQ(slider->superview(), list->view().get());

        // A step of the slider puts its row at the bottom of the visible area.
        ui::TableView& table = *list->tableView();
        slider->setValue(50);
        slider->sendActionsForControlEvents(ui::ControlEventValueChanged);
        // Row 50's bottom must meet the bottom of the visible area: the content offset plus the
        // table's height.
        EXPECT_NEAR(table.rectForRow({0, 50}).maxY(), table.contentOffset().y + table.bounds().height(), 0.01)
            << c.profile;

        // A rotation builds the slider again.
        ns::NotificationCenter::defaultCenter().post(
            ui::ApplicationDidChangeStatusBarOrientationNotification);
        ui.pump();
        ASSERT_TRUE(list->progressSlider());
        // The slider is rebuilt: a new instance sits in the list's view and the old one is
        // detached.
        EXPECT_NE(list->progressSlider(), slider);
        EXPECT_EQ(slider->superview(), nullptr);
        EXPECT_EQ(list->progressSlider()->superview(), list->view().get());

        // A list that shrank since the slider was built never scrolls past its end.
        list->bookCellDetail = titles(3);
        table.reloadData();
        const double offset = table.contentOffset().y;
        list->progressSlider()->setValue(80);
        list->progressSlider()->sendActionsForControlEvents(ui::ControlEventValueChanged);
        EXPECT_EQ(table.contentOffset().y, offset) << c.profile;
        // Dismissing without animation ends the case before the next driver is built.
        host->dismissViewController(false);
        ui.pump();
    }
}

TEST(ChapterListOpening, DraggingTheUprightSliderThroughItsTurn) {
    UiDriver ui;
    auto host = std::make_shared<ReaderHost>();
    ui.show(host);
    host->book.catalogue = titles(2000);
    host->callDrawerView();
    ui.advance(1);
    ChapterListViewController* list = presentedList(*host);
    ASSERT_TRUE(list);
    ui::Slider& slider = *list->progressSlider();
    ui::TableView& table = *list->tableView();
    std::vector<float> sent;
    // The recorder keeps every value the slider sends on a change, so each case can check the last
    // one.
    slider.addAction(
        [&sent](ui::Control& control) { sent.push_back(static_cast<ui::Slider&>(control).value()); },
        ui::ControlEventValueChanged);

    // Down the screen is along the slider: from its top end, the thumb's travel is its track less
    // the thumb.
    const double travel = slider.trackRect().width() - slider.thumbRect().width();
    // The last value is 1999, the highest zero-based row of the 2000 titles.
    const double last = 1999;
    struct Case {
        double down;  // points the finger moves down the screen from the thumb's centre
        double value;
    };
    // A quarter of the travel gives 1999 / 4 = 499.75 and half gives 999.5. Full travel or more
    // clamps to 1999, and no movement must send nothing.
    for (const Case& c : {Case{travel / 4, last / 4}, Case{travel / 2, last / 2}, Case{travel, last},
                          Case{travel + 200, last}, Case{0, 0}}) {
        // The table sets the slider as it makes cells; each drag starts from the top.
        slider.setValue(0);
        sent.clear();
        const gfx::Rect thumb = slider.thumbRect();
        // Along the upright slider's frame in the list, from its top.
        const gfx::Point inList = slider.convertPointToView({thumb.midX(), thumb.midY()}, slider.superview());
        // Upright, the slider's own x axis runs down the list: the thumb's midX becomes a distance
        // below the frame's top, and its window x is the frame's centre.
        EXPECT_NEAR(inList.x, slider.frame().midX(), 0.01);
        EXPECT_NEAR(inList.y, slider.frame().y() + thumb.midX(), 0.01);
        const gfx::Point start = slider.convertPointToView({thumb.midX(), thumb.midY()}, nullptr);
        ui.touchDown(start);
        ui.touchMove({start.x, start.y + c.down / 2});
        ui.touchMove({start.x, start.y + c.down});
        ui.touchUp({start.x, start.y + c.down});
        if (c.down == 0) {
            EXPECT_TRUE(sent.empty()) << "a touch that does not move sends nothing";
            continue;
        }
        ASSERT_FALSE(sent.empty()) << c.down;
        EXPECT_NEAR(sent.back(), c.value, 0.05) << c.down;
        // Each step puts its row at the bottom of the list.
        const int row = static_cast<int>(sent.back());
        EXPECT_NEAR(table.rectForRow({0, row}).maxY(), table.contentOffset().y + table.bounds().height(),
                    0.01)
            << c.down;
        // Pumping between cases lets the scroll settle before the slider is reset.
        ui.pump();
    }
}

TEST(ChapterListOpening, AClosedListAndItsViewAreFreedWhileTheReaderGoesOn) {
    enum class Close { BackButton, ChosenChapter, PageDidFinish, AfterSliderAndRotation };
    for (Close close :
         {Close::BackButton, Close::ChosenChapter, Close::PageDidFinish, Close::AfterSliderAndRotation}) {
        const int route = static_cast<int>(close);
        UiDriver ui;
        auto host = std::make_shared<ReaderHost>();
        ui.show(host);
        host->book.catalogue = titles(2000);
        host->book.currentChapter = 1500;
        // Only this route uses content type 1, where choosing a row keeps the list open until the
        // page-finished notification arrives.
        host->book.contentType = close == Close::PageDidFinish ? 1 : 0;
        host->callDrawerView();
        ui.advance(1);
        ChapterListViewController* list = presentedList(*host);
        ASSERT_TRUE(list);
        // Weak references let the test see, once the list is closed, that nothing still owns the
        // list, its view, its table or its first slider.
        std::weak_ptr<ui::ViewController> weakList = list->sharedFromThis();
        std::weak_ptr<ui::View> weakView = list->view();
        std::weak_ptr<ui::View> weakTable = list->tableView();
        std::weak_ptr<ui::View> weakSlider = list->progressSlider();
        switch (close) {
            case Close::BackButton:
                ASSERT_TRUE(ui.tapView(*list->dismissButton()));
                break;
            case Close::ChosenChapter:
                list->didSelectRow(*list->tableView(), {0, 3});
                break;
            case Close::PageDidFinish:
                // No network in the tests: the list stays until the reader has the page.
                list->didSelectRow(*list->tableView(), {0, 3});
                ui.advance(1);
                ns::NotificationCenter::defaultCenter().post(
                    ChapterListViewController::kPageDidFinishNotification);
                break;
            case Close::AfterSliderAndRotation: {
                const gfx::Rect thumb = list->progressSlider()->thumbRect();
                const gfx::Point start =
                    list->progressSlider()->convertPointToView({thumb.midX(), thumb.midY()}, nullptr);
                // Swiping 100 points up from the thumb moves the slider before the rotation
                // rebuilds it.
                ui.swipe(start, {start.x, start.y - 100});
                ns::NotificationCenter::defaultCenter().post(
                    ui::ApplicationDidChangeStatusBarOrientationNotification);
                ui.pump();
                // comeBack is called with the dismiss button as sender, the same path as tapping
                // it.
                list->comeBack(*list->dismissButton());
                break;
            }
        }
        // The two seconds cover the dismissal and any deferred work before the references are
        // checked.
        ui.advance(2);
        EXPECT_EQ(host->presentedViewController(), nullptr) << route;
        EXPECT_TRUE(weakList.expired()) << route;
        EXPECT_TRUE(weakView.expired()) << route;
        EXPECT_TRUE(weakTable.expired()) << route;
        EXPECT_TRUE(weakSlider.expired()) << route;
        kit::HUD::reset();
    }
}
