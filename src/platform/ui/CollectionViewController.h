#pragma once

#include <memory>

#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewController.h"

namespace ui {

// UICollectionViewController: its view is a collection view (with the layout given, else a new
// flow layout) whose data source and delegate it is. When its view appears it clears the selection
// (clearsSelectionOnViewWillAppear).
class CollectionViewController : public ViewController,
                                 public CollectionViewDataSource,
                                 public CollectionViewDelegate {
public:
    explicit CollectionViewController(CollectionViewFlowLayoutPtr layout = nullptr);

    CollectionView& collectionView();
    const CollectionViewPtr& collectionViewPtr();
    bool clearsSelectionOnViewWillAppear = true;

    void loadView() override;
    void viewWillAppear(bool animated) override;

    int numberOfItems(CollectionView&, int) override { return 0; }
    CollectionViewCellPtr cellForItem(CollectionView&, const IndexPath&) override { return nullptr; }

private:
    CollectionViewFlowLayoutPtr m_initialLayout;
    CollectionViewPtr m_collection;
};

using CollectionViewControllerPtr = std::shared_ptr<CollectionViewController>;

}  // namespace ui
