#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// What the hot-word row tells its screen.
class HotSearchWordDelegate {
public:
    virtual ~HotSearchWordDelegate() = default;
    virtual void searchkeyWord(const std::string& word) = 0;
};

// One hot word as a chip ("HistoryViewCell"): the word on a round-ended strip in the theme's
// "Title" colour, which follows theme changes.
class HistoryViewCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HistoryViewCell";
    static constexpr double kChipHeight = 35;

    // A chip as the nib makes it, following the theme.
    static std::shared_ptr<HistoryViewCell> make(const gfx::Rect& frame = {});

    const std::string& keyword() const { return m_keyword; }
    // Shows the word and lays the chip out again.
    void setKeyword(const std::string& keyword);
    // The chip's size for its word: the label's fitting width plus 40, 35 high.
    gfx::Size sizeForCell() const;

    ui::Label* titleLabel = nullptr;

    void layoutSubviews() override;

private:
    explicit HistoryViewCell(const gfx::Rect& frame);
    std::string m_keyword;
};

// The row of hot words ("hotSearchCell"): the first words of the screen's list as chips in a
// collection view, as many as the screen's height allows; a tapped chip goes to the delegate.
class HotSearchTableViewCell : public ui::TableViewCell,
                               public ui::CollectionViewDataSource,
                               public ui::CollectionViewDelegate {
public:
    static constexpr const char* kReuseIdentifier = "hotSearchCell";

    static std::shared_ptr<HotSearchTableViewCell> make();

    std::weak_ptr<HotSearchWordDelegate> delegate;
    ui::CollectionView* collectionView = nullptr;

    // The screen's own list: the row always shows its current order.
    const std::shared_ptr<std::vector<std::string>>& data() const { return m_data; }
    void setData(std::shared_ptr<std::vector<std::string>> data);
    // How many words show (from the main screen's height).
    int shownCount() const;

    int numberOfItems(ui::CollectionView& collection, int section) override;
    ui::CollectionViewCellPtr cellForItem(ui::CollectionView& collection,
                                          const ui::IndexPath& indexPath) override;
    std::optional<gfx::Size> sizeForItem(ui::CollectionView&,
                                         ui::CollectionViewFlowLayout&,
                                         const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collection, const ui::IndexPath& indexPath) override;

    void layoutSubviews() override;

private:
    HotSearchTableViewCell();

    std::shared_ptr<std::vector<std::string>> m_data;
    // One chip, made once, for measuring every word.
    std::shared_ptr<HistoryViewCell> m_cell;
    ui::CollectionViewPtr m_collection;
};
