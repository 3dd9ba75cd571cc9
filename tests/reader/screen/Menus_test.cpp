// The reading screen's menus: the middle tap's bars, the font and theme panel, the read settings,
// colour styles, brightness, night mode, the page slider and the chapter drawer.
#include <gtest/gtest.h>

#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "reader/ChapterListViewController.h"
#include "reader/E_SettingBottomBar.h"
#include "reader/E_SettingTopBar.h"
#include "reader/FontSettingView.h"
#include "reader/PageReadingViewController.h"
#include "reader/ReadSettingTableViewController.h"
#include "support/ReaderOpeners.h"
#include "support/UiDriver.h"

namespace {

std::shared_ptr<LookChapterViewController> openBook(UiDriver& ui, int chapters = 2) {
    reader_support::readingDefaults();
    auto screen = reader_support::freshFolderReader("菜单书", chapters, 40);
    ui.show(screen);
    ui.pump();
    return screen;
}

}  // namespace

TEST(Menus, TheMiddleTapTogglesBothBarsAndClosesOnlyAnOpenPanel) {
    UiDriver ui("phone");
    auto screen = openBook(ui);
    const double w = screen->view()->frame().width();
    const double h = screen->view()->frame().height();

    screen->menuViewShow();
    auto top = screen->settingToolBar();
    auto bottom = screen->settingBottomBar();
    ASSERT_TRUE(top);
    ASSERT_TRUE(bottom);
    EXPECT_EQ(top->superview(), screen->view().get());
    EXPECT_EQ(bottom->chapterTotalPage, screen->totalPages());
    EXPECT_EQ(bottom->chapterCurrentPage, screen->currentPage());
    ui.wait(0.5);
    EXPECT_EQ(top->frame(), (gfx::Rect{0, 0, w, 64})) << "slid in";
    EXPECT_EQ(bottom->frame(), (gfx::Rect{0, h - 100, w, 100}));

    screen->menuViewShow();
    EXPECT_FALSE(screen->settingToolBar());
    EXPECT_FALSE(screen->settingBottomBar());
    ui.wait(0.5);
    EXPECT_FALSE(top->superview()) << "slid out and gone";

    // The panel replaces the bars; a tap then closes only the panel.
    screen->menuViewShow();
    screen->showMoreSettingView();
    EXPECT_FALSE(screen->settingToolBar());
    EXPECT_FALSE(screen->settingBottomBar());
    auto panel = screen->fontPanel();
    ASSERT_TRUE(panel);
    ui.wait(0.5);
    EXPECT_EQ(panel->frame(), (gfx::Rect{0, h - 240, w, 240}));
    screen->menuViewShow();
    EXPECT_FALSE(screen->fontPanel());
    EXPECT_FALSE(screen->settingToolBar());

    // The read settings open only from the panel, which closes first.
    screen->moreButtonAction();
    EXPECT_FALSE(screen->presentedViewController());
    screen->showMoreSettingView();
    screen->moreButtonAction();
    EXPECT_FALSE(screen->fontPanel());
    auto* navigation = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(dynamic_cast<ReadSettingTableViewController*>(navigation->topViewController()));
}

TEST(Menus, ColourStylesBrightnessAndNightAreStored) {
    UiDriver ui("phone");
    auto screen = openBook(ui);
    auto& defaults = ns::UserDefaults::standard();
    screen->showMoreSettingView();
    auto panel = screen->fontPanel();
    ASSERT_TRUE(panel);
    struct Theme {
        std::int64_t button;
        float stored;
    };
    for (const Theme& t : {Theme{1, 0.0f}, Theme{9, 8.0f}, Theme{4, 3.0f}}) {
        screen->themeButtonAction(*panel, t.button);
        EXPECT_EQ(defaults.floatForKey("Corvanthe_readmodeal"), t.stored) << t.button;
        EXPECT_EQ(screen->currentReadBgNum(), static_cast<std::int32_t>(t.stored));
    }
    struct Bright {
        double slider;
        float stored;
    };
    for (const Bright& b : {Bright{1.0, 0.0f}, Bright{0.3, 0.7f}}) {
        screen->brightSlider(b.slider);
        EXPECT_NEAR(defaults.floatForKey("Corvanthe_Transoarency"), b.stored, 1e-6) << b.slider;
        ASSERT_TRUE(screen->brightnessWindow());
        EXPECT_NEAR(screen->brightnessWindow()->alpha(), b.stored, 1e-6);
    }
    screen->nightModelAction();
    EXPECT_EQ(defaults.stringForKey("NightModelKey"), "ThemeName_Night");
    screen->nightModelAction();
    EXPECT_EQ(defaults.stringForKey("NightModelKey"), "ThemeName_Normal");
}

TEST(Menus, TheSliderPageIsKeptInsideTheChapter) {
    UiDriver ui("phone");
    auto screen = openBook(ui);
    const std::int64_t pages = screen->totalPages();
    ASSERT_GT(pages, 2);
    struct Case {
        std::int64_t n;
        std::int64_t page;
    };
    for (const Case& c : {Case{2, 1}, Case{0, 0}, Case{pages + 5, pages - 1}, Case{1, 0}}) {
        screen->sliderToChapterPage(c.n);
        EXPECT_EQ(screen->currentPage(), c.page) << c.n;
        EXPECT_EQ(reader_support::pageText(*screen),
                  ns::toUtf16(screen->paginater()->stringOfPage(static_cast<std::uint64_t>(c.page))));
    }
    // The earlier slider: a fraction of exactly one half does not round up.
    screen->upfateChapterContent(2.5);
    EXPECT_EQ(screen->currentPage(), 1);
    screen->upfateChapterContent(2.51);
    EXPECT_EQ(screen->currentPage(), 2);
}

TEST(Menus, TheDrawerComesOnTheNextTurnWithTheBooksList) {
    UiDriver ui("phone");
    auto screen = openBook(ui, 4);
    screen->menuViewShow();
    screen->callDrawerView();
    EXPECT_FALSE(screen->settingToolBar());
    EXPECT_FALSE(screen->settingBottomBar());
    EXPECT_FALSE(screen->presentedViewController()) << "not before the next turn";
    ui.pump();
    auto* navigation = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
    ASSERT_TRUE(navigation);
    auto* list = dynamic_cast<ChapterListViewController*>(navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->bookCellDetail.size(), 4u);
    EXPECT_TRUE(list->isLocalChapter);
    EXPECT_EQ(list->markBookModel, screen->localBookModel);
    EXPECT_EQ(list->chapterListType, 0);
    EXPECT_EQ(list->bookName, screen->bookName);
    EXPECT_EQ(list->bookPath, screen->bookPath);
    EXPECT_EQ(list->delegate.lock().get(), static_cast<ChapterListDelegate*>(screen.get()));
}
