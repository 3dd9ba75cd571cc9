#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/kit/PagerTabStripViewController.h"
#include "platform/net/RequestOperation.h"
#include "platform/ui/CollectionViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshControl.h"

// The category grids of the category pager: the source-5 index loaded from its service (male and
// female sections), the fixed grids of sources 6 and 4, and the source-3 grid, which nothing
// opens. A tap opens the category's book list.
namespace category_grids {

enum class Grid { ZhuiShuIndex, LeiDian, YiSou, SouGou };

// Insets, spacing and item size of a grid on a screen (points) of a phone or a pad.
struct Metrics {
    gfx::EdgeInsets insets;
    double spacing = 0;
    gfx::Size item;
};
Metrics metricsFor(Grid grid, gfx::Size screen, bool pad);
// The same for the main screen and the current device.
Metrics currentMetrics(Grid grid);

// The fixed names of a grid, in index order, and the icon of an index.
const std::vector<std::string>& namesOf(Grid grid);
std::string iconOf(Grid grid, size_t index);

}  // namespace category_grids

// Item of the fixed-name grids ("SouGouCateCell"): an icon over the name.
class SouGouCateCollectionViewCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "SouGouCateCell";
    explicit SouGouCateCollectionViewCell(const gfx::Rect& frame);
    ui::ImageView* cateImageView = nullptr;
    ui::Label* cateNameLabel = nullptr;
    void layoutSubviews() override;
};

// Item of the source-5 index ("zhuishuCateCell"): the name over the number of books, which
// follows the theme's "Title" colour.
class ZhuiShuCateCollectionViewCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "zhuishuCateCell";
    static std::shared_ptr<ZhuiShuCateCollectionViewCell> make(const gfx::Rect& frame);
    ui::Label* cateNameLabel = nullptr;
    ui::Label* cateBookNumLabel = nullptr;
    void layoutSubviews() override;

private:
    explicit ZhuiShuCateCollectionViewCell(const gfx::Rect& frame);
    bool m_following = false;
};

// Section header of the source-5 index ("zhuishuCateHeader").
class ZhuiShuCateHeaderCollectionReusableView : public ui::CollectionReusableView {
public:
    static constexpr const char* kReuseIdentifier = "zhuishuCateHeader";
    explicit ZhuiShuCateHeaderCollectionReusableView(const gfx::Rect& frame);
    std::shared_ptr<ui::Label> cateTitleLabel;
};

// A grid cell no grid uses: a background tinted with "comicCellBG", a category and a book name.
class CateListCollectionViewCell : public ui::CollectionViewCell {
public:
    explicit CateListCollectionViewCell(const gfx::Rect& frame);
    ui::Label* cateName = nullptr;
    ui::ImageView* cateBgImage = nullptr;
    ui::Label* bookName = nullptr;
    void layoutSubviews() override;
};

// The common part of the grids: the layout of the screen rule, the theme, the pager's questions.
class CategoryGridViewController : public ui::CollectionViewController, public kit::PagerTabStripChildItem {
public:
    explicit CategoryGridViewController(category_grids::Grid grid);

    category_grids::Grid grid() const { return m_grid; }
    std::shared_ptr<ui::CollectionViewFlowLayout> flowLayout;

    void viewDidLoad() override;
    std::string titleForPagerTabStripViewController(kit::PagerTabStripViewController& pager) override;

    std::optional<gfx::Size> sizeForItem(ui::CollectionView&,
                                         ui::CollectionViewFlowLayout&,
                                         const ui::IndexPath&) override;
    std::optional<gfx::EdgeInsets> insetForSection(ui::CollectionView&,
                                                   ui::CollectionViewFlowLayout&,
                                                   int section) override;
    std::optional<double> minimumLineSpacing(ui::CollectionView&,
                                             ui::CollectionViewFlowLayout&,
                                             int) override;
    std::optional<double> minimumInteritemSpacing(ui::CollectionView&,
                                                  ui::CollectionViewFlowLayout&,
                                                  int) override;

protected:
    void setGrid(category_grids::Grid grid) { m_grid = grid; }
    void push(const std::shared_ptr<ui::ViewController>& screen);

private:
    category_grids::Grid m_grid;
};

// The fixed grids of source 6 (isLeiDianSource) and 4 ("cateCollectionViewController").
class CateCollectionViewController : public CategoryGridViewController {
public:
    static constexpr const char* kSceneIdentifier = "cateCollectionViewController";
    CateCollectionViewController();

    std::vector<std::string> catesList;
    bool isLeiDianSource() const { return grid() == category_grids::Grid::LeiDian; }
    void setIsLeiDianSource(bool leiDian);

    void viewDidLoad() override;
    int numberOfItems(ui::CollectionView&, int) override;
    ui::CollectionViewCellPtr cellForItem(ui::CollectionView& collection,
                                          const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collection, const ui::IndexPath& indexPath) override;
};

// The hot categories of source 3, titled "分类"; no screen opens it.
class SouGouCateCollectionViewController : public CateCollectionViewController {
public:
    SouGouCateCollectionViewController();
    void viewDidLoad() override;
    void didSelectItem(ui::CollectionView& collection, const ui::IndexPath& indexPath) override;
};

// The source-5 category index: male and female sections, refreshed by pulling down.
class ZhuiShuCateCollectionViewController : public CategoryGridViewController {
public:
    static constexpr const char* kSceneIdentifier = "zhuiShuCateCollectionViewController";
    static constexpr const char* kFailureMessage = "似乎出现了点问题，请稍后再试！";
    ZhuiShuCateCollectionViewController();

    std::vector<ns::Value> arryOfCateMaleList;
    std::vector<ns::Value> arryOfCateFemaleList;
    net::RequestOperation::Ptr getBookCateListTask;
    std::shared_ptr<ui::RefreshHeader> refreshHeader;

    void viewDidLoad() override;
    void loadDushuCateList();

    int numberOfSections(ui::CollectionView&) override { return 2; }
    int numberOfItems(ui::CollectionView&, int section) override;
    ui::CollectionViewCellPtr cellForItem(ui::CollectionView& collection,
                                          const ui::IndexPath& indexPath) override;
    ui::CollectionReusableViewPtr viewForSupplementaryElement(ui::CollectionView& collection,
                                                              const std::string& kind,
                                                              const ui::IndexPath& indexPath) override;
    std::optional<gfx::Size> referenceSizeForHeader(ui::CollectionView&,
                                                    ui::CollectionViewFlowLayout&,
                                                    int) override;
    void didSelectItem(ui::CollectionView& collection, const ui::IndexPath& indexPath) override;

private:
    const std::vector<ns::Value>& section(int index) const {
        return index == 0 ? arryOfCateMaleList : arryOfCateFemaleList;
    }
};

// The category pager: the source-5 index and the grids of sources 6 and 4 as tabs of a segmented
// pager tab strip, the first screen of the "分类" tab.
class CateMainViewController : public kit::PagerTabStripViewController, public kit::PagerTabStripDataSource {
public:
    static constexpr const char* kSceneIdentifier = "cateMainViewController";
    void viewDidLoad() override;
    std::vector<ui::ViewControllerPtr> childViewControllersForPagerTabStripViewController(
        kit::PagerTabStripViewController& pager) override;
};
