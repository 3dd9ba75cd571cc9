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

std::vector<ChapterListItem> titles(int count) {
    std::vector<ChapterListItem> items;
    for (int i = 1; i <= count; ++i) {
        items.emplace_back("第" + std::to_string(i) + "章");
    }
    return items;
}

ChapterListViewController* presentedList(ReaderHost& host) {
    auto* nav = dynamic_cast<ui::NavigationController*>(host.presentedViewController());
    return nav ? dynamic_cast<ChapterListViewController*>(nav->topViewController()) : nullptr;
}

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
    EXPECT_TRUE(list->isLocalChapter);
    EXPECT_EQ(list->currentChapter, 4);
    EXPECT_EQ(list->tableView()->indexPathForSelectedRow()->row, 4);

    list->didSelectRow(*list->tableView(), {0, 0});
    ui.advance(0.7);
    EXPECT_EQ(host->reports.back(), "section: 1 local");
    EXPECT_EQ(host->presentedViewController(), nullptr);
    kit::HUD::reset();
}

TEST(ChapterListOpening, FastSliderFramesScrollingAndRotation) {
    struct Case {
        const char* profile;
        int chapters;
        gfx::Rect frame;  // after the quarter turn
    };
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
        EXPECT_EQ(slider->maximumValue(), c.chapters - 1);
        EXPECT_EQ(slider->superview(), list->view().get());

        // A step of the slider puts its row at the bottom of the visible area.
        ui::TableView& table = *list->tableView();
        slider->setValue(50);
        slider->sendActionsForControlEvents(ui::ControlEventValueChanged);
        EXPECT_NEAR(table.rectForRow({0, 50}).maxY(), table.contentOffset().y + table.bounds().height(), 0.01)
            << c.profile;

        // A rotation builds the slider again.
        ns::NotificationCenter::defaultCenter().post(
            ui::ApplicationDidChangeStatusBarOrientationNotification);
        ui.pump();
        ASSERT_TRUE(list->progressSlider());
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
        host->dismissViewController(false);
        ui.pump();
    }
}
