// The tab shell and the rank pager inside the running interface: the start tab, the theme, the
// Spotlight search, the rank pages, and the swipe-back rule on its navigation stacks.
#include <gtest/gtest.h>

#include "app/MainViewController.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/ThemeColor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kit/FullscreenPopGesture.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TabBar.h"
#include "support/ScreensApp.h"

namespace {

constexpr size_t kShelfTab = 0;
constexpr size_t kRankTab = 2;
constexpr size_t kSearchTab = 3;
constexpr size_t kSettingsTab = 4;

// Stands in for the bookshelf screen: records what the tab shell asks of it.
class ShelfStandIn : public ui::ViewController, public MainTabViewController::BookshelfScreen {
public:
    explicit ShelfStandIn(std::vector<std::string>& log) : m_log(log) {}
    void backFromTxtViewController() override { m_log.push_back("backFromTxtViewController"); }
    void showTabBar() override { m_log.push_back("showTabBar"); }

private:
    std::vector<std::string>& m_log;
};

// Stands in for the search results screen.
class SearchResultsStandIn : public ui::ViewController, public MainTabViewController::SearchResultScreen {
public:
    void setKeyword(const std::string& keyword) override { this->keyword = keyword; }
    std::string keyword;
};

// Stands in for a rank list.
class RankStandIn : public ui::ViewController, public kit::PagerTabStripChildItem {
public:
    std::string titleForPagerTabStripViewController(kit::PagerTabStripViewController&) override {
        return "男频榜";
    }
};

void addShelfBook() {
    BookModel book;
    book.bookName = "雪中悍刀行";
    book.BookAuthor = "烽火戏诸侯";
    book.bookSource = 5;
    book.bookDownloadWebPath = "http://api.zhuishu.test/mix-toc/1";
    ASSERT_GT(DataController::addDL(book), 0);
}

}  // namespace

TEST(TabShell, OpensOnTheShelfTabOnlyWhenTheShelfHoldsABook) {
    struct Case {
        bool bookOnShelf;
        size_t tab;
    };
    for (const Case c : {Case{false, 2}, Case{true, 0}}) {
        SCOPED_TRACE(c.bookOnShelf);
        ScreensApp::Options options;
        if (c.bookOnShelf) {
            options.beforeWindow = addShelfBook;
        }
        ScreensApp app(options);
        EXPECT_EQ(app.tabs().selectedIndex(), c.tab);
        // The storyboard's first screen is the window's root, and the delegate's window is that one.
        EXPECT_EQ(app.delegate().window().get(), &app.window());
        EXPECT_EQ(app.window().rootViewController().get(), &app.tabs());
        ASSERT_EQ(app.tabs().viewControllers().size(), 5u);
        EXPECT_EQ(app.tabs().viewControllers()[1]->tabBarItem().title(), "分类");
        // Tabs whose screens nobody has registered yet still hold a navigation stack.
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(app.tab(i).viewControllers().size(), 1u) << i;
        }
    }
}

TEST(TabShell, LaunchTintsTheBarsInTheSavedThemeAndTheShellFollowsChanges) {
    ScreensApp app(ScreensApp::withSettings({{ThemeColor::kThemeSaveKey, "ThemeName_Yellow"}}));
    const gfx::Color yellow = Common::getColor("f8b500");
    EXPECT_EQ(ui::NavigationBar::appearance().barTintColor, yellow);
    EXPECT_EQ(ui::TabBar::appearance().tintColor, yellow);
    EXPECT_EQ(app.tabs().tabBar().tintColor(), yellow);
    EXPECT_EQ(app.tab(kRankTab).navigationBar().effectiveBarColor(), yellow);
    // The selected tab's item is drawn in the theme colour.
    gfx::ImagePtr screen = app.ui().screenshot();
    gfx::Rect item = app.tabs().tabBar().itemRect(kRankTab);
    gfx::Rect onScreen = app.tabs().tabBar().convertRectToView(item, nullptr);
    EXPECT_GT(UiDriver::inkPixels(screen, onScreen, gfx::Color::gray(0.97)), 50);
    bool yellowDrawn = false;
    for (double y = onScreen.minY(); y < onScreen.maxY() && !yellowDrawn; y += 0.5) {
        for (double x = onScreen.minX(); x < onScreen.maxX() && !yellowDrawn; x += 0.5) {
            yellowDrawn = UiDriver::near(UiDriver::pixelAt(screen, {x, y}), yellow, 0.03);
        }
    }
    EXPECT_TRUE(yellowDrawn);

    app.changeTheme("ThemeName_Green");
    const gfx::Color green = Common::getColor("49ce80");
    EXPECT_EQ(app.tabs().tabBar().tintColor(), green);
    EXPECT_EQ(app.tab(kRankTab).navigationBar().effectiveBarColor(), green);
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(app.ui().screenshot(), {300, 40}), green));
}

// The tabs whose screens are not built yet title their empty pages as the others do: white on the
// theme's bar, which follows a change of theme.
TEST(TabShell, EmptyTabsTitleWhiteOnTheThemesBar) {
    ScreensApp app(ScreensApp::withSettings({{ThemeColor::kThemeSaveKey, "ThemeName_Black"}}));
    const struct Tab {
        size_t index;
        const char* title;
    } empty[] = {{kShelfTab, "书架"}, {kSearchTab, "搜索"}};
    for (const Tab& tab : empty) {
        SCOPED_TRACE(tab.title);
        app.selectTab(tab.title);
        ASSERT_EQ(app.top(tab.index)->title(), tab.title);
        const ui::NavigationBar& bar = app.tab(tab.index).navigationBar();
        EXPECT_EQ(bar.effectiveTitleColor(), gfx::Color::white());
        EXPECT_EQ(bar.effectiveBarColor(), Common::getColor("333333"));
    }
    app.changeTheme("ThemeName_Green");
    for (const Tab& tab : empty) {
        EXPECT_EQ(app.tab(tab.index).navigationBar().effectiveBarColor(), Common::getColor("49ce80"))
            << tab.title;
    }
}

TEST(TabShell, SpotlightSearchClosesTheReaderAndOpensResultsInSimplifiedScript) {
    std::vector<std::string> log;
    auto results = std::make_shared<std::vector<std::shared_ptr<SearchResultsStandIn>>>();
    ScreensApp::Options options;
    options.scenes.push_back({"DLViewControllerNav", [&log] { return std::make_shared<ShelfStandIn>(log); }});
    options.scenes.push_back({"searchResultTableViewController", [results] {
                                  results->push_back(std::make_shared<SearchResultsStandIn>());
                                  return results->back();
                              }});
    ScreensApp app(options);
    ui::NavigationController& search = app.tab(kSearchTab);

    struct Case {
        std::any object;
        std::string keyword;
    };
    const Case cases[] = {
        {std::string("鬥破蒼穹"), "斗破苍穹"},
        {ns::Value(42), "42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        app.tabs().setSelectedIndex(kShelfTab);
        log.clear();
        size_t pushed = results->size();
        ns::NotificationCenter::defaultCenter().post(MainTabViewController::kShowSearchNotification,
                                                     c.object);
        // Nothing happens on the notification's own turn.
        EXPECT_EQ(app.tabs().selectedIndex(), kShelfTab);
        app.ui().wait(0.05);
        app.settle();
        EXPECT_EQ(log, (std::vector<std::string>{"backFromTxtViewController", "showTabBar"}));
        EXPECT_EQ(app.tabs().selectedIndex(), kSearchTab);
        ASSERT_EQ(results->size(), pushed + 1);
        EXPECT_EQ(results->back()->keyword, c.keyword);
        EXPECT_EQ(search.topViewController(), results->back().get());
        search.popToRootViewController(false);
    }

    // Without a keyword: tab 3, nothing pushed.
    app.tabs().setSelectedIndex(kShelfTab);
    ns::NotificationCenter::defaultCenter().post(MainTabViewController::kShowSearchNotification);
    app.ui().wait(0.05);
    app.settle();
    EXPECT_EQ(app.tabs().selectedIndex(), kSearchTab);
    EXPECT_EQ(search.viewControllers().size(), 1u);
    EXPECT_EQ(results->size(), 2u);
}

TEST(TabShell, SpotlightSearchWithoutItsScenesStillSelectsTheSearchTab) {
    ScreensApp app;
    // The next start-up registers it again.
    mainStoryboard().unregisterScene("searchResultTableViewController");
    ns::NotificationCenter::defaultCenter().post(MainTabViewController::kShowSearchNotification,
                                                 std::string("三体"));
    app.ui().wait(0.05);
    app.settle();
    EXPECT_EQ(app.tabs().selectedIndex(), kSearchTab);
    EXPECT_EQ(app.tab(kSearchTab).viewControllers().size(), 1u);
}

TEST(RankPager, ShowsTheFourRankListsMadeAnewForEachAsk) {
    int made = 0;
    ScreensApp::Options options;
    options.scenes.push_back({"manRankTableViewController", [&made] {
                                  ++made;
                                  return std::make_shared<RankStandIn>();
                              }});
    ScreensApp app(options);
    auto* pager = dynamic_cast<MainViewController*>(app.top(kRankTab));
    ASSERT_NE(pager, nullptr);
    app.selectTab("排行");
    EXPECT_TRUE(pager->isProgressiveIndicator);
    ui::SegmentedControl& strip = pager->segmentedControl();
    ASSERT_EQ(strip.numberOfSegments(), 4);
    const char* titles[] = {"男频榜", "女频榜", "热搜榜", "完结榜"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(strip.titleForSegment(i), titles[i]);
    }
    EXPECT_EQ(strip.tintColor(), gfx::Color::white());
    EXPECT_NE(dynamic_cast<RankStandIn*>(pager->pagerChildren()[0].get()), nullptr);
    EXPECT_EQ(made, 1);
    auto first = pager->pagerChildren()[0];
    pager->reloadPagerTabStripView();
    EXPECT_EQ(made, 2);
    EXPECT_NE(pager->pagerChildren()[0], first);

    // The bar's title font and colour.
    ui::NavigationBar& bar = app.tab(kRankTab).navigationBar();
    EXPECT_EQ(bar.effectiveTitleColor(), gfx::Color::white());
    EXPECT_EQ(bar.effectiveTitleFont().pointSize, 18);

    // The strip's titles are drawn white on the theme's bar.
    gfx::ImagePtr screen = app.ui().screenshot();
    gfx::Rect segment = strip.convertRectToView(strip.segmentRect(1), nullptr);
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(screen, {segment.minX() + 3, segment.midY()}),
                               Common::getColor("4bc8b6")));
    EXPECT_GT(UiDriver::inkPixels(screen, segment, Common::getColor("4bc8b6")), 30);
    // The selected one, filled with the strip's white, shows its title in the bar's colour.
    gfx::Rect selected = strip.convertRectToView(strip.segmentRect(0), nullptr).insetBy(3, 3);
    EXPECT_GT(UiDriver::inkPixels(screen, selected, gfx::Color::white()), 30);
}

TEST(SwipeBack, NeverBeginsWhileTheReaderIsInFront) {
    ScreensApp app;
    app.selectTab("设置");
    app.tapAndSettle("免责声明");
    ui::NavigationController& settings = app.tab(kSettingsTab);
    ASSERT_EQ(settings.viewControllers().size(), 2u);
    ASSERT_NE(kit::FullscreenPopGesture::recognizer(settings), nullptr);

    // A right swipe from the middle of the screen: the reader in front keeps the stack.
    app.delegate().setCurrentviewType(ViewType::Reader);
    app.ui().swipe({100, 300}, {330, 300}, 0.2);
    app.settle();
    EXPECT_EQ(settings.viewControllers().size(), 2u);

    // A left swipe never pops either.
    app.delegate().setCurrentviewType(ViewType::List);
    app.ui().swipe({330, 300}, {100, 300}, 0.2);
    app.settle();
    EXPECT_EQ(settings.viewControllers().size(), 2u);

    // On any other screen the same right swipe pops.
    app.ui().swipe({100, 300}, {330, 300}, 0.2);
    app.settle();
    EXPECT_EQ(settings.viewControllers().size(), 1u);
}
