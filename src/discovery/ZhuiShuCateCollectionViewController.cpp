/*
 * Shows a two-section category index. viewDidLoad registers the header and cell factories, then
 * attaches a pull-down refresh header bound to loadDushuCateList and starts a refresh. The answer
 * is split into male and female lists, which are stored in the two fields, and the grid reloads.
 * The private section() maps section 0 to the male list and every other index to the female list,
 * for counting, filling and taps alike. A tap pushes the list scene with the entry's name and its
 * side.
 */
#include "discovery/ZhuiShuCateCollectionViewController.h"

#include "core/MainStoryboard.h"
#include "discovery/BrowseLists.h"
#include "discovery/IndexAnswers.h"
#include "discovery/ZhuiShuCateCollectionViewCell.h"
#include "discovery/ZhuiShuCateHeaderCollectionReusableView.h"
#include "platform/foundation/Format.h"
#include "platform/kit/HUD.h"
#include "platform/net/RequestOperation.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Screen.h"
#include "sources/requests/BookRequests.h"

using category_grids::Grid;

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
        // Cells are made through make(), so each one is shared-owned, as its theme registration
        // requires.
        return ZhuiShuCateCollectionViewCell::make(frame);
    });
    auto self = std::static_pointer_cast<ZhuiShuCateCollectionViewController>(sharedFromThis());
    refreshHeader =
        ui::RefreshHeader::attach(collection, self, &ZhuiShuCateCollectionViewController::loadDushuCateList);
    // Starting the refresh right away makes the first load run as if the user had pulled down.
    refreshHeader->beginRefreshing();
}

void ZhuiShuCateCollectionViewController::loadDushuCateList() {
    // Assigning the new operation replaces whatever earlier operation the field held.
    getBookCateListTask = BookRequests::getZhuiShuCateList(lifetime().bind(
        [this](const std::optional<ns::Value>& answer, const std::optional<net::Error>& error) {
            if (error) {
                // On an error, a one-second error message appears, the refresh ends, and both
                // lists keep what they had.
                kit::HUD::showMessage(kit::HUDKind::Error, kFailureMessage, 1.0, kit::HUDMask::Clear);
                refreshHeader->endRefreshing();
                return;
            }
            // A side that is not a list counts as missing: that section stays as it was.
            index_answers::CategorySides sides = index_answers::categorySides(answer);
            if (sides.male) {
                arryOfCateMaleList = std::move(*sides.male);
                // Each side reloads the grid on its own, so an answer that has both sides reloads
                // twice.
                collectionView().reloadData();
            }
            if (sides.female) {
                arryOfCateFemaleList = std::move(*sides.female);
                collectionView().reloadData();
            }
            // The refresh header is ended on both the error path and the success path.
            refreshHeader->endRefreshing();
        }));
}

int ZhuiShuCateCollectionViewController::numberOfItems(ui::CollectionView&, int index) {
    // Section 0 counts the male list, and any other index counts the female list.
    return static_cast<int>(section(index).size());
}

ui::CollectionViewCellPtr ZhuiShuCateCollectionViewController::cellForItem(ui::CollectionView& collection,
                                                                           const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ZhuiShuCateCollectionViewCell>(
        collection.dequeueReusableCell(ZhuiShuCateCollectionViewCell::kReuseIdentifier, indexPath));
    const std::vector<ns::Value>& entries = section(indexPath.section);
    const size_t index = static_cast<size_t>(indexPath.item());
    // If the dequeued view is not this cell type, or the item is past the end of its list, the
    // cell is returned without text.
    if (cell && index < entries.size()) {
        const ns::Value& entry = entries[index];
        cell->cateNameLabel->setText(entry["name"].stringValue());
        // For example, a bookCount of 120 shows as "120本".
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
        // Only section 0 is titled male; every other section gets the female title.
        header->cateTitleLabel->setText(indexPath.section == 0 ? "男生精品" : "女生精品");
    }
    return header;
}

std::optional<gfx::Size> ZhuiShuCateCollectionViewController::referenceSizeForHeader(
    ui::CollectionView&,
    ui::CollectionViewFlowLayout&,
    int) {
    // The header takes the main screen's width, not the collection's, with a fixed height of 35.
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
    // The side is 0 for the male section and 1 for any other section.
    list->cateSource = indexPath.section == 0 ? 0 : 1;
    push(list);
}
