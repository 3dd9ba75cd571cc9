/*
 * Lays out items in rows for a collection view and keeps only the cells, headers and footers on
 * screen as subviews. CollectionViewFlowLayout::prepare asks the data source and delegate for
 * counts, sizes, insets and spacing, and caches each section's header, item and footer rects; the
 * view runs it lazily through ensureLayout whenever m_layoutValid has been cleared. layoutSubviews
 * compares the cached rects with the bounds, moves views that leave into per-identifier reuse
 * queues, and asks the data source for views that come in, which it builds through the dequeue
 * methods and registered factories. Touches highlight the item under the first finger and select
 * it on release, keeping m_selected in step with the visible cells.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>

namespace ui {

namespace {

// Rows break when the next item would pass the right inset by more than rounding.
constexpr double kRowSlack = 0.001;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Flow layout

void CollectionViewFlowLayout::prepare(CollectionView& collection) {
    // Every call rebuilds all sections from scratch; y runs down the content and ends as the
    // content height.
    m_sections.clear();
    auto ds = collection.dataSource();
    auto d = collection.collectionDelegate();
    double width = collection.bounds().width();
    double y = 0;
    // A missing data source or a negative count yields no sections, so ds is never used below when
    // it is null.
    int count = ds ? std::max(0, ds->numberOfSections(collection)) : 0;
    for (int s = 0; s < count; ++s) {
        Section sec;
        sec.top = y;
        gfx::Size headerSize = headerReferenceSize;
        if (d) {
            // Delegate answers replace the layout's own header size, inset, spacings and item size
            // only when they return a value. Negative heights and sizes are clamped to zero.
            headerSize = d->referenceSizeForHeader(collection, *this, s).value_or(headerSize);
        }
        sec.header = {0, y, width, std::max(0.0, headerSize.height)};
        y += sec.header.height();

        gfx::EdgeInsets inset = sectionInset;
        double lineSpacing = minimumLineSpacing;
        double interitemSpacing = minimumInteritemSpacing;
        if (d) {
            inset = d->insetForSection(collection, *this, s).value_or(inset);
            lineSpacing = d->minimumLineSpacing(collection, *this, s).value_or(lineSpacing);
            interitemSpacing = d->minimumInteritemSpacing(collection, *this, s).value_or(interitemSpacing);
        }
        // inset.top and inset.bottom are added only for a section with items, so an empty section
        // is just its header and footer. Rows span from inset.left to the width minus inset.right.
        int items = std::max(0, ds->numberOfItems(collection, s));
        if (items > 0) {
            y += inset.top;
            double left = inset.left;
            double right = width - inset.right;
            double x = left;
            double rowHeight = 0;
            size_t rowStart = 0;
            // Items of a finished row sit at the vertical centre of the row.
            auto finishRow = [&](size_t end) {
                for (size_t i = rowStart; i < end; ++i) {
                    gfx::Rect& r = sec.items[i];
                    // Example: in a row 50 tall, an item 30 tall is placed 10 below the row's top.
                    r.origin.y = y + (rowHeight - r.height()) / 2;
                }
            };
            for (int i = 0; i < items; ++i) {
                gfx::Size size = itemSize;
                if (d) {
                    size = d->sizeForItem(collection, *this, {s, i}).value_or(size);
                }
                size.width = std::max(0.0, size.width);
                size.height = std::max(0.0, size.height);
                size_t index = static_cast<size_t>(i);
                // The first item of a row never breaks, so an oversized item still gets a row of
                // its own. Example: with width 320, insets of 10 and 10, and items 100 wide with
                // spacing 10, the first two land at 10 and 120. The third would end at 330, past
                // 310, so it starts a new row.
                if (index > rowStart && x + size.width > right + kRowSlack) {
                    finishRow(index);
                    y += rowHeight + lineSpacing;
                    x = left;
                    rowHeight = 0;
                    rowStart = index;
                }
                // An item wider than the room between the insets is centred on it (a full-width
                // item then spans the view whatever the insets).
                double itemX = size.width > right - left ? left + (right - left - size.width) / 2 : x;
                // Example: with width 320 and insets of 10 and 10, an item 320 wide gets x = 10 +
                // (300 - 320) / 2 = 0.
                sec.items.push_back({itemX, 0, size.width, size.height});
                x += size.width + interitemSpacing;
                rowHeight = std::max(rowHeight, size.height);
            }
            // The loop never closes the last row, so it is centred here.
            finishRow(sec.items.size());
            y += rowHeight + inset.bottom;
        }

        gfx::Size footerSize = footerReferenceSize;
        if (d) {
            footerSize = d->referenceSizeForFooter(collection, *this, s).value_or(footerSize);
        }
        sec.footer = {0, y, width, std::max(0.0, footerSize.height)};
        y += sec.footer.height();
        sec.bottom = y;
        m_sections.push_back(std::move(sec));
    }
    // The content is always as wide as the view; only its height comes from the sections.
    m_contentSize = {width, y};
}

std::optional<gfx::Rect> CollectionViewFlowLayout::frameForItem(const IndexPath& ip) const {
    // An out-of-range index path gives no frame rather than failing.
    if (ip.section < 0 || ip.section >= static_cast<int>(m_sections.size())) {
        return std::nullopt;
    }
    auto& items = m_sections[static_cast<size_t>(ip.section)].items;
    if (ip.row < 0 || ip.row >= static_cast<int>(items.size())) {
        return std::nullopt;
    }
    return items[static_cast<size_t>(ip.row)];
}

std::optional<gfx::Rect> CollectionViewFlowLayout::frameForSupplementary(const std::string& kind,
                                                                         int section) const {
    if (section < 0 || section >= static_cast<int>(m_sections.size())) {
        return std::nullopt;
    }
    auto& sec = m_sections[static_cast<size_t>(section)];
    if (kind == kCollectionElementKindSectionHeader) {
        return sec.header;
    }
    if (kind == kCollectionElementKindSectionFooter) {
        return sec.footer;
    }
    // Kinds other than header and footer have no frame in this layout.
    return std::nullopt;
}

std::vector<IndexPath> CollectionViewFlowLayout::itemsInRect(const gfx::Rect& rect) const {
    std::vector<IndexPath> found;
    for (size_t s = 0; s < m_sections.size(); ++s) {
        auto& sec = m_sections[s];
        // Whole sections outside the rect are skipped by their top and bottom before any item is
        // tested. Results come out by ascending section, then row.
        if (sec.bottom <= rect.minY() || sec.top >= rect.maxY()) {
            continue;
        }
        for (size_t i = 0; i < sec.items.size(); ++i) {
            if (sec.items[i].intersects(rect)) {
                found.push_back({static_cast<int>(s), static_cast<int>(i)});
            }
        }
    }
    return found;
}

// ---------------------------------------------------------------------------------------------
// Collection view

CollectionView::CollectionView(const gfx::Rect& frame, CollectionViewFlowLayoutPtr layout)
    : ScrollView(frame), m_layout(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>()) {
    setBackgroundColor(gfx::Color::white());
}

CollectionView::~CollectionView() = default;

void CollectionView::setCollectionViewLayout(CollectionViewFlowLayoutPtr layout) {
    // As in the constructor, a null layout falls back to a default flow layout.
    m_layout = layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>();
    invalidateLayout();
}

// Only marks the cached layout stale; the next ensureLayout, from layoutSubviews or a query,
// rebuilds it.
void CollectionView::invalidateLayout() {
    m_layoutValid = false;
    setNeedsLayout();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    m_dataSource = std::move(dataSource);
    invalidateLayout();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
    m_delegate = delegate;
    // The same object also becomes the scroll view's delegate. An expired pointer clears it there.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    invalidateLayout();
}

void CollectionView::ensureLayout() {
    if (m_layoutValid) {
        return;
    }
    // The layout is marked valid before prepare runs, so a data source or delegate that calls back
    // into the view during prepare does not start another pass.
    m_layoutValid = true;
    m_layout->prepare(*this);
    setContentSize(m_layout->contentSize());
    // Keep the offset within the new content.
    gfx::Point o = contentOffset();
    gfx::Point mx = maximumContentOffset(), mn = minimumContentOffset();
    // std::max keeps the upper bound at or above the lower bound when the content is smaller than
    // the view, as std::clamp requires. The offset is left alone while the user drags or while it
    // decelerates.
    gfx::Point clamped{std::clamp(o.x, mn.x, std::max(mn.x, mx.x)),
                       std::clamp(o.y, mn.y, std::max(mn.y, mx.y))};
    if (!isDragging() && !isDecelerating() && clamped != o) {
        setContentOffset(clamped);
    }
}

void CollectionView::reloadData() {
    // Every on-screen view returns to the reuse queues, and the selection and any press are
    // dropped, since the old index paths may mean nothing after the reload.
    for (auto& [ip, cell] : m_visible) {
        enqueueCell(cell);
    }
    m_visible.clear();
    for (auto& [key, view] : m_visibleSupplementary) {
        enqueueSupplementary(key.first, view);
    }
    m_visibleSupplementary.clear();
    m_selected.clear();
    m_pressed.reset();
    invalidateLayout();
}

void CollectionView::reloadItems(const std::vector<IndexPath>& indexPaths) {
    // Only visible items are affected. Dropping them from m_visible makes the next layoutSubviews
    // ask the data source for fresh cells at those paths. The selection is kept.
    for (auto& ip : indexPaths) {
        auto it = m_visible.find(ip);
        if (it == m_visible.end()) {
            continue;
        }
        if (m_pressed == ip) {
            m_pressed.reset();
        }
        enqueueCell(it->second);
        m_visible.erase(it);
    }
    invalidateLayout();
}

int CollectionView::numberOfSections() {
    ensureLayout();
    // Counts come from the cached layout, not from the data source directly, so they reflect the
    // last prepare.
    return static_cast<int>(m_layout->sections().size());
}

int CollectionView::numberOfItemsInSection(int section) {
    ensureLayout();
    auto& sections = m_layout->sections();
    if (section < 0 || section >= static_cast<int>(sections.size())) {
        return 0;
    }
    return static_cast<int>(sections[static_cast<size_t>(section)].items.size());
}

void CollectionView::registerCell(const std::string& identifier, CellFactory factory) {
    m_cellFactories[identifier] = std::move(factory);
}

void CollectionView::registerSupplementaryView(const std::string& kind,
                                               const std::string& identifier,
                                               SupplementaryFactory factory) {
    // Registering the same kind and identifier again replaces the earlier factory.
    m_supplementaryFactories[kind][identifier] = std::move(factory);
}

gfx::Rect CollectionView::frameForNewView(const std::string* kind, const IndexPath& ip) {
    ensureLayout();
    std::optional<gfx::Rect> frame =
        kind ? m_layout->frameForSupplementary(*kind, ip.section) : m_layout->frameForItem(ip);
    // A path the layout does not know gets an empty rect.
    return frame.value_or(gfx::Rect{});
}

namespace {

// A recycled view of the identifier (told it is reused), else a new one from its factory, placed at
// `frame`; nullptr when the identifier has no factory.
template <class ViewPtr, class Factory>
ViewPtr dequeueFrom(std::vector<ViewPtr>& queue,
                    const std::map<std::string, Factory>& factories,
                    const std::string& identifier,
                    const gfx::Rect& frame) {
    // The most recently enqueued view is reused first. Views recycled this way already carry their
    // reuse identifier; only new views from a factory are given it here.
    if (!queue.empty()) {
        auto view = queue.back();
        queue.pop_back();
        view->setFrame(frame);
        view->prepareForReuse();
        return view;
    }
    auto it = factories.find(identifier);
    if (it == factories.end() || !it->second) {
        return nullptr;
    }
    auto view = it->second(frame);
    if (view) {
        view->setReuseIdentifier_(identifier);
    }
    return view;
}

}  // namespace

CollectionViewCellPtr CollectionView::dequeueReusableCell(const std::string& identifier,
                                                          const IndexPath& ip) {
    // Each identifier has its own queue, created empty on first use.
    return dequeueFrom(m_cellReuse[identifier], m_cellFactories, identifier, frameForNewView(nullptr, ip));
}

CollectionReusableViewPtr CollectionView::dequeueReusableSupplementaryView(const std::string& kind,
                                                                           const std::string& identifier,
                                                                           const IndexPath& ip) {
    // Looking up m_supplementaryFactories with [] adds an empty map for an unknown kind, which
    // then finds no factory.
    return dequeueFrom(m_supplementaryReuse[kind][identifier], m_supplementaryFactories[kind], identifier,
                       frameForNewView(&kind, ip));
}

void CollectionView::enqueueCell(const CollectionViewCellPtr& cell) {
    cell->removeFromSuperview();
    cell->setHighlighted(false);
    cell->setSelected(false);
    // Cells without a reuse identifier, such as the empty cells made in layoutSubviews, are
    // dropped rather than queued.
    if (!cell->reuseIdentifier().empty()) {
        m_cellReuse[cell->reuseIdentifier()].push_back(cell);
    }
}

void CollectionView::enqueueSupplementary(const std::string& kind, const CollectionReusableViewPtr& view) {
    view->removeFromSuperview();
    if (!view->reuseIdentifier().empty()) {
        m_supplementaryReuse[kind][view->reuseIdentifier()].push_back(view);
    }
}

CollectionViewCell* CollectionView::cellForItem(const IndexPath& ip) {
    // Lays out first, so the answer matches the current bounds and data.
    layoutIfNeeded();
    auto it = m_visible.find(ip);
    return it == m_visible.end() ? nullptr : it->second.get();
}

std::vector<CollectionViewCell*> CollectionView::visibleCells() {
    layoutIfNeeded();
    std::vector<CollectionViewCell*> list;
    for (auto& [ip, cell] : m_visible) {
        list.push_back(cell.get());
    }
    return list;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
    layoutIfNeeded();
    std::vector<IndexPath> list;
    for (auto& [ip, cell] : m_visible) {
        list.push_back(ip);
    }
    return list;
}

// Does not lay out; it searches only the cells already on screen.
std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
    for (auto& [ip, c] : m_visible) {
        if (c.get() == &cell) {
            return ip;
        }
    }
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(gfx::Point point) {
    ensureLayout();
    auto& sections = m_layout->sections();
    for (size_t s = 0; s < sections.size(); ++s) {
        auto& sec = sections[s];
        // Sections that do not span point.y are skipped, and the first item containing the point
        // wins.
        if (point.y < sec.top || point.y >= sec.bottom) {
            continue;
        }
        for (size_t i = 0; i < sec.items.size(); ++i) {
            if (sec.items[i].contains(point)) {
                return IndexPath{static_cast<int>(s), static_cast<int>(i)};
            }
        }
    }
    return std::nullopt;
}

CollectionReusableView* CollectionView::supplementaryView(const std::string& kind, int section) {
    layoutIfNeeded();
    auto it = m_visibleSupplementary.find({kind, section});
    return it == m_visibleSupplementary.end() ? nullptr : it->second.get();
}

std::optional<gfx::Rect> CollectionView::frameForItem(const IndexPath& ip) {
    ensureLayout();
    return m_layout->frameForItem(ip);
}

void CollectionView::selectItem(std::optional<IndexPath> ip, bool, CollectionViewScrollPosition position) {
    if (!ip) {
        // Iterates over a copy because deselectItem erases from m_selected. Passing no index path
        // clears the whole selection, and nothing scrolls.
        for (auto& s : std::vector<IndexPath>(m_selected)) {
            deselectItem(s, false);
        }
        return;
    }
    if (!allowsMultipleSelection) {
        for (auto& s : std::vector<IndexPath>(m_selected)) {
            if (s != *ip) {
                deselectItem(s, false);
            }
        }
    }
    // Selecting an already selected item keeps a single entry. A cell that is off screen picks up
    // its selected state when layoutSubviews creates it.
    if (std::find(m_selected.begin(), m_selected.end(), *ip) == m_selected.end()) {
        m_selected.push_back(*ip);
    }
    auto it = m_visible.find(*ip);
    if (it != m_visible.end()) {
        it->second->setSelected(true);
    }
    if (position != CollectionViewScrollPosition::None) {
        scrollToItem(*ip, position, false);
    }
}

void CollectionView::deselectItem(const IndexPath& ip, bool) {
    m_selected.erase(std::remove(m_selected.begin(), m_selected.end(), ip), m_selected.end());
    auto it = m_visible.find(ip);
    if (it != m_visible.end()) {
        it->second->setSelected(false);
    }
}

void CollectionView::scrollToItem(const IndexPath& ip, CollectionViewScrollPosition position, bool animated) {
    auto frame = frameForItem(ip);
    if (!frame) {
        return;
    }
    double h = bounds().height();
    double y = contentOffset().y;
    switch (position) {
        case CollectionViewScrollPosition::Top:
            y = frame->minY();
            break;
        case CollectionViewScrollPosition::CenteredVertically:
            y = frame->midY() - h / 2;
            break;
        case CollectionViewScrollPosition::Bottom:
            y = frame->maxY() - h;
            break;
        case CollectionViewScrollPosition::None:
            // None scrolls as little as needed. Example: for a view 400 tall at offset 0 and an
            // item spanning 500 to 550, the offset becomes 550 - 400 = 150; an item already fully
            // shown leaves the offset alone.
            if (frame->minY() < y) {
                y = frame->minY();
            } else if (frame->maxY() > y + h) {
                y = frame->maxY() - h;
            }
            break;
    }
    gfx::Point mn = minimumContentOffset(), mx = maximumContentOffset();
    // Every position is clamped to the scrollable range, so an item near the end may not reach the
    // Top or CenteredVertically position.
    y = std::clamp(y, mn.y, std::max(mn.y, mx.y));
    setContentOffset({contentOffset().x, y}, animated);
}

void CollectionView::boundsSizeDidChange(gfx::Size oldSize) {
    // The flow layout depends only on the width, so a height change just re-tiles views from the
    // cached rects.
    if (oldSize.width != bounds().width()) {
        m_layoutValid = false;
    }
    setNeedsLayout();
}

void CollectionView::layoutSubviews() {
    ensureLayout();
    gfx::Rect visibleRect = bounds();
    auto wantedItems = m_layout->itemsInRect(visibleRect);
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        // binary_search relies on wantedItems being sorted; itemsInRect emits them by ascending
        // section, then row. A pressed cell that scrolls away also ends the press.
        if (!std::binary_search(wantedItems.begin(), wantedItems.end(), it->first)) {
            if (m_pressed == it->first) {
                m_pressed.reset();
            }
            enqueueCell(it->second);
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
    auto ds = dataSource();
    auto d = collectionDelegate();
    for (auto& ip : wantedItems) {
        // Every path from itemsInRect comes from the same cached sections, so frameForItem has a
        // value here.
        gfx::Rect frame = *m_layout->frameForItem(ip);
        auto it = m_visible.find(ip);
        // Cells already on screen only move; the data source is asked only for newly visible
        // paths.
        if (it != m_visible.end()) {
            it->second->setFrame(frame);
            continue;
        }
        CollectionViewCellPtr cell = ds ? ds->cellForItem(*this, ip) : nullptr;
        // A data source that answers nothing gets an empty item rather than a crash.
        if (!cell) {
            cell = std::make_shared<CollectionViewCell>(frame);
        }
        m_visible[ip] = cell;
        cell->setFrame(frame);
        // The selected state is restored from m_selected, since recycled cells were reset when
        // they were enqueued.
        cell->setSelected(std::find(m_selected.begin(), m_selected.end(), ip) != m_selected.end());
        addSubview(cell);
        if (d) {
            d->willDisplayCell(*this, *cell, ip);
        }
    }

    // Headers and footers of the sections on screen.
    std::map<SupplementaryKey, gfx::Rect> wantedSupplementary;
    auto& sections = m_layout->sections();
    for (size_t s = 0; s < sections.size(); ++s) {
        auto& sec = sections[s];
        if (sec.bottom <= visibleRect.minY() || sec.top >= visibleRect.maxY()) {
            continue;
        }
        int section = static_cast<int>(s);
        // Headers and footers of zero size are never requested from the data source.
        if (sec.header.height() > 0 && sec.header.width() > 0 && sec.header.intersects(visibleRect)) {
            wantedSupplementary[{kCollectionElementKindSectionHeader, section}] = sec.header;
        }
        if (sec.footer.height() > 0 && sec.footer.width() > 0 && sec.footer.intersects(visibleRect)) {
            wantedSupplementary[{kCollectionElementKindSectionFooter, section}] = sec.footer;
        }
    }
    for (auto it = m_visibleSupplementary.begin(); it != m_visibleSupplementary.end();) {
        if (!wantedSupplementary.count(it->first)) {
            enqueueSupplementary(it->first.first, it->second);
            it = m_visibleSupplementary.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [key, frame] : wantedSupplementary) {
        auto it = m_visibleSupplementary.find(key);
        if (it != m_visibleSupplementary.end()) {
            it->second->setFrame(frame);
            continue;
        }
        // The supplementary view gets the index path {section, 0}. If the data source returns
        // none, nothing is shown, and it is asked again on the next layout.
        auto view = ds ? ds->viewForSupplementaryElement(*this, key.first, {key.second, 0}) : nullptr;
        if (!view) {
            continue;
        }
        view->setFrame(frame);
        m_visibleSupplementary[key] = view;
        addSubview(view);
    }
}

void CollectionView::touchesBegan(const TouchSet& touches, const Event&) {
    // Any earlier press is forgotten first. Only the first touch counts, and a delegate may refuse
    // the highlight.
    m_pressed.reset();
    if (touches.empty() || !allowsSelection) {
        return;
    }
    auto ip = indexPathForItemAtPoint(touches.front()->locationInView(this));
    if (!ip) {
        return;
    }
    auto d = collectionDelegate();
    if (d && !d->shouldHighlightItem(*this, *ip)) {
        return;
    }
    m_pressed = ip;
    if (auto* cell = cellForItem(*ip)) {
        cell->setHighlighted(true);
    }
}

void CollectionView::touchesMoved(const TouchSet& touches, const Event&) {
    if (!m_pressed || touches.empty()) {
        return;
    }
    // Moving off the pressed item cancels the press for good, even if the finger comes back.
    if (indexPathForItemAtPoint(touches.front()->locationInView(this)) != m_pressed) {
        if (auto* cell = cellForItem(*m_pressed)) {
            cell->setHighlighted(false);
        }
        m_pressed.reset();
    }
}

void CollectionView::touchesEnded(const TouchSet& touches, const Event&) {
    if (!m_pressed || touches.empty()) {
        return;
    }
    IndexPath ip = *m_pressed;
    m_pressed.reset();
    if (auto* cell = cellForItem(ip)) {
        cell->setHighlighted(false);
    }
    // Selection happens only if the finger lifts over the same item it went down on.
    if (indexPathForItemAtPoint(touches.front()->locationInView(this)) == ip) {
        selectFromTouch(ip);
    }
}

void CollectionView::touchesCancelled(const TouchSet&, const Event&) {
    if (!m_pressed) {
        return;
    }
    if (auto* cell = cellForItem(*m_pressed)) {
        cell->setHighlighted(false);
    }
    m_pressed.reset();
}

void CollectionView::selectFromTouch(const IndexPath& ip) {
    // Holds the view alive while delegate callbacks run; the lock is empty if no shared_ptr owns
    // the view.
    auto keep = weak_from_this().lock();
    auto d = collectionDelegate();
    bool already = std::find(m_selected.begin(), m_selected.end(), ip) != m_selected.end();
    // With multiple selection, a tap on a selected item toggles it off without asking
    // shouldSelectItem.
    if (allowsMultipleSelection && already) {
        deselectItem(ip, false);
        if (d) {
            d->didDeselectItem(*this, ip);
        }
        return;
    }
    if (d && !d->shouldSelectItem(*this, ip)) {
        return;
    }
    // With single selection, every other item is deselected, each with its own didDeselectItem,
    // before the new item is selected and reported.
    if (!allowsMultipleSelection) {
        for (auto& s : std::vector<IndexPath>(m_selected)) {
            if (s == ip) {
                continue;
            }
            deselectItem(s, false);
            if (d) {
                d->didDeselectItem(*this, s);
            }
        }
    }
    selectItem(ip, false, CollectionViewScrollPosition::None);
    if (d) {
        d->didSelectItem(*this, ip);
    }
}

}  // namespace ui
