#pragma once

#include <string>
#include <vector>

#include "discovery/CategoryGridViewController.h"

// The fixed grids of source 6 (isLeiDianSource) and 4 ("cateCollectionViewController"): the grid's
// names with their icons; a tap opens the category's book list of that source.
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
