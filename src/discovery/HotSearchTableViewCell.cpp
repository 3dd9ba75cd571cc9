/*
 * Builds the hot-word row: a table cell holding a flow-layout collection view of HistoryViewCell
 * chips, one per word of a shared list, capped by the screen height. The table cell is its own
 * collection data source and delegate, wired in make(). It measures each chip with one hidden chip
 * before layout. A tap deselects the chip and hands its word to the weakly held delegate. Both
 * classes have private constructors, so make() is how either one is built.
 */
#include "discovery/HotSearchTableViewCell.h"

#include <algorithm>
#include <limits>

#include "core/ThemeColor.h"
#include "discovery/DiscoveryStyle.h"
#include "discovery/HotSearchWords.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

// Chip.

HistoryViewCell::HistoryViewCell(const gfx::Rect& frame) : ui::CollectionViewCell(frame) {
    auto label = std::make_shared<ui::Label>();
    label->setFont(discovery_style::zhunYuan(14));
    label->setTextColor(gfx::Color::white());
    label->setTextAlignment(ui::TextAlignment::Center);
    contentView().addSubview(label);
    titleLabel = label.get();
    // Clipping lets the corner radius set in layoutSubviews round the chip's content as well.
    setClipsToBounds(true);
}

std::shared_ptr<HistoryViewCell> HistoryViewCell::make(const gfx::Rect& frame) {
    // new is used because the constructor is private, and std::make_shared cannot reach it.
    std::shared_ptr<HistoryViewCell> chip(new HistoryViewCell(frame));
    // The subscription hands back the chip itself, so its background takes the theme's Title
    // colour.
    ThemeColor::followTheme(
        chip, [](HistoryViewCell& themed) { themed.setBackgroundColor(ThemeColor::at("Title")); });
    return chip;
}

void HistoryViewCell::setKeyword(const std::string& keyword) {
    m_keyword = keyword;
    titleLabel->setText(keyword);
    // Laying out at once keeps the label current, so a sizeForCell call right after measures the
    // new word.
    setNeedsLayout();
    layoutIfNeeded();
}

gfx::Size HistoryViewCell::sizeForCell() const {
    // The float maximum stands for no limit in either direction.
    const double unbounded = std::numeric_limits<float>::max();
    gfx::Size fitting = titleLabel->sizeThatFits({unbounded, unbounded});
    // A word 56 points wide gives a 96 by 35 chip: the chip height is added once more to pad both
    // rounded ends, plus 5.
    return {fitting.width + kChipHeight + 5, kChipHeight};
}

void HistoryViewCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    // Half the height rounds the ends fully; a 35-high chip gets a radius of 17.5.
    layer().setCornerRadius(bounds().height() / 2);
    titleLabel->setFrame(contentView().bounds());
}

// Row of chips.

HotSearchTableViewCell::HotSearchTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->minimumLineSpacing = 5;
    layout->minimumInteritemSpacing = 5;
    // The 10-point header leaves a gap above the first line of chips.
    layout->headerReferenceSize = {0, 10};
    layout->footerReferenceSize = {0, 0};
    layout->sectionInset = {0, 15, 0, 15};
    m_collection = std::make_shared<ui::CollectionView>(gfx::Rect{}, layout);
    m_collection->setBackgroundColor(gfx::Color::clear());
    m_collection->registerCell(HistoryViewCell::kReuseIdentifier,
                               [](const gfx::Rect& frame) { return HistoryViewCell::make(frame); });
    contentView().addSubview(m_collection);
    collectionView = m_collection.get();
}

std::shared_ptr<HotSearchTableViewCell> HotSearchTableViewCell::make() {
    std::shared_ptr<HotSearchTableViewCell> cell(new HotSearchTableViewCell());
    // Wiring happens after construction because the cell needs a shared_ptr to itself, and none
    // exists inside the constructor.
    cell->m_collection->setDataSource(cell);
    cell->m_collection->setDelegate(cell);
    return cell;
}

void HotSearchTableViewCell::setData(std::shared_ptr<std::vector<std::string>> data) {
    // The vector is shared with the caller, not copied.
    m_data = std::move(data);
    m_collection->reloadData();
}

int HotSearchTableViewCell::shownCount() const {
    const bool pad = ui::Device::current().userInterfaceIdiom() == ns::Idiom::Pad;
    return hot_search_words::shownCount(ui::Screen::main().bounds().height(), pad);
}

int HotSearchTableViewCell::numberOfItems(ui::CollectionView&, int) {
    if (!m_data) {
        return 0;
    }
    // A 667-high phone with 20 words shows 14, with 5 words it shows all 5, and with no list it
    // shows none.
    return std::min(shownCount(), static_cast<int>(m_data->size()));
}

ui::CollectionViewCellPtr HotSearchTableViewCell::cellForItem(ui::CollectionView& collection,
                                                              const ui::IndexPath& indexPath) {
    auto chip = std::dynamic_pointer_cast<HistoryViewCell>(
        collection.dequeueReusableCell(HistoryViewCell::kReuseIdentifier, indexPath));
    // An index past the list leaves the chip as it was dequeued.
    if (chip && m_data && indexPath.item() < static_cast<int>(m_data->size())) {
        chip->setKeyword((*m_data)[static_cast<size_t>(indexPath.item())]);
    }
    return chip;
}

std::optional<gfx::Size> HotSearchTableViewCell::sizeForItem(ui::CollectionView&,
                                                             ui::CollectionViewFlowLayout&,
                                                             const ui::IndexPath& indexPath) {
    // The measuring chip is made on first use and reused for every word, so sizing never dequeues
    // real cells.
    if (!m_cell) {
        m_cell = HistoryViewCell::make();
    }
    if (m_data && indexPath.item() < static_cast<int>(m_data->size())) {
        m_cell->setKeyword((*m_data)[static_cast<size_t>(indexPath.item())]);
    }
    return m_cell->sizeForCell();
}

void HotSearchTableViewCell::didSelectItem(ui::CollectionView& collection, const ui::IndexPath& indexPath) {
    // The chip is deselected first, without animation, so it does not stay highlighted.
    collection.deselectItem(indexPath, false);
    if (!m_data || indexPath.item() >= static_cast<int>(m_data->size())) {
        return;
    }
    // The delegate is weak, so once the screen is gone the tap does nothing.
    if (auto d = delegate.lock()) {
        d->searchkeyWord((*m_data)[static_cast<size_t>(indexPath.item())]);
    }
}

void HotSearchTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    m_collection->setFrame(contentView().bounds());
}
