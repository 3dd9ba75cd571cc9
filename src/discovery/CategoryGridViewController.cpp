/*
 * Shared base for the category grids. It applies the category_grids metrics of its Grid to the
 * flow layout, themes the navigation bar and background, titles the pager tab and pushes chosen
 * screens. viewDidLoad fills flowLayout once, and the flow-layout delegate methods answer each
 * layout pass. Only sizeForItem recomputes metrics; the insets and spacings come back from what
 * viewDidLoad stored. Subclasses change the grid with setGrid before the view loads.
 */
#include "discovery/CategoryGridViewController.h"

#include "core/ThemeColor.h"
#include "discovery/DiscoveryStyle.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using category_grids::Grid;

CategoryGridViewController::CategoryGridViewController(Grid grid)
    : ui::CollectionViewController(std::make_shared<ui::CollectionViewFlowLayout>()), m_grid(grid) {}

void CategoryGridViewController::viewDidLoad() {
    ui::CollectionViewController::viewDidLoad();
    ui::CollectionView& collection = collectionView();
    // flowLayout stays empty until this runs, so subclasses must call this viewDidLoad before
    // touching it.
    flowLayout = collection.collectionViewLayout();
    const category_grids::Metrics metrics = category_grids::currentMetrics(m_grid);
    flowLayout->scrollDirection = ui::CollectionViewScrollDirection::Vertical;
    flowLayout->sectionInset = metrics.insets;
    flowLayout->minimumLineSpacing = metrics.spacing;
    flowLayout->minimumInteritemSpacing = metrics.spacing;
    flowLayout->itemSize = metrics.item;
    view()->setBackgroundColor(gfx::Color::white());
    collection.setBackgroundColor(m_grid == Grid::ZhuiShuIndex ? ThemeColor::at("comicCellBG")
                                                               : gfx::Color::clear());
    collection.alwaysBounceVertical = true;
    collection.shouldGroupAccessibilityChildren = true;
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
    discovery_style::themeNavigationBar(*this);
    // The callback captures this and is bound to lifetime(), so it ends with the controller. On
    // each theme change it reapplies the bar and sets the background to comicCellBG.
    ThemeColor::onThemeChange(lifetime(), [this] {
        discovery_style::themeNavigationBar(*this);
        collectionView().setBackgroundColor(ThemeColor::at("comicCellBG"));
    });
}

std::string CategoryGridViewController::titleForPagerTabStripViewController(
    kit::PagerTabStripViewController&) {
    switch (m_grid) {
        case Grid::ZhuiShuIndex:
        case Grid::LeiDian:
            return "详细分类";
        case Grid::YiSou:
            return "精品分类";
        // SouGou, and any value outside the enum, falls out of the switch to the last title.
        case Grid::SouGou:
            break;
    }
    return "热门分类";
}

std::optional<gfx::Size> CategoryGridViewController::sizeForItem(ui::CollectionView&,
                                                                 ui::CollectionViewFlowLayout&,
                                                                 const ui::IndexPath&) {
    // Asked at each layout pass: a rotation gives the new screen's sizes.
    return category_grids::currentMetrics(m_grid).item;
}

std::optional<gfx::EdgeInsets>
CategoryGridViewController::insetForSection(ui::CollectionView&, ui::CollectionViewFlowLayout& layout, int) {
    // Insets and spacings are the values viewDidLoad stored, so unlike the item size they keep the
    // metrics of the screen at load time.
    return layout.sectionInset;
}

std::optional<double> CategoryGridViewController::minimumLineSpacing(ui::CollectionView&,
                                                                     ui::CollectionViewFlowLayout& layout,
                                                                     int) {
    return layout.minimumLineSpacing;
}

std::optional<double> CategoryGridViewController::minimumInteritemSpacing(
    ui::CollectionView&,
    ui::CollectionViewFlowLayout& layout,
    int) {
    return layout.minimumInteritemSpacing;
}

void CategoryGridViewController::push(const std::shared_ptr<ui::ViewController>& screen) {
    // A null screen, or a controller outside a navigation stack, pushes nothing.
    if (!screen) {
        return;
    }
    if (ui::NavigationController* nav = navigationController()) {
        nav->pushViewController(screen, true);
    }
}
