#include "discovery/CategoryGrids.h"

#include <algorithm>

#include "core/ImageSet.h"
#include "core/MainStoryboard.h"
#include "core/ThemeColor.h"
#include "discovery/BrowseLists.h"
#include "discovery/DiscoveryStyle.h"
#include "discovery/IndexAnswers.h"
#include "platform/foundation/Format.h"
#include "platform/gfx/Image.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "sources/requests/BookRequests.h"

namespace category_grids {

namespace {

bool tallerThanRule(double height) {
    return height != 480 && height != 568 && height != 667;
}

}  // namespace

Metrics metricsFor(Grid grid, gfx::Size screen, bool pad) {
    Metrics m;
    if (grid == Grid::LeiDian || grid == Grid::YiSou) {
        m.insets = {5, 5, 5, 5};
        m.spacing = 5;
        m.item = pad ? gfx::Size{135.6, 50} : gfx::Size{(screen.width - 30) * 0.5, 48};
        return m;
    }
    // The screen rule of the index and the source-3 grid: three 93-point columns fill a
    // 667-point-high phone exactly with four equal gaps.
    if (pad) {
        m.insets = {10, 15, 15, 15};
        m.spacing = 15;
    } else if (screen.height == 667) {
        const double q = (screen.width - 279) / 4;
        m.insets = {10, q, q, q};
        m.spacing = q;
    } else {
        m.insets = {10, 10, 10, 10};
        m.spacing = 10;
    }
    const double height = grid == Grid::SouGou ? 145 : 53;
    if (pad) {
        m.item = {135.6, grid == Grid::SouGou ? 208.67 : 53};
    } else {
        m.item = {tallerThanRule(screen.height) ? 91.0 : 93.0, height};
    }
    return m;
}

Metrics currentMetrics(Grid grid) {
    const gfx::Rect bounds = ui::Screen::main().bounds();
    return metricsFor(grid, bounds.size, ui::Device::current().userInterfaceIdiom() == ns::Idiom::Pad);
}

const std::vector<std::string>& namesOf(Grid grid) {
    static const std::vector<std::string> leiDian{"玄幻",     "武侠",     "仙侠",     "都市",     "历史",
                                                  "军事",     "科幻",     "游戏",     "竞技",     "奇幻",
                                                  "灵异",     "乡土",     "同人",     "现代言情", "古代言情",
                                                  "玄幻言情", "青春校园", "悬疑灵异", "穿越架空", "耽美同人"};
    static const std::vector<std::string> yiSou{"玄幻", "武侠", "仙侠",   "都市", "历史", "军事",
                                                "科幻", "网游", "轻小说", "校园", "灵异", "名著",
                                                "剧情", "言情", "侦探",   "纪实", "其他"};
    static const std::vector<std::string> souGou{"玄幻", "青春", "穿越", "武侠", "仙侠", "历史", "军事",
                                                 "都市", "悬疑", "游戏", "竞技", "科幻", "灵异", "同人",
                                                 "网游", "校园", "经典", "畅销", "其他"};
    static const std::vector<std::string> none;
    switch (grid) {
        case Grid::LeiDian:
            return leiDian;
        case Grid::YiSou:
            return yiSou;
        case Grid::SouGou:
            return souGou;
        case Grid::ZhuiShuIndex:
            break;
    }
    return none;
}

std::string iconOf(Grid grid, size_t index) {
    if (grid == Grid::SouGou) {
        // "游戏" and "网游" share one icon.
        return std::to_string(200 + (index == 14 ? 9 : index));
    }
    return "s" + std::to_string(index);
}

}  // namespace category_grids

using category_grids::Grid;

SouGouCateCollectionViewCell::SouGouCateCollectionViewCell(const gfx::Rect& frame)
    : ui::CollectionViewCell(frame) {
    auto image = std::make_shared<ui::ImageView>();
    image->setContentMode(ui::ContentMode::ScaleAspectFit);
    contentView().addSubview(image);
    cateImageView = image.get();
    auto name = std::make_shared<ui::Label>();
    name->setTextColor(gfx::Color::gray(0.33));
    contentView().addSubview(name);
    cateNameLabel = name.get();
}

void SouGouCateCollectionViewCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    cateNameLabel->setFont(discovery_style::zhunYuan(14));
    const gfx::Rect b = contentView().bounds();
    const double side = std::min(b.size.height - 8, 32.0);
    cateImageView->setFrame({{8, (b.size.height - side) / 2}, {side, side}});
    cateNameLabel->setFrame({{16 + side, 0}, {std::max(0.0, b.size.width - side - 20), b.size.height}});
}

ZhuiShuCateCollectionViewCell::ZhuiShuCateCollectionViewCell(const gfx::Rect& frame)
    : ui::CollectionViewCell(frame) {
    auto name = std::make_shared<ui::Label>();
    name->setTextColor(gfx::Color::gray(0.2));
    name->setTextAlignment(ui::TextAlignment::Center);
    name->setFont(discovery_style::zhunYuan(14));
    contentView().addSubview(name);
    cateNameLabel = name.get();
    auto count = std::make_shared<ui::Label>();
    count->setTextAlignment(ui::TextAlignment::Center);
    count->setFont(discovery_style::zhunYuan(11));
    contentView().addSubview(count);
    cateBookNumLabel = count.get();
}

std::shared_ptr<ZhuiShuCateCollectionViewCell> ZhuiShuCateCollectionViewCell::make(const gfx::Rect& frame) {
    return std::shared_ptr<ZhuiShuCateCollectionViewCell>(new ZhuiShuCateCollectionViewCell(frame));
}

void ZhuiShuCateCollectionViewCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    cateBookNumLabel->setTextColor(ThemeColor::at("Title"));
    if (!m_following) {
        // From its first drawing on, the count follows the theme.
        m_following = true;
        ThemeColor::onThemeChange(std::static_pointer_cast<ZhuiShuCateCollectionViewCell>(sharedFromThis()),
                                  [](ZhuiShuCateCollectionViewCell& cell) {
                                      cell.cateBookNumLabel->setTextColor(ThemeColor::at("Title"));
                                  });
    }
    const gfx::Rect b = contentView().bounds();
    cateNameLabel->setFrame({{0, 6}, {b.size.width, b.size.height / 2 - 4}});
    cateBookNumLabel->setFrame({{0, b.size.height / 2 + 2}, {b.size.width, b.size.height / 2 - 8}});
}

ZhuiShuCateHeaderCollectionReusableView::ZhuiShuCateHeaderCollectionReusableView(const gfx::Rect& frame)
    : ui::CollectionReusableView(frame) {
    cateTitleLabel = std::make_shared<ui::Label>(gfx::Rect{{20, 10}, {200, 35}});
    cateTitleLabel->setTextColor(gfx::Color::gray(0.5));
    addSubview(cateTitleLabel);
}

CateListCollectionViewCell::CateListCollectionViewCell(const gfx::Rect& frame)
    : ui::CollectionViewCell(frame) {
    auto background = std::make_shared<ui::ImageView>();
    contentView().addSubview(background);
    cateBgImage = background.get();
    auto category = std::make_shared<ui::Label>();
    contentView().addSubview(category);
    cateName = category.get();
    auto book = std::make_shared<ui::Label>();
    contentView().addSubview(book);
    bookName = book.get();
}

void CateListCollectionViewCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    cateBgImage->setImage(
        ImageSet::colorizeImage(gfx::Image::named("cate_bg"), ThemeColor::at("comicCellBG")));
    const gfx::Rect b = contentView().bounds();
    cateBgImage->setFrame(b);
    cateName->setFrame({{4, b.size.height - 40}, {b.size.width - 8, 18}});
    bookName->setFrame({{4, b.size.height - 20}, {b.size.width - 8, 18}});
}

CategoryGridViewController::CategoryGridViewController(Grid grid)
    : ui::CollectionViewController(std::make_shared<ui::CollectionViewFlowLayout>()), m_grid(grid) {}

void CategoryGridViewController::viewDidLoad() {
    ui::CollectionViewController::viewDidLoad();
    ui::CollectionView& collection = collectionView();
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
    auto self = std::static_pointer_cast<CategoryGridViewController>(sharedFromThis());
    ThemeColor::onThemeChange(self, [](CategoryGridViewController& grid) {
        discovery_style::themeNavigationBar(grid);
        grid.collectionView().setBackgroundColor(ThemeColor::at("comicCellBG"));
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
    if (!screen) {
        return;
    }
    if (ui::NavigationController* nav = navigationController()) {
        nav->pushViewController(screen, true);
    }
}

CateCollectionViewController::CateCollectionViewController() : CategoryGridViewController(Grid::YiSou) {}

void CateCollectionViewController::setIsLeiDianSource(bool leiDian) {
    setGrid(leiDian ? Grid::LeiDian : Grid::YiSou);
}

void CateCollectionViewController::viewDidLoad() {
    CategoryGridViewController::viewDidLoad();
    flowLayout->headerReferenceSize = {0, 0};
    collectionView().registerCell(SouGouCateCollectionViewCell::kReuseIdentifier, [](const gfx::Rect& frame) {
        return std::make_shared<SouGouCateCollectionViewCell>(frame);
    });
    catesList = category_grids::namesOf(grid());
}

int CateCollectionViewController::numberOfItems(ui::CollectionView&, int) {
    return static_cast<int>(catesList.size());
}

ui::CollectionViewCellPtr CateCollectionViewController::cellForItem(ui::CollectionView& collection,
                                                                    const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<SouGouCateCollectionViewCell>(
        collection.dequeueReusableCell(SouGouCateCollectionViewCell::kReuseIdentifier, indexPath));
    const size_t index = static_cast<size_t>(indexPath.item());
    if (cell && index < catesList.size()) {
        cell->cateNameLabel->setText(catesList[index]);
        cell->cateImageView->setImage(gfx::Image::named(category_grids::iconOf(grid(), index)));
    }
    return cell;
}

void CateCollectionViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    const size_t index = static_cast<size_t>(indexPath.item());
    if (index >= catesList.size()) {
        return;
    }
    auto list = std::dynamic_pointer_cast<BookInfoTableViewController>(
        mainStoryboard().instantiate(BookInfoTableViewController::kSceneIdentifier));
    if (!list) {
        return;
    }
    list->setCateWord(catesList[index]);
    list->setIsLeiDianSource(isLeiDianSource());
    push(list);
}

SouGouCateCollectionViewController::SouGouCateCollectionViewController() {
    setGrid(Grid::SouGou);
}

void SouGouCateCollectionViewController::viewDidLoad() {
    CateCollectionViewController::viewDidLoad();
    setTitle("分类");
}

void SouGouCateCollectionViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    const size_t index = static_cast<size_t>(indexPath.item());
    if (index >= catesList.size()) {
        return;
    }
    auto list = std::dynamic_pointer_cast<SouGouCateListTableViewController>(
        mainStoryboard().instantiate(SouGouCateListTableViewController::kSceneIdentifier));
    if (!list) {
        return;
    }
    list->setKeyWord(catesList[index]);
    push(list);
}

ZhuiShuCateCollectionViewController::ZhuiShuCateCollectionViewController()
    : CategoryGridViewController(Grid::ZhuiShuIndex) {}

void ZhuiShuCateCollectionViewController::viewDidLoad() {
    CategoryGridViewController::viewDidLoad();
    ui::CollectionView& collection = collectionView();
    collection.registerSupplementaryView(
        ui::kCollectionElementKindSectionHeader, ZhuiShuCateHeaderCollectionReusableView::kReuseIdentifier,
        [](const gfx::Rect& frame) {
            return std::make_shared<ZhuiShuCateHeaderCollectionReusableView>(frame);
        });
    collection.registerCell(ZhuiShuCateCollectionViewCell::kReuseIdentifier, [](const gfx::Rect& frame) {
        return ZhuiShuCateCollectionViewCell::make(frame);
    });
    auto self = std::static_pointer_cast<ZhuiShuCateCollectionViewController>(sharedFromThis());
    refreshHeader =
        ui::RefreshHeader::attach(collection, self, &ZhuiShuCateCollectionViewController::loadDushuCateList);
    refreshHeader->beginRefreshing();
}

void ZhuiShuCateCollectionViewController::loadDushuCateList() {
    getBookCateListTask = BookRequests::getZhuiShuCateList(lifetime().bind(
        [this](const std::optional<ns::Value>& answer, const std::optional<net::Error>& error) {
            if (error) {
                kit::HUD::showMessage(kit::HUDKind::Error, kFailureMessage, 1.0, kit::HUDMask::Clear);
                refreshHeader->endRefreshing();
                return;
            }
            // A side that is not a list counts as missing: that section stays as it was.
            index_answers::CategorySides sides = index_answers::categorySides(answer);
            if (sides.male) {
                arryOfCateMaleList = std::move(*sides.male);
                collectionView().reloadData();
            }
            if (sides.female) {
                arryOfCateFemaleList = std::move(*sides.female);
                collectionView().reloadData();
            }
            refreshHeader->endRefreshing();
        }));
}

int ZhuiShuCateCollectionViewController::numberOfItems(ui::CollectionView&, int index) {
    return static_cast<int>(section(index).size());
}

ui::CollectionViewCellPtr ZhuiShuCateCollectionViewController::cellForItem(ui::CollectionView& collection,
                                                                           const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ZhuiShuCateCollectionViewCell>(
        collection.dequeueReusableCell(ZhuiShuCateCollectionViewCell::kReuseIdentifier, indexPath));
    const std::vector<ns::Value>& entries = section(indexPath.section);
    const size_t index = static_cast<size_t>(indexPath.item());
    if (cell && index < entries.size()) {
        const ns::Value& entry = entries[index];
        cell->cateNameLabel->setText(entry["name"].stringValue());
        cell->cateBookNumLabel->setText(ns::format("%@本", entry["bookCount"].stringValue()));
    }
    return cell;
}

ui::CollectionReusableViewPtr ZhuiShuCateCollectionViewController::viewForSupplementaryElement(
    ui::CollectionView& collection,
    const std::string& kind,
    const ui::IndexPath& indexPath) {
    auto header = std::dynamic_pointer_cast<ZhuiShuCateHeaderCollectionReusableView>(
        collection.dequeueReusableSupplementaryView(
            kind, ZhuiShuCateHeaderCollectionReusableView::kReuseIdentifier, indexPath));
    if (header) {
        header->cateTitleLabel->setText(indexPath.section == 0 ? "男生精品" : "女生精品");
    }
    return header;
}

std::optional<gfx::Size> ZhuiShuCateCollectionViewController::referenceSizeForHeader(
    ui::CollectionView&,
    ui::CollectionViewFlowLayout&,
    int) {
    return gfx::Size{ui::Screen::main().bounds().size.width, 35};
}

void ZhuiShuCateCollectionViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    const std::vector<ns::Value>& entries = section(indexPath.section);
    const size_t index = static_cast<size_t>(indexPath.item());
    if (index >= entries.size()) {
        return;
    }
    auto list = std::dynamic_pointer_cast<ZhuiShuCateListTableViewController>(
        mainStoryboard().instantiate(ZhuiShuCateListTableViewController::kSceneIdentifier));
    if (!list) {
        return;
    }
    list->setCateName(entries[index]["name"].stringValue());
    list->cateSource = indexPath.section == 0 ? 0 : 1;
    push(list);
}

void CateMainViewController::viewDidLoad() {
    discovery_style::themePagerStrip(*this);
}

std::vector<ui::ViewControllerPtr> CateMainViewController::childViewControllersForPagerTabStripViewController(
    kit::PagerTabStripViewController&) {
    std::vector<ui::ViewControllerPtr> pages;
    pages.push_back(mainStoryboard().instantiate(ZhuiShuCateCollectionViewController::kSceneIdentifier));
    for (bool leiDian : {true, false}) {
        auto grid = std::dynamic_pointer_cast<CateCollectionViewController>(
            mainStoryboard().instantiate(CateCollectionViewController::kSceneIdentifier));
        if (grid) {
            grid->setIsLeiDianSource(leiDian);
        }
        pages.push_back(grid);
    }
    std::erase(pages, nullptr);
    return pages;
}
