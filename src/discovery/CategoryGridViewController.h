#pragma once

#include <memory>
#include <optional>
#include <string>

#include "discovery/CategoryGrids.h"
#include "platform/kit/PagerTabStripViewController.h"
#include "platform/ui/CollectionViewController.h"

// The common part of the category grids: the flow layout by the grid's screen rule
// (category_grids::Metrics, asked again at each layout pass), the theme of the bar and the
// background, and the pager's questions (the tab's title).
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
    // Pushes `screen` (a category's book list) on the navigation stack; nothing for none.
    void push(const std::shared_ptr<ui::ViewController>& screen);

private:
    category_grids::Grid m_grid;
};
