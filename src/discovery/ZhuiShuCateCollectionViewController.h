#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/CategoryGridViewController.h"
#include "platform/foundation/Value.h"

namespace net {
class RequestOperation;
}
namespace ui {
class RefreshHeader;
}

// The source-5 category index: male and female sections, refreshed by pulling down. A failed
// load says kFailureMessage and keeps what was shown; a side of the answer that is not a list
// leaves its section as it was. The load's answer is bound to the screen's lifetime.
class ZhuiShuCateCollectionViewController : public CategoryGridViewController {
public:
    static constexpr const char* kSceneIdentifier = "zhuiShuCateCollectionViewController";
    static constexpr const char* kFailureMessage = "似乎出现了点问题，请稍后再试！";
    ZhuiShuCateCollectionViewController();

    std::vector<ns::Value> arryOfCateMaleList;
    std::vector<ns::Value> arryOfCateFemaleList;
    std::shared_ptr<net::RequestOperation> getBookCateListTask;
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
