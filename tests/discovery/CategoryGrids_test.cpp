// The category pager and its grids: the screen rule of each grid on each device, the icons, the
// strip's titles, the source-5 index against the stand-in services, what a tap opens, the theme.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/MainStoryboard.h"
#include "core/ThemeColor.h"
#include "discovery/BrowseLists.h"
#include "discovery/CateCollectionViewController.h"
#include "discovery/CateMainViewController.h"
#include "discovery/CategoryGrids.h"
#include "discovery/DiscoveryScenes.h"
#include "discovery/SouGouCateCollectionViewCell.h"
#include "discovery/SouGouCateCollectionViewController.h"
#include "discovery/ZhuiShuCateCollectionViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Window.h"
#include "support/RunLoopWait.h"
#include "support/ServicesFixture.h"
#include "support/UiDriver.h"

using category_grids::Grid;
using services::FaultKind;
using services::ServiceRole;

// Insets, spacing and item sizes per grid and screen; the columns a row holds follow from them.
TEST(CategoryGridMetrics, FollowTheScreenRule) {
    // Each row names a grid and a screen, the metrics expected from metricsFor, and the column
    // count that those metrics must fit across the screen's width.
    struct Case {
        const char* name;
        Grid grid;
        gfx::Size screen;
        bool pad;
        gfx::EdgeInsets insets;
        double spacing;
        gfx::Size item;
        int columns;
    };
    // Worked example for the first row: the room is 375 - 24 - 24 = 327, and (327 + 24) / (93 +
    // 24) = 351 / 117 = 3 columns. For "source 6 375 wide", (365 + 5) / (172.5 + 5) ≈ 2.08, which
    // truncates to 2.
    const Case cases[] = {
        {"index 375x667", Grid::ZhuiShuIndex, {375, 667}, false, {10, 24, 24, 24}, 24, {93, 53}, 3},
        {"index 414x736", Grid::ZhuiShuIndex, {414, 736}, false, {10, 10, 10, 10}, 10, {91, 53}, 4},
        {"index 320x568", Grid::ZhuiShuIndex, {320, 568}, false, {10, 10, 10, 10}, 10, {93, 53}, 3},
        {"index 320x480", Grid::ZhuiShuIndex, {320, 480}, false, {10, 10, 10, 10}, 10, {93, 53}, 3},
        {"index pad", Grid::ZhuiShuIndex, {768, 1024}, true, {10, 15, 15, 15}, 15, {135.6, 53}, 5},
        {"source 3 375x667", Grid::SouGou, {375, 667}, false, {10, 24, 24, 24}, 24, {93, 145}, 3},
        {"source 3 414x736", Grid::SouGou, {414, 736}, false, {10, 10, 10, 10}, 10, {91, 145}, 4},
        {"source 3 pad", Grid::SouGou, {768, 1024}, true, {10, 15, 15, 15}, 15, {135.6, 208.67}, 5},
        {"source 6 375 wide", Grid::LeiDian, {375, 667}, false, {5, 5, 5, 5}, 5, {172.5, 48}, 2},
        {"source 4 414 wide", Grid::YiSou, {414, 736}, false, {5, 5, 5, 5}, 5, {192, 48}, 2},
        {"source 6 pad", Grid::LeiDian, {768, 1024}, true, {5, 5, 5, 5}, 5, {135.6, 50}, 5},
    };
    for (const Case& c : cases) {
        // Labels any failure inside the loop with the row's name, so one failing row can be told
        // apart from the rest.
        SCOPED_TRACE(c.name);
        const category_grids::Metrics m = category_grids::metricsFor(c.grid, c.screen, c.pad);
        EXPECT_DOUBLE_EQ(m.insets.top, c.insets.top);
        EXPECT_DOUBLE_EQ(m.insets.left, c.insets.left);
        EXPECT_DOUBLE_EQ(m.insets.bottom, c.insets.bottom);
        EXPECT_DOUBLE_EQ(m.insets.right, c.insets.right);
        EXPECT_DOUBLE_EQ(m.spacing, c.spacing);
        // The fractional widths, such as 135.6 and 208.67, are compared with a tolerance rather
        // than exactly.
        EXPECT_NEAR(m.item.width, c.item.width, 1e-9);
        EXPECT_NEAR(m.item.height, c.item.height, 1e-9);
        // The room is the width left after the side insets. n items need only n - 1 gaps, so one
        // spacing is added before dividing by item plus spacing.
        const double room = c.screen.width - m.insets.left - m.insets.right;
        // The 1e-9 keeps a quotient that should land exactly on a whole number, as in 351 / 117,
        // from truncating one column short.
        const int columns = static_cast<int>((room + m.spacing) / (m.item.width + m.spacing) + 1e-9);
        EXPECT_EQ(columns, c.columns);
    }
}

// Icons follow the index; "游戏" and "网游" of source 3 share one.
TEST(CategoryGridMetrics, IconsFollowTheIndex) {
    // The name lists per grid have fixed lengths. The SouGou count is asserted because the loop
    // below walks exactly 19 indices.
    EXPECT_EQ(category_grids::namesOf(Grid::LeiDian).size(), 20u);
    EXPECT_EQ(category_grids::namesOf(Grid::YiSou).size(), 17u);
    ASSERT_EQ(category_grids::namesOf(Grid::SouGou).size(), 19u);
    // Indices 9 and 14 are the pair that shares icon "209".
    EXPECT_EQ(category_grids::iconOf(Grid::SouGou, 9), "209");
    EXPECT_EQ(category_grids::iconOf(Grid::SouGou, 14), "209");
    // No SouGou entry may use "214", and every icon name must resolve to a loadable image.
    for (size_t i = 0; i < 19; ++i) {
        EXPECT_NE(category_grids::iconOf(Grid::SouGou, i), "214");
        EXPECT_TRUE(gfx::Image::named(category_grids::iconOf(Grid::SouGou, i))) << i;
    }
    // The LeiDian and YiSou grids take "s"-prefixed icon names by index.
    EXPECT_EQ(category_grids::iconOf(Grid::LeiDian, 10), "s10");
    EXPECT_EQ(category_grids::iconOf(Grid::YiSou, 10), "s10");
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_TRUE(gfx::Image::named(category_grids::iconOf(Grid::LeiDian, i))) << i;
    }
    EXPECT_TRUE(gfx::Image::named("cate_bg"));
}

class CategoryGridsTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        // Without this registration, mainStoryboard cannot instantiate the scene identifiers these
        // tests use.
        registerDiscoveryScenes(mainStoryboard());
        kit::HUD::reset();
        // Clearing the history lets the failure test count only the messages it caused.
        kit::HUD::clearHistory();
    }
    void TearDown() override {
        // Detaching the root releases the shown screens before the services go down. Removing the
        // theme key returns later tests to the default theme.
        m_ui.window().setRootViewController(nullptr);
        ns::UserDefaults::standard().removeObjectForKey(ThemeColor::kThemeSaveKey);
        ServicesFixture::TearDown();
    }
    template <class Screen>
    std::shared_ptr<Screen> showScene(const char* identifier) {
        // If the cast fails, the check is non-fatal and the null screen is still wrapped and
        // returned, so a caller that dereferences it crashes.
        auto screen = std::dynamic_pointer_cast<Screen>(mainStoryboard().instantiate(identifier));
        EXPECT_NE(screen, nullptr);
        m_nav = std::make_shared<ui::NavigationController>(screen);
        m_ui.show(m_nav);
        return screen;
    }
    void waitForIndex(ZhuiShuCateCollectionViewController& index) {
        // Pumps the UI until the index's pull-to-refresh header stops. Failing here ends only this
        // helper, not the calling test.
        ASSERT_TRUE(testsupport::runUntil([&] {
            m_ui.pump();
            return !index.refreshHeader->isRefreshing();
        }));
    }

    UiDriver m_ui;
    std::shared_ptr<ui::NavigationController> m_nav;
};

// The strip shows the three grids, the first two under the same title.
TEST_F(CategoryGridsTest, ThePagerStripReadsItsThreeTitles) {
    auto pager = showScene<CateMainViewController>(CateMainViewController::kSceneIdentifier);
    // The strip holds exactly three children, in the order the titles below expect.
    ASSERT_EQ(pager->pagerChildren().size(), 3u);
    std::vector<std::string> titles;
    for (const auto& child : pager->pagerChildren()) {
        titles.push_back(
            dynamic_cast<kit::PagerTabStripChildItem&>(*child).titleForPagerTabStripViewController(*pager));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"详细分类", "详细分类", "精品分类"}));
    // The second grid shows source 6 and the third does not, though both are the same controller
    // class.
    EXPECT_TRUE(dynamic_cast<CateCollectionViewController&>(*pager->pagerChildren()[1]).isLeiDianSource());
    EXPECT_FALSE(dynamic_cast<CateCollectionViewController&>(*pager->pagerChildren()[2]).isLeiDianSource());
    // A SouGou grid built on its own still reports its title against this pager, even though the
    // strip does not hold it.
    SouGouCateCollectionViewController souGou;
    EXPECT_EQ(souGou.titleForPagerTabStripViewController(*pager), "热门分类");
}

// The selected segment is filled with the strip's white: its title is drawn in the bar's colour,
// which follows a change of theme (in white it could not be read).
TEST_F(CategoryGridsTest, TheSelectedTitleShowsInTheBarsColour) {
    auto pager = showScene<CateMainViewController>(CateMainViewController::kSceneIdentifier);
    m_ui.pump();
    ui::SegmentedControl& strip = pager->segmentedControl();
    ASSERT_EQ(strip.selectedSegmentIndex(), 0);
    for (const char* theme : {"ThemeName_Green", "ThemeName_Black"}) {
        SCOPED_TRACE(theme);
        // Saving the theme name and then posting the change notification is what makes the bar and
        // the strip recolour.
        ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey, theme);
        ns::NotificationCenter::defaultCenter().post(ThemeColor::kThemeChangedNotification);
        m_ui.pump();
        // Reads the current theme's "Title" colour, which both the bar and the selected title must
        // match.
        const gfx::Color bar = ThemeColor::colorNamed(std::nullopt, "Title");
        EXPECT_EQ(m_nav->navigationBar().effectiveBarColor(), bar);
        EXPECT_EQ(strip.titleTextAttributes(ui::ControlStateSelected).foregroundColor, bar);
        // The segment's rect is converted to window coordinates to match the screenshot. It is
        // inset by 3 points to keep the segment's border out of the pixel count.
        const gfx::Rect selected = strip.convertRectToView(strip.segmentRect(0), nullptr).insetBy(3, 3);
        // More than 30 pixels that are not white inside a white-filled segment show that the title
        // is actually drawn there.
        EXPECT_GT(UiDriver::inkPixels(m_ui.screenshot(), selected, gfx::Color::white()), 30);
    }
}

// The index lists both sides; an answer with only "female" changes only that side; a failure
// keeps both and says so once; a female entry opens its list on the female side.
TEST_F(CategoryGridsTest, TheIndexFillsItsSectionsAndOpensTheirLists) {
    auto index =
        showScene<ZhuiShuCateCollectionViewController>(ZhuiShuCateCollectionViewController::kSceneIdentifier);
    waitForIndex(*index);
    ASSERT_FALSE(index->arryOfCateMaleList.empty());
    ASSERT_FALSE(index->arryOfCateFemaleList.empty());
    const auto male = index->arryOfCateMaleList;
    // Section 0 holds the male side, one item per entry.
    EXPECT_EQ(index->collectionView().numberOfItemsInSection(0), static_cast<int>(male.size()));

    // A 200 answer whose "female" is a list but whose "male" is a string. Only the female side may
    // be replaced.
    stub().faults().add(
        {{FaultKind::Body, 200, 0, {}, R"({"female":[{"name":"言情","bookCount":3}],"male":"x"})"},
         ServiceRole::ZhuiShu,
         "/cats/lv2/statistics"});
    index->refreshHeader->beginRefreshing();
    waitForIndex(*index);
    EXPECT_EQ(index->arryOfCateMaleList, male);
    // The female side now holds just the one entry from the injected body.
    ASSERT_EQ(index->arryOfCateFemaleList.size(), 1u);

    // A 500 answer keeps both sides as they were and adds one HUD message.
    stub().faults().add({{FaultKind::Status, 500}, ServiceRole::ZhuiShu, "/cats/lv2/statistics"});
    index->refreshHeader->beginRefreshing();
    waitForIndex(*index);
    EXPECT_EQ(index->arryOfCateMaleList, male);
    ASSERT_EQ(kit::HUD::history().size(), 1u);
    EXPECT_EQ(kit::HUD::history()[0].text, ZhuiShuCateCollectionViewController::kFailureMessage);

    // Item 0 of section 1 is the first female entry. It is still "言情" because the failed refresh
    // left the lists unchanged.
    index->didSelectItem(index->collectionView(), ui::IndexPath::forItem(0, 1));
    m_ui.pump();
    auto* list = dynamic_cast<ZhuiShuCateListTableViewController*>(m_nav->topViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->category(), "言情");
    // The female side opens its list with source value 1.
    EXPECT_EQ(list->cateSource, 1);
}

// The fixed grids start clear and take "comicCellBG" after a theme change; each item is drawn with
// its icon at the frame the layout gives it.
TEST_F(CategoryGridsTest, FixedGridsDrawTheirIconsAndFollowTheTheme) {
    auto grid = std::dynamic_pointer_cast<CateCollectionViewController>(
        mainStoryboard().instantiate(CateCollectionViewController::kSceneIdentifier));
    // The source must be set before the grid is shown, so the first layout uses the source-6 names
    // and metrics.
    grid->setIsLeiDianSource(true);
    m_nav = std::make_shared<ui::NavigationController>(grid);
    m_ui.show(m_nav);
    m_ui.pump();
    ui::CollectionView& collection = grid->collectionView();
    // Before any theme change, the collection view's background is clear.
    EXPECT_EQ(collection.backgroundColor(), gfx::Color::clear());
    auto frame = collection.frameForItem(ui::IndexPath::forItem(1, 0));
    ASSERT_TRUE(frame);
    EXPECT_DOUBLE_EQ(frame->size.width, 172.5);
    // Worked example: the second item's x is the left inset 5 plus one item width 172.5 plus the
    // spacing 5, which gives 182.5.
    EXPECT_DOUBLE_EQ(frame->origin.x, 5 + 172.5 + 5);
    auto* cell =
        dynamic_cast<SouGouCateCollectionViewCell*>(collection.cellForItem(ui::IndexPath::forItem(1, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->cateNameLabel->text(), "武侠");
    // Item 1 of the source-6 grid pairs the name "武侠" with icon "s1".
    EXPECT_EQ(cell->cateImageView->image(), gfx::Image::named("s1"));
    // The icon's own colour shows inside the item's frame on screen.
    const gfx::ImagePtr shot = m_ui.render(*cell);
    // The rendered cell must show more than 100 pixels that are not white, so the icon's colour is
    // really drawn.
    EXPECT_GT(UiDriver::inkPixels(shot, {{0, 0}, cell->bounds().size}, gfx::Color::white()), 100);

    ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey, "ThemeName_Green");
    ns::NotificationCenter::defaultCenter().post(ThemeColor::kThemeChangedNotification);
    m_ui.pump();
    // After the change to the green theme, the background takes that theme's "comicCellBG" colour.
    EXPECT_EQ(collection.backgroundColor(), ThemeColor::colorNamed(std::nullopt, "comicCellBG"));

    // A tap opens the source-6 list of the name.
    grid->didSelectItem(collection, ui::IndexPath::forItem(0, 0));
    // The pump lets the push finish before the top controller is checked.
    m_ui.pump();
    auto* list = dynamic_cast<BookInfoTableViewController*>(m_nav->topViewController());
    ASSERT_NE(list, nullptr);
    // Item 0 is "玄幻", and it opens a book list flagged as source 6.
    EXPECT_EQ(list->category(), "玄幻");
    EXPECT_TRUE(list->isLeiDianSource());
}
