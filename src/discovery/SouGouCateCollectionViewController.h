#pragma once

#include "discovery/CateCollectionViewController.h"

// The hot categories of source 3, titled "分类"; no screen opens it. A tap opens the category's
// source-3 book list.
class SouGouCateCollectionViewController : public CateCollectionViewController {
public:
    SouGouCateCollectionViewController();
    void viewDidLoad() override;
    void didSelectItem(ui::CollectionView& collection, const ui::IndexPath& indexPath) override;
};
