#include "platform/ui/TableView.h"

#include <algorithm>

#include "platform/gfx/Context.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"

namespace ui {

namespace {

// The header or footer a title gets when the delegate gives no view.
class TitleHeaderView : public View {
public:
    TitleHeaderView(const std::string& title, TableViewStyle style, bool header)
        : style_(style), header_(header) {
        label_ = std::make_shared<Label>();
        label_->setText(title);
        label_->setNumberOfLines(header ? 1 : 0);
        if (style == TableViewStyle::Plain) {
            setBackgroundColor(gfx::Color::gray(0.97));
            label_->setFont(gfx::Font::boldSystemFont(14));
            label_->setTextColor(gfx::Color::gray(0.2));
        } else {
            label_->setFont(gfx::Font::systemFont(header ? 14 : 13));
            label_->setTextColor(gfx::Color::gray(0.43));
        }
        addSubview(label_);
    }
    void layoutSubviews() override {
        gfx::Rect b = bounds();
        if (style_ == TableViewStyle::Plain || !header_) {
            label_->setFrame({15, 0, std::max(0.0, b.width() - 30), b.height()});
            return;
        }
        // Grouped headers sit on the section below them.
        label_->setFrame({15, std::max(0.0, b.height() - 28), std::max(0.0, b.width() - 30), 22});
    }

private:
    LabelPtr label_;
    TableViewStyle style_;
    bool header_;
};

}  // namespace

TableView::TableView(const gfx::Rect& frame, TableViewStyle style) : ScrollView(frame), style_(style) {
    setBackgroundColor(style == TableViewStyle::Grouped ? gfx::Color(0.94, 0.94, 0.96) : gfx::Color::white());
    alwaysBounceVertical = true;
    swipeLeft_ = std::make_shared<SwipeGestureRecognizer>();
    swipeLeft_->direction = SwipeDirectionLeft;
    swipeLeft_->addAction([this](GestureRecognizer& r) { handleSwipe(true, r.locationInView(this)); });
    swipeRight_ = std::make_shared<SwipeGestureRecognizer>();
    swipeRight_->direction = SwipeDirectionRight;
    swipeRight_->addAction([this](GestureRecognizer& r) { handleSwipe(false, r.locationInView(this)); });
    addGestureRecognizer(swipeLeft_);
    addGestureRecognizer(swipeRight_);
}

TableView::~TableView() = default;

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    geometryValid_ = false;
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    delegate_ = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    geometryValid_ = false;
    setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
    separatorStyle_ = style;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableView::setSeparatorColor(const gfx::Color& color) {
    separatorColor_ = color;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableView::setTableHeaderView(ViewPtr view) {
    if (headerView_)
        headerView_->removeFromSuperview();
    headerView_ = std::move(view);
    if (headerView_)
        addSubview(headerView_);
    geometryValid_ = false;
    setNeedsLayout();
}

void TableView::setTableFooterView(ViewPtr view) {
    if (footerView_)
        footerView_->removeFromSuperview();
    footerView_ = std::move(view);
    if (footerView_)
        addSubview(footerView_);
    geometryValid_ = false;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableView::setBackgroundView(ViewPtr view) {
    if (backgroundView_)
        backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_)
        insertSubview(backgroundView_, 0);
    setNeedsLayout();
}

void TableView::setEditing(bool editing, bool animated) {
    editing_ = editing;
    hideDeleteConfirmation();
    for (auto& [ip, cell] : visible_)
        applyEditing(*cell, ip, animated);
    setNeedsLayout();
}

void TableView::applyEditing(TableViewCell& cell, const IndexPath& ip, bool animated) {
    bool shows = editing_ && canDeleteRow(ip);
    bool changes = shows != cell.isShowingEditingControl();
    if (!shows) {
        if (changes)
            cell.setEditingControl({}, animated);
        return;
    }
    // Made again whenever the cell is configured: a reused cell may now show another row.
    std::weak_ptr<Responder> weak = weak_from_this();
    IndexPath row = ip;
    cell.setEditingControl(
        [this, weak, row] {
            if (weak.lock())
                confirmDelete(row);
        },
        animated && changes);
}

double TableView::defaultHeaderHeight(int section, bool hasTitle) const {
    if (style_ == TableViewStyle::Plain)
        return hasTitle ? (sectionHeaderHeight >= 0 ? sectionHeaderHeight : 22) : 0;
    if (sectionHeaderHeight >= 0)
        return sectionHeaderHeight;
    if (hasTitle)
        return section == 0 ? 55 : 38;
    return section == 0 ? 35 : 17.5;
}

double TableView::defaultFooterHeight(int, bool hasTitle) const {
    if (style_ == TableViewStyle::Plain)
        return hasTitle ? (sectionFooterHeight >= 0 ? sectionFooterHeight : 22) : 0;
    if (sectionFooterHeight >= 0)
        return sectionFooterHeight;
    return hasTitle ? 38 : 17.5;
}

ViewPtr TableView::makeHeaderFooter(int section, bool header) {
    auto ds = dataSource();
    auto d = tableDelegate();
    ViewPtr v = d ? (header ? d->viewForHeader(*this, section) : d->viewForFooter(*this, section)) : nullptr;
    if (v)
        return v;
    std::optional<std::string> title;
    if (ds)
        title = header ? ds->titleForHeader(*this, section) : ds->titleForFooter(*this, section);
    if (title)
        return std::make_shared<TitleHeaderView>(*title, style_, header);
    return nullptr;
}

void TableView::computeGeometry() {
    geometryValid_ = true;
    for (auto& [s, v] : headers_)
        v->removeFromSuperview();
    for (auto& [s, v] : footers_)
        v->removeFromSuperview();
    headers_.clear();
    footers_.clear();
    sections_.clear();
    auto ds = dataSource();
    auto d = tableDelegate();
    double w = bounds().width();
    double y = 0;
    if (headerView_) {
        headerView_->setFrame({0, 0, w, headerView_->frame().height()});
        y += headerView_->frame().height();
    }
    headerTop_ = y;
    int count = ds ? std::max(0, ds->numberOfSections(*this)) : 0;
    for (int s = 0; s < count; ++s) {
        SectionGeometry g;
        g.top = y;
        ViewPtr header = makeHeaderFooter(s, true);
        std::optional<double> hh = d ? d->heightForHeader(*this, s) : std::nullopt;
        g.headerHeight = hh ? std::max(0.0, *hh) : defaultHeaderHeight(s, header != nullptr);
        if (header && g.headerHeight > 0)
            headers_[s] = header;
        y += g.headerHeight;
        int rows = std::max(0, ds->numberOfRows(*this, s));
        for (int r = 0; r < rows; ++r) {
            std::optional<double> rh = d ? d->heightForRow(*this, {s, r}) : std::nullopt;
            double h = rh ? std::max(0.0, *rh) : rowHeight;
            g.rowTops.push_back(y);
            g.rowHeights.push_back(h);
            y += h;
        }
        ViewPtr footer = makeHeaderFooter(s, false);
        std::optional<double> fh = d ? d->heightForFooter(*this, s) : std::nullopt;
        g.footerHeight = fh ? std::max(0.0, *fh) : defaultFooterHeight(s, footer != nullptr);
        if (footer && g.footerHeight > 0)
            footers_[s] = footer;
        y += g.footerHeight;
        g.bottom = y;
        sections_.push_back(std::move(g));
    }
    if (footerView_) {
        footerView_->setFrame({0, y, w, footerView_->frame().height()});
        y += footerView_->frame().height();
    }
    setContentSize({w, y});
}

void TableView::ensureGeometry() {
    if (!geometryValid_)
        computeGeometry();
}

int TableView::numberOfSections() {
    ensureGeometry();
    return static_cast<int>(sections_.size());
}

int TableView::numberOfRowsInSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= static_cast<int>(sections_.size()))
        return 0;
    return static_cast<int>(sections_[static_cast<size_t>(section)].rowTops.size());
}

void TableView::registerCell(const std::string& identifier, CellFactory factory) {
    factories_[identifier] = std::move(factory);
}

void TableView::registerHeaderFooter(const std::string& identifier, HeaderFooterFactory factory) {
    headerFooterFactories_[identifier] = std::move(factory);
}

TableViewCellPtr TableView::dequeueReusableCell(const std::string& identifier) {
    auto& queue = reuse_[identifier];
    if (!queue.empty()) {
        auto cell = queue.back();
        queue.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto it = factories_.find(identifier);
    if (it == factories_.end() || !it->second)
        return nullptr;
    auto cell = it->second();
    if (cell && cell->reuseIdentifier().empty())
        cell->setReuseIdentifier_(identifier);
    return cell;
}

TableViewCellPtr TableView::dequeueReusableCell(const std::string& identifier, const IndexPath&) {
    return dequeueReusableCell(identifier);
}

ViewPtr TableView::dequeueReusableHeaderFooterView(const std::string& identifier) {
    auto& queue = headerFooterReuse_[identifier];
    if (!queue.empty()) {
        auto v = queue.back();
        queue.pop_back();
        return v;
    }
    auto it = headerFooterFactories_.find(identifier);
    if (it == headerFooterFactories_.end() || !it->second)
        return nullptr;
    return it->second();
}

void TableView::enqueue(const TableViewCellPtr& cell) {
    cell->removeFromSuperview();
    cell->hideDeleteConfirmation();
    cell->setHighlighted(false);
    cell->setSelected(false);
    if (!cell->reuseIdentifier().empty())
        reuse_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::reloadData() {
    hideDeleteConfirmation();
    for (auto& [ip, cell] : visible_)
        enqueue(cell);
    visible_.clear();
    selected_.clear();
    pressed_.reset();
    computeGeometry();
    // Keep the offset within the new content.
    gfx::Point o = contentOffset();
    gfx::Point mx = maximumContentOffset(), mn = minimumContentOffset();
    gfx::Point clamped{std::clamp(o.x, mn.x, mx.x), std::clamp(o.y, mn.y, mx.y)};
    if (!isDragging() && clamped != o)
        setContentOffset(clamped);
    setNeedsLayout();
    setNeedsDisplay();
}

void TableView::reloadRows(const std::vector<IndexPath>& rows, TableViewRowAnimation) {
    auto ds = dataSource();
    if (!ds)
        return;
    ensureGeometry();
    bool heightsChanged = false;
    auto d = tableDelegate();
    for (auto& ip : rows) {
        if (d && ip.section < static_cast<int>(sections_.size())) {
            auto& g = sections_[static_cast<size_t>(ip.section)];
            if (ip.row < static_cast<int>(g.rowHeights.size())) {
                auto h = d->heightForRow(*this, ip);
                heightsChanged = heightsChanged || (h && *h != g.rowHeights[static_cast<size_t>(ip.row)]);
            }
        }
        auto it = visible_.find(ip);
        if (it == visible_.end())
            continue;
        enqueue(it->second);
        visible_.erase(it);
    }
    if (heightsChanged) {
        auto keepSelected = selected_;
        reloadData();
        selected_ = keepSelected;
        return;
    }
    setNeedsLayout();
}

void TableView::reloadSections(const std::vector<int>&, TableViewRowAnimation) {
    reloadData();
}

void TableView::insertRows(const std::vector<IndexPath>&, TableViewRowAnimation) {
    reloadData();
}

void TableView::deleteRows(const std::vector<IndexPath>&, TableViewRowAnimation) {
    reloadData();
}

gfx::Rect TableView::rectForRow(const IndexPath& ip) {
    ensureGeometry();
    if (ip.section < 0 || ip.section >= static_cast<int>(sections_.size()))
        return {};
    auto& g = sections_[static_cast<size_t>(ip.section)];
    if (ip.row < 0 || ip.row >= static_cast<int>(g.rowTops.size()))
        return {};
    return {0, g.rowTops[static_cast<size_t>(ip.row)], bounds().width(),
            g.rowHeights[static_cast<size_t>(ip.row)]};
}

gfx::Rect TableView::rectForSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= static_cast<int>(sections_.size()))
        return {};
    auto& g = sections_[static_cast<size_t>(section)];
    return {0, g.top, bounds().width(), g.bottom - g.top};
}

gfx::Rect TableView::rectForHeaderInSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= static_cast<int>(sections_.size()))
        return {};
    auto& g = sections_[static_cast<size_t>(section)];
    return {0, g.top, bounds().width(), g.headerHeight};
}

gfx::Rect TableView::rectForFooterInSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= static_cast<int>(sections_.size()))
        return {};
    auto& g = sections_[static_cast<size_t>(section)];
    return {0, g.bottom - g.footerHeight, bounds().width(), g.footerHeight};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(gfx::Point p) {
    ensureGeometry();
    for (size_t s = 0; s < sections_.size(); ++s) {
        auto& g = sections_[s];
        if (p.y < g.top || p.y >= g.bottom)
            continue;
        auto it = std::upper_bound(g.rowTops.begin(), g.rowTops.end(), p.y);
        if (it == g.rowTops.begin())
            return std::nullopt;
        size_t r = static_cast<size_t>(it - g.rowTops.begin()) - 1;
        if (p.y < g.rowTops[r] + g.rowHeights[r])
            return IndexPath{static_cast<int>(s), static_cast<int>(r)};
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    for (auto& [ip, c] : visible_) {
        if (c.get() == &cell)
            return ip;
    }
    return std::nullopt;
}

TableViewCell* TableView::cellForRow(const IndexPath& ip) {
    layoutIfNeeded();
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second.get();
}

std::vector<TableViewCell*> TableView::visibleCells() {
    layoutIfNeeded();
    std::vector<TableViewCell*> list;
    for (auto& [ip, c] : visible_)
        list.push_back(c.get());
    return list;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    layoutIfNeeded();
    std::vector<IndexPath> list;
    for (auto& [ip, c] : visible_)
        list.push_back(ip);
    return list;
}

void TableView::configureCell(TableViewCell& cell, const IndexPath& ip) {
    cell.showsSeparator_ = separatorStyle_ == TableViewCellSeparatorStyle::SingleLine;
    cell.separatorColor_ = separatorColor_;
    bool selected = std::find(selected_.begin(), selected_.end(), ip) != selected_.end();
    cell.setSelected(selected);
    applyEditing(cell, ip, false);
}

void TableView::boundsSizeDidChange(gfx::Size oldSize) {
    if (oldSize.width != bounds().width())
        geometryValid_ = false;
    setNeedsLayout();
}

void TableView::layoutSubviews() {
    ensureGeometry();
    gfx::Rect visibleRect = bounds();
    double w = visibleRect.width();
    if (backgroundView_)
        backgroundView_->setFrame(visibleRect);
    if (headerView_)
        headerView_->setFrame({0, 0, w, headerView_->frame().height()});

    std::map<IndexPath, gfx::Rect> wanted;
    for (size_t s = 0; s < sections_.size(); ++s) {
        auto& g = sections_[s];
        if (g.bottom <= visibleRect.minY() || g.top >= visibleRect.maxY())
            continue;
        for (size_t r = 0; r < g.rowTops.size(); ++r) {
            double top = g.rowTops[r], h = g.rowHeights[r];
            if (top + h <= visibleRect.minY() || top >= visibleRect.maxY() || h <= 0)
                continue;
            wanted[{static_cast<int>(s), static_cast<int>(r)}] = {0, top, w, h};
        }
    }
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!wanted.count(it->first)) {
            if (deleteRow_ == it->first)
                deleteRow_.reset();
            enqueue(it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    auto ds = dataSource();
    auto d = tableDelegate();
    size_t cellIndex = backgroundView_ ? 1 : 0;
    for (auto& [ip, rect] : wanted) {
        auto it = visible_.find(ip);
        TableViewCellPtr cell;
        if (it == visible_.end()) {
            cell = ds ? ds->cellForRow(*this, ip) : nullptr;
            // A data source that answers nothing gets an empty row rather than a crash.
            if (!cell)
                cell = std::make_shared<TableViewCell>();
            visible_[ip] = cell;
            configureCell(*cell, ip);
            cell->setFrame(rect);
            insertSubview(cell, cellIndex);
            if (d)
                d->willDisplayCell(*this, *cell, ip);
        } else {
            cell = it->second;
            cell->setFrame(rect);
            cell->showsSeparator_ = separatorStyle_ == TableViewCellSeparatorStyle::SingleLine;
            cell->separatorColor_ = separatorColor_;
        }
        ++cellIndex;
    }
    for (auto& [s, v] : headers_) {
        auto& g = sections_[static_cast<size_t>(s)];
        v->setFrame({0, g.top, w, g.headerHeight});
        if (v->superview() != this)
            addSubview(v);
        else
            bringSubviewToFront(v.get());
    }
    for (auto& [s, v] : footers_) {
        auto& g = sections_[static_cast<size_t>(s)];
        v->setFrame({0, g.bottom - g.footerHeight, w, g.footerHeight});
        if (v->superview() != this)
            addSubview(v);
    }
    if (footerView_) {
        double y = sections_.empty() ? headerTop_ : sections_.back().bottom;
        footerView_->setFrame({0, y, w, footerView_->frame().height()});
    }
}

void TableView::draw(gfx::Context& context, const gfx::Rect&) {
    ScrollView::draw(context, bounds());
    if (style_ != TableViewStyle::Plain || footerView_ ||
        separatorStyle_ != TableViewCellSeparatorStyle::SingleLine)
        return;
    // Empty rows below the last one show their separators.
    gfx::Rect b = bounds();
    double y = sections_.empty() ? headerTop_ : sections_.back().bottom;
    double step = rowHeight > 0 ? rowHeight : 44;
    context.setFillColor(separatorColor_);
    for (y += step; y - step < b.maxY(); y += step) {
        if (y < b.minY())
            continue;
        context.fillRect({b.x() + separatorInset.left, y - 0.5, b.width() - separatorInset.left, 0.5});
    }
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected_.empty())
        return std::nullopt;
    return *std::min_element(selected_.begin(), selected_.end());
}

void TableView::selectRow(std::optional<IndexPath> ip, bool animated, TableViewScrollPosition position) {
    if (!ip) {
        for (auto& s : std::vector<IndexPath>(selected_))
            deselectRow(s, false);
        return;
    }
    if (!allowsMultipleSelection) {
        for (auto& s : std::vector<IndexPath>(selected_)) {
            if (s != *ip)
                deselectRow(s, false);
        }
    }
    if (std::find(selected_.begin(), selected_.end(), *ip) == selected_.end())
        selected_.push_back(*ip);
    auto it = visible_.find(*ip);
    if (it != visible_.end())
        it->second->setSelected(true, animated);
    if (position != TableViewScrollPosition::None)
        scrollToRow(*ip, position, animated);
}

void TableView::deselectRow(const IndexPath& ip, bool animated) {
    selected_.erase(std::remove(selected_.begin(), selected_.end(), ip), selected_.end());
    auto it = visible_.find(ip);
    if (it != visible_.end())
        it->second->setSelected(false, animated);
}

void TableView::scrollToRow(const IndexPath& ip, TableViewScrollPosition position, bool animated) {
    gfx::Rect r = rectForRow(ip);
    if (r.isEmpty())
        return;
    gfx::Rect b = bounds();
    double y = b.y();
    switch (position) {
        case TableViewScrollPosition::Top:
            y = r.y();
            break;
        case TableViewScrollPosition::Middle:
            y = r.midY() - b.height() / 2;
            break;
        case TableViewScrollPosition::Bottom:
            y = r.maxY() - b.height();
            break;
        case TableViewScrollPosition::None:
            scrollRectToVisible(r, animated);
            return;
    }
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({b.x(), y}, animated);
    setNeedsLayout();
}

void TableView::hideDeleteConfirmation() {
    if (!deleteRow_)
        return;
    auto it = visible_.find(*deleteRow_);
    if (it != visible_.end())
        it->second->hideDeleteConfirmation();
    deleteRow_.reset();
}

bool TableView::canDeleteRow(const IndexPath& ip) {
    auto ds = dataSource();
    if (!ds || !ds->respondsToCommitEditingStyle() || !ds->canEditRow(*this, ip))
        return false;
    auto d = tableDelegate();
    auto style = d ? d->editingStyleForRow(*this, ip) : std::nullopt;
    return style.value_or(TableViewCellEditingStyle::Delete) == TableViewCellEditingStyle::Delete;
}

bool TableView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    if (&recognizer == swipeLeft_.get()) {
        auto ip = indexPathForRowAtPoint(recognizer.locationInView(this));
        return ip && canDeleteRow(*ip);
    }
    if (&recognizer == swipeRight_.get())
        return deleteRow_.has_value();
    return ScrollView::gestureRecognizerShouldBegin(recognizer);
}

void TableView::handleSwipe(bool left, gfx::Point point) {
    if (!left) {
        hideDeleteConfirmation();
        return;
    }
    if (auto ip = indexPathForRowAtPoint(point))
        confirmDelete(*ip);
}

void TableView::confirmDelete(const IndexPath& ip) {
    hideDeleteConfirmation();
    auto it = visible_.find(ip);
    if (it == visible_.end())
        return;
    auto d = tableDelegate();
    std::string title = "删除";
    if (d) {
        if (auto t = d->titleForDeleteConfirmationButton(*this, ip))
            title = *t;
    }
    std::weak_ptr<Responder> weak = weak_from_this();
    IndexPath row = ip;
    it->second->showDeleteConfirmation(title, [this, weak, row]() {
        auto self = weak.lock();
        if (!self)
            return;
        hideDeleteConfirmation();
        if (auto ds = dataSource())
            ds->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, row);
    });
    deleteRow_ = ip;
}

void TableView::touchesBegan(const TouchSet& touches, const Event&) {
    if (touches.empty())
        return;
    pressed_.reset();
    if (deleteRow_) {
        // A touch anywhere else puts the delete button away and selects nothing.
        hideDeleteConfirmation();
        return;
    }
    bool selectable = editing_ ? allowsSelectionDuringEditing : allowsSelection;
    if (!selectable)
        return;
    auto ip = indexPathForRowAtPoint(touches.front()->locationInView(this));
    if (!ip)
        return;
    auto d = tableDelegate();
    if (d && !d->shouldHighlightRow(*this, *ip))
        return;
    pressed_ = ip;
    if (auto* cell = cellForRow(*ip))
        cell->setHighlighted(true);
}

void TableView::touchesMoved(const TouchSet& touches, const Event&) {
    if (!pressed_ || touches.empty())
        return;
    auto ip = indexPathForRowAtPoint(touches.front()->locationInView(this));
    if (ip != pressed_) {
        if (auto* cell = cellForRow(*pressed_))
            cell->setHighlighted(false);
        pressed_.reset();
    }
}

void TableView::touchesEnded(const TouchSet& touches, const Event&) {
    if (!pressed_ || touches.empty())
        return;
    IndexPath ip = *pressed_;
    pressed_.reset();
    if (auto* cell = cellForRow(ip))
        cell->setHighlighted(false);
    if (indexPathForRowAtPoint(touches.front()->locationInView(this)) == ip)
        selectFromTouch(ip);
}

void TableView::touchesCancelled(const TouchSet&, const Event&) {
    if (!pressed_)
        return;
    if (auto* cell = cellForRow(*pressed_))
        cell->setHighlighted(false);
    pressed_.reset();
}

void TableView::selectFromTouch(const IndexPath& ip) {
    auto keep = weak_from_this().lock();
    auto d = tableDelegate();
    std::optional<IndexPath> target = d ? d->willSelectRow(*this, ip) : ip;
    if (!target)
        return;
    bool already = std::find(selected_.begin(), selected_.end(), *target) != selected_.end();
    if (allowsMultipleSelection && already) {
        deselectRow(*target, false);
        if (d)
            d->didDeselectRow(*this, *target);
        return;
    }
    if (!allowsMultipleSelection) {
        for (auto& s : std::vector<IndexPath>(selected_)) {
            if (s == *target)
                continue;
            deselectRow(s, false);
            if (d)
                d->didDeselectRow(*this, s);
        }
    }
    selectRow(*target, false, TableViewScrollPosition::None);
    if (d)
        d->didSelectRow(*this, *target);
}

}  // namespace ui
