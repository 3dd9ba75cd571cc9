/*
 * Shows one of two fixed category grids, LeiDian or YiSou, on top of CategoryGridViewController's
 * layout and theming. viewDidLoad reads the grid's names into catesList once. cellForItem fills
 * each SouGouCateCollectionViewCell with the name and icon of its index. didSelectItem opens that
 * name's book list with the same source flag. The grid must be chosen before the view loads,
 * because both the base layout and catesList are taken from grid() there.
 */
#include "discovery/CateCollectionViewController.h"

#include "core/MainStoryboard.h"
#include "discovery/BrowseLists.h"
#include "discovery/SouGouCateCollectionViewCell.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using category_grids::Grid;

CateCollectionViewController::CateCollectionViewController() : CategoryGridViewController(Grid::YiSou) {}

// Changing the grid after viewDidLoad leaves catesList and the layout of the old grid in place.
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
        // For both grids the icon name is "s" plus the index, so item 3 shows "s3" in either one.
        cell->cateImageView->setImage(gfx::Image::named(category_grids::iconOf(grid(), index)));
    }
    return cell;
}

void CateCollectionViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    const size_t index = static_cast<size_t>(indexPath.item());
    if (index >= catesList.size()) {
        return;
    }
    // Each tap instantiates a new book list. An index past catesList or a failed cast ends the tap
    // with nothing pushed.
    auto list = std::dynamic_pointer_cast<BookInfoTableViewController>(
        mainStoryboard().instantiate(BookInfoTableViewController::kSceneIdentifier));
    if (!list) {
        return;
    }
    list->setCateWord(catesList[index]);
    list->setIsLeiDianSource(isLeiDianSource());
    push(list);
}
