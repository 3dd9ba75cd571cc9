/*
 * Shows the inherited category grid set to the SouGou grid, under the title "分类". A tap pushes the
 * storyboard's SouGou list scene, with the tapped entry of catesList as its keyword.
 */
#include "discovery/SouGouCateCollectionViewController.h"

#include "core/MainStoryboard.h"
#include "discovery/BrowseLists.h"

using category_grids::Grid;

SouGouCateCollectionViewController::SouGouCateCollectionViewController() {
    setGrid(Grid::SouGou);
}

void SouGouCateCollectionViewController::viewDidLoad() {
    CateCollectionViewController::viewDidLoad();
    setTitle("分类");
}

void SouGouCateCollectionViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    const size_t index = static_cast<size_t>(indexPath.item());
    // A tap on an item past the end of catesList does nothing.
    if (index >= catesList.size()) {
        return;
    }
    auto list = std::dynamic_pointer_cast<SouGouCateListTableViewController>(
        mainStoryboard().instantiate(SouGouCateListTableViewController::kSceneIdentifier));
    // If the storyboard's scene is not of the expected list type, the tap is dropped without
    // pushing anything.
    if (!list) {
        return;
    }
    list->setKeyWord(catesList[index]);
    push(list);
}
