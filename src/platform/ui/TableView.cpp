/*
 * A scrolling list of rows grouped in sections, built from a data source and a delegate.
 * computeGeometry walks every section once, asking for header and footer views or titles and for
 * heights, and records each row's top and height in m_sections before setting the content size.
 * ensureGeometry reruns it only after m_geometryValid is cleared by a setter or a width change;
 * reloadData rebuilds it directly. layoutSubviews then asks the data source only for rows that
 * intersect the visible bounds, and it recycles cells that scrolled out through per-identifier
 * reuse queues. Selection is stored as index paths in m_selected, so it survives cell reuse, and
 * touches highlight a row and select it on release. Swipes and editing controls open a per-row
 * delete confirmation, tracked by m_deleteRow, whose button commits the deletion to the data
 * source.
 */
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
    // In plain style the header is a bold label on a shaded bar, and in grouped style it is a
    // lighter gray label with no background. Headers get 1 for numberOfLines and footers get 0.
    TitleHeaderView(const std::string& title, TableViewStyle style, bool header)
        : m_style(style), m_header(header) {
        m_label = std::make_shared<Label>();
        m_label->setText(title);
        m_label->setNumberOfLines(header ? 1 : 0);
        if (style == TableViewStyle::Plain) {
            setBackgroundColor(gfx::Color::gray(0.97));
            m_label->setFont(gfx::Font::boldSystemFont(14));
            m_label->setTextColor(gfx::Color::gray(0.2));
        } else {
            m_label->setFont(gfx::Font::systemFont(header ? 14 : 13));
            m_label->setTextColor(gfx::Color::gray(0.43));
        }
        addSubview(m_label);
    }
    // Plain headers and all footers fill the view, less 15 points on each side, and max keeps the
    // width from going negative. A grouped header puts a 22-high label 6 points above its bottom:
    // a 55-high header places the label at y 27.
    void layoutSubviews() override {
        gfx::Rect b = bounds();
        if (m_style == TableViewStyle::Plain || !m_header) {
            m_label->setFrame({15, 0, std::max(0.0, b.width() - 30), b.height()});
            return;
        }
        // Grouped headers sit on the section below them.
        m_label->setFrame({15, std::max(0.0, b.height() - 28), std::max(0.0, b.width() - 30), 22});
    }

private:
    LabelPtr m_label;
    TableViewStyle m_style;
    bool m_header;
};

}  // namespace

// Grouped tables get a light gray-blue background and plain ones get white. Each swipe recognizer
// passes its point, in table coordinates, to handleSwipe, and gestureRecognizerShouldBegin decides
// when each one may start.
TableView::TableView(const gfx::Rect& frame, TableViewStyle style) : ScrollView(frame), m_style(style) {
    setBackgroundColor(style == TableViewStyle::Grouped ? gfx::Color(0.94, 0.94, 0.96) : gfx::Color::white());
    alwaysBounceVertical = true;
    m_swipeLeft = std::make_shared<SwipeGestureRecognizer>();
    m_swipeLeft->direction = SwipeDirectionLeft;
    m_swipeLeft->addAction([this](GestureRecognizer& r) { handleSwipe(true, r.locationInView(this)); });
    m_swipeRight = std::make_shared<SwipeGestureRecognizer>();
    m_swipeRight->direction = SwipeDirectionRight;
    m_swipeRight->addAction([this](GestureRecognizer& r) { handleSwipe(false, r.locationInView(this)); });
    addGestureRecognizer(m_swipeLeft);
    addGestureRecognizer(m_swipeRight);
}

TableView::~TableView() = default;

// Clearing m_geometryValid makes the next layout or query rebuild the section geometry from the
// new source.
void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    m_dataSource = std::move(dataSource);
    m_geometryValid = false;
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    m_delegate = delegate;
    // The same object also serves as the scroll view's delegate, as a weak pointer of the base
    // type; it is empty if the delegate is already gone.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    m_geometryValid = false;
    setNeedsLayout();
}

// Layout reapplies the separator settings to visible cells, and display redraws the filler lines
// below the last row.
void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
    m_separatorStyle = style;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableView::setSeparatorColor(const gfx::Color& color) {
    m_separatorColor = color;
    setNeedsLayout();
    setNeedsDisplay();
}

// The old view leaves the table before the new one is added. computeGeometry keeps only the view's
// frame height, sets its width to the table's and puts it at y 0.
void TableView::setTableHeaderView(ViewPtr view) {
    if (m_headerView) {
        m_headerView->removeFromSuperview();
    }
    m_headerView = std::move(view);
    if (m_headerView) {
        addSubview(m_headerView);
    }
    m_geometryValid = false;
    setNeedsLayout();
}

// As with the header, only the frame height is used, and the view goes after the last section. A
// redraw is needed because filler separators are drawn only when there is no footer view.
void TableView::setTableFooterView(ViewPtr view) {
    if (m_footerView) {
        m_footerView->removeFromSuperview();
    }
    m_footerView = std::move(view);
    if (m_footerView) {
        addSubview(m_footerView);
    }
    m_geometryValid = false;
    setNeedsLayout();
    setNeedsDisplay();
}

// Index 0 keeps cells, headers and footers above it. Layout sizes it to the bounds, which follow
// the content offset, so it stays in place while the content scrolls.
void TableView::setBackgroundView(ViewPtr view) {
    if (m_backgroundView) {
        m_backgroundView->removeFromSuperview();
    }
    m_backgroundView = std::move(view);
    if (m_backgroundView) {
        insertSubview(m_backgroundView, 0);
    }
    setNeedsLayout();
}

// Any open delete button closes first, and then each visible cell gains or loses its control. Rows
// off screen pick up the state in configureCell when they appear.
void TableView::setEditing(bool editing, bool animated) {
    m_editing = editing;
    hideDeleteConfirmation();
    for (auto& [ip, cell] : m_visible) {
        applyEditing(*cell, ip, animated);
    }
    setNeedsLayout();
}

// The control shows only in editing mode on a row that canDeleteRow allows, and it animates only
// when it actually appears or disappears.
void TableView::applyEditing(TableViewCell& cell, const IndexPath& ip, bool animated) {
    bool shows = m_editing && canDeleteRow(ip);
    bool changes = shows != cell.isShowingEditingControl();
    if (!shows) {
        if (changes) {
            cell.setEditingControl({}, animated);
        }
        return;
    }
    // Made again whenever the cell is configured: a reused cell may now show another row.
    std::weak_ptr<Responder> weak = weak_from_this();
    IndexPath row = ip;
    cell.setEditingControl(
        [this, weak, row] {
            if (weak.lock()) {
                confirmDelete(row);
            }
        },
        animated && changes);
}

// A non-negative sectionHeaderHeight overrides the defaults, except that plain style still gives 0
// to sections without a title or view. Otherwise plain style gives 22, and grouped style gives 55
// or 38 with a title and 35 or 17.5 without, the larger value for section 0. For example, an
// untitled grouped section 2 gets 17.5.
double TableView::defaultHeaderHeight(int section, bool hasTitle) const {
    if (m_style == TableViewStyle::Plain) {
        return hasTitle ? (sectionHeaderHeight >= 0 ? sectionHeaderHeight : 22) : 0;
    }
    if (sectionHeaderHeight >= 0) {
        return sectionHeaderHeight;
    }
    if (hasTitle) {
        return section == 0 ? 55 : 38;
    }
    return section == 0 ? 35 : 17.5;
}

// The rules match the header ones without the section 0 case: grouped footers are 38 with a title
// and 17.5 without.
double TableView::defaultFooterHeight(int, bool hasTitle) const {
    if (m_style == TableViewStyle::Plain) {
        return hasTitle ? (sectionFooterHeight >= 0 ? sectionFooterHeight : 22) : 0;
    }
    if (sectionFooterHeight >= 0) {
        return sectionFooterHeight;
    }
    return hasTitle ? 38 : 17.5;
}

// A delegate view comes first; failing that, a data-source title becomes a TitleHeaderView. With
// neither, the section has no view, which also lowers its default height.
ViewPtr TableView::makeHeaderFooter(int section, bool header) {
    auto ds = dataSource();
    auto d = tableDelegate();
    ViewPtr v = d ? (header ? d->viewForHeader(*this, section) : d->viewForFooter(*this, section)) : nullptr;
    if (v) {
        return v;
    }
    std::optional<std::string> title;
    if (ds) {
        title = header ? ds->titleForHeader(*this, section) : ds->titleForFooter(*this, section);
    }
    if (title) {
        return std::make_shared<TitleHeaderView>(*title, m_style, header);
    }
    return nullptr;
}

// Old section headers and footers leave the view, and then y runs from the table header down
// through each section's header, rows and footer, so rowTops rise within a section. For example,
// with a 40-high table header, no sectionHeaderHeight set, and a plain titled section of two
// 44-high rows: top 40, header 22, rowTops 62 and 106, bottom 150.
void TableView::computeGeometry() {
    // The flag is set before the rebuild, so any ensureGeometry reached while it runs does not
    // start a second one.
    m_geometryValid = true;
    for (auto& [s, v] : m_headers) {
        v->removeFromSuperview();
    }
    for (auto& [s, v] : m_footers) {
        v->removeFromSuperview();
    }
    m_headers.clear();
    m_footers.clear();
    m_sections.clear();
    auto ds = dataSource();
    auto d = tableDelegate();
    double w = bounds().width();
    double y = 0;
    if (m_headerView) {
        m_headerView->setFrame({0, 0, w, m_headerView->frame().height()});
        y += m_headerView->frame().height();
    }
    m_headerTop = y;
    // A negative section count counts as zero, as negative row counts do below.
    int count = ds ? std::max(0, ds->numberOfSections(*this)) : 0;
    for (int s = 0; s < count; ++s) {
        SectionGeometry g;
        g.top = y;
        ViewPtr header = makeHeaderFooter(s, true);
        std::optional<double> hh = d ? d->heightForHeader(*this, s) : std::nullopt;
        // A delegate height is floored at 0, and without one the style default applies. A header
        // whose height ends at 0 is never stored or shown.
        g.headerHeight = hh ? std::max(0.0, *hh) : defaultHeaderHeight(s, header != nullptr);
        if (header && g.headerHeight > 0) {
            m_headers[s] = header;
        }
        y += g.headerHeight;
        // ds is non-null here, because count is 0 without a data source.
        int rows = std::max(0, ds->numberOfRows(*this, s));
        for (int r = 0; r < rows; ++r) {
            std::optional<double> rh = d ? d->heightForRow(*this, {s, r}) : std::nullopt;
            // A row with no delegate height uses the table-wide rowHeight.
            double h = rh ? std::max(0.0, *rh) : rowHeight;
            g.rowTops.push_back(y);
            g.rowHeights.push_back(h);
            y += h;
        }
        ViewPtr footer = makeHeaderFooter(s, false);
        std::optional<double> fh = d ? d->heightForFooter(*this, s) : std::nullopt;
        g.footerHeight = fh ? std::max(0.0, *fh) : defaultFooterHeight(s, footer != nullptr);
        if (footer && g.footerHeight > 0) {
            m_footers[s] = footer;
        }
        y += g.footerHeight;
        g.bottom = y;
        m_sections.push_back(std::move(g));
    }
    if (m_footerView) {
        m_footerView->setFrame({0, y, w, m_footerView->frame().height()});
        y += m_footerView->frame().height();
    }
    // The content height is the running total y, and the width tracks the bounds.
    setContentSize({w, y});
}

void TableView::ensureGeometry() {
    if (!m_geometryValid) {
        computeGeometry();
    }
}

// Counts come from the cached geometry, not the data source, so they reflect the last rebuild.
int TableView::numberOfSections() {
    ensureGeometry();
    return static_cast<int>(m_sections.size());
}

// A section out of range answers 0 rather than failing.
int TableView::numberOfRowsInSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= static_cast<int>(m_sections.size())) {
        return 0;
    }
    return static_cast<int>(m_sections[static_cast<size_t>(section)].rowTops.size());
}

void TableView::registerCell(const std::string& identifier, CellFactory factory) {
    m_factories[identifier] = std::move(factory);
}

void TableView::registerHeaderFooter(const std::string& identifier, HeaderFooterFactory factory) {
    m_headerFooterFactories[identifier] = std::move(factory);
}

// A recycled cell comes off the back of its identifier's queue and is reset with prepareForReuse.
// Otherwise the registered factory builds one, which is given the identifier so that enqueue can
// file it later. An unknown identifier yields null.
TableViewCellPtr TableView::dequeueReusableCell(const std::string& identifier) {
    auto& queue = m_reuse[identifier];
    if (!queue.empty()) {
        auto cell = queue.back();
        queue.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto it = m_factories.find(identifier);
    if (it == m_factories.end() || !it->second) {
        return nullptr;
    }
    auto cell = it->second();
    if (cell && cell->reuseIdentifier().empty()) {
        cell->setReuseIdentifier_(identifier);
    }
    return cell;
}

// The index path does not affect the result.
TableViewCellPtr TableView::dequeueReusableCell(const std::string& identifier, const IndexPath&) {
    return dequeueReusableCell(identifier);
}

// Unlike cells, recycled header and footer views come back as they were, with no reset call.
ViewPtr TableView::dequeueReusableHeaderFooterView(const std::string& identifier) {
    auto& queue = m_headerFooterReuse[identifier];
    if (!queue.empty()) {
        auto v = queue.back();
        queue.pop_back();
        return v;
    }
    auto it = m_headerFooterFactories.find(identifier);
    if (it == m_headerFooterFactories.end() || !it->second) {
        return nullptr;
    }
    return it->second();
}

// Transient state is cleared, so a reused cell starts unhighlighted, unselected and with no delete
// button. Cells without an identifier leave the view and are not kept.
void TableView::enqueue(const TableViewCellPtr& cell) {
    cell->removeFromSuperview();
    cell->hideDeleteConfirmation();
    cell->setHighlighted(false);
    cell->setSelected(false);
    if (!cell->reuseIdentifier().empty()) {
        m_reuse[cell->reuseIdentifier()].push_back(cell);
    }
}

// Every visible cell is recycled, and the selection and pressed row are dropped before the
// geometry is rebuilt, so the next layout asks the data source for every visible row again.
void TableView::reloadData() {
    hideDeleteConfirmation();
    for (auto& [ip, cell] : m_visible) {
        enqueue(cell);
    }
    m_visible.clear();
    m_selected.clear();
    m_pressed.reset();
    computeGeometry();
    // Keep the offset within the new content.
    gfx::Point o = contentOffset();
    gfx::Point mx = maximumContentOffset(), mn = minimumContentOffset();
    gfx::Point clamped{std::clamp(o.x, mn.x, mx.x), std::clamp(o.y, mn.y, mx.y)};
    // A drag in progress keeps its offset, and otherwise the offset moves only if clamping changed
    // it.
    if (!isDragging() && clamped != o) {
        setContentOffset(clamped);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

// Cells for the listed rows that are on screen are recycled, so the next layout asks for them
// again. If the delegate reports a new height for any row in range, the whole table reloads
// instead, because later rows would shift.
void TableView::reloadRows(const std::vector<IndexPath>& rows, TableViewRowAnimation) {
    auto ds = dataSource();
    if (!ds) {
        return;
    }
    ensureGeometry();
    bool heightsChanged = false;
    auto d = tableDelegate();
    for (auto& ip : rows) {
        if (d && ip.section < static_cast<int>(m_sections.size())) {
            auto& g = m_sections[static_cast<size_t>(ip.section)];
            if (ip.row < static_cast<int>(g.rowHeights.size())) {
                auto h = d->heightForRow(*this, ip);
                // Only a delegate that answers a height can trigger the full reload; a row on the
                // default height never does.
                heightsChanged = heightsChanged || (h && *h != g.rowHeights[static_cast<size_t>(ip.row)]);
            }
        }
        auto it = m_visible.find(ip);
        if (it == m_visible.end()) {
            continue;
        }
        enqueue(it->second);
        m_visible.erase(it);
    }
    if (heightsChanged) {
        // reloadData clears the selection, so it is saved and restored around the call.
        auto keepSelected = m_selected;
        reloadData();
        m_selected = keepSelected;
        return;
    }
    setNeedsLayout();
}

// Section reloads, inserts and deletes all reload the whole table, and their arguments and
// animation are not used.
void TableView::reloadSections(const std::vector<int>&, TableViewRowAnimation) {
    reloadData();
}

void TableView::insertRows(const std::vector<IndexPath>&, TableViewRowAnimation) {
    reloadData();
}

void TableView::deleteRows(const std::vector<IndexPath>&, TableViewRowAnimation) {
    reloadData();
}

// The result is the row's frame in content coordinates across the full width, or an empty rect for
// an index outside the geometry.
gfx::Rect TableView::rectForRow(const IndexPath& ip) {
    ensureGeometry();
    if (ip.section < 0 || ip.section >= static_cast<int>(m_sections.size())) {
        return {};
    }
    auto& g = m_sections[static_cast<size_t>(ip.section)];
    if (ip.row < 0 || ip.row >= static_cast<int>(g.rowTops.size())) {
        return {};
    }
    return {0, g.rowTops[static_cast<size_t>(ip.row)], bounds().width(),
            g.rowHeights[static_cast<size_t>(ip.row)]};
}

gfx::Rect TableView::rectForSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= static_cast<int>(m_sections.size())) {
        return {};
    }
    auto& g = m_sections[static_cast<size_t>(section)];
    return {0, g.top, bounds().width(), g.bottom - g.top};
}

gfx::Rect TableView::rectForHeaderInSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= static_cast<int>(m_sections.size())) {
        return {};
    }
    auto& g = m_sections[static_cast<size_t>(section)];
    return {0, g.top, bounds().width(), g.headerHeight};
}

// The footer takes the last footerHeight points of its section.
gfx::Rect TableView::rectForFooterInSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= static_cast<int>(m_sections.size())) {
        return {};
    }
    auto& g = m_sections[static_cast<size_t>(section)];
    return {0, g.bottom - g.footerHeight, bounds().width(), g.footerHeight};
}

// The loop finds the section whose [top, bottom) holds p.y, and upper_bound then gives the first
// row starting below it, so the row before that is the candidate. With rowTops 62 and 106 and
// height 44, y 100 gives row 0 and y 106 gives row 1. A point in a header or footer gets nothing,
// and p.x is ignored.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(gfx::Point p) {
    ensureGeometry();
    for (size_t s = 0; s < m_sections.size(); ++s) {
        auto& g = m_sections[s];
        if (p.y < g.top || p.y >= g.bottom) {
            continue;
        }
        auto it = std::upper_bound(g.rowTops.begin(), g.rowTops.end(), p.y);
        if (it == g.rowTops.begin()) {
            return std::nullopt;
        }
        size_t r = static_cast<size_t>(it - g.rowTops.begin()) - 1;
        if (p.y < g.rowTops[r] + g.rowHeights[r]) {
            return IndexPath{static_cast<int>(s), static_cast<int>(r)};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Only visible cells are searched, so a cell waiting in a reuse queue has no index path.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    for (auto& [ip, c] : m_visible) {
        if (c.get() == &cell) {
            return ip;
        }
    }
    return std::nullopt;
}

// Pending layout runs first, so a row that just scrolled in has its cell; a row off screen returns
// null.
TableViewCell* TableView::cellForRow(const IndexPath& ip) {
    layoutIfNeeded();
    auto it = m_visible.find(ip);
    return it == m_visible.end() ? nullptr : it->second.get();
}

std::vector<TableViewCell*> TableView::visibleCells() {
    layoutIfNeeded();
    std::vector<TableViewCell*> list;
    for (auto& [ip, c] : m_visible) {
        list.push_back(c.get());
    }
    return list;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    layoutIfNeeded();
    std::vector<IndexPath> list;
    for (auto& [ip, c] : m_visible) {
        list.push_back(ip);
    }
    return list;
}

// A recycled cell may still carry another row's state, so each newly shown cell gets the table's
// separator settings, the stored selection and its editing control.
void TableView::configureCell(TableViewCell& cell, const IndexPath& ip) {
    cell.m_showsSeparator = m_separatorStyle == TableViewCellSeparatorStyle::SingleLine;
    cell.m_separatorColor = m_separatorColor;
    bool selected = std::find(m_selected.begin(), m_selected.end(), ip) != m_selected.end();
    cell.setSelected(selected);
    applyEditing(cell, ip, false);
}

// Only a width change invalidates the geometry, since frames follow the width; a height change
// only needs a new layout to add or drop cells.
void TableView::boundsSizeDidChange(gfx::Size oldSize) {
    if (oldSize.width != bounds().width()) {
        m_geometryValid = false;
    }
    setNeedsLayout();
}

// This runs on scrolling as well as resizing. It finds the rows that intersect the visible bounds,
// recycles the cells of rows that left, creates cells for rows that arrived, then places headers
// and footers.
void TableView::layoutSubviews() {
    ensureGeometry();
    gfx::Rect visibleRect = bounds();
    double w = visibleRect.width();
    if (m_backgroundView) {
        m_backgroundView->setFrame(visibleRect);
    }
    if (m_headerView) {
        m_headerView->setFrame({0, 0, w, m_headerView->frame().height()});
    }

    std::map<IndexPath, gfx::Rect> wanted;
    for (size_t s = 0; s < m_sections.size(); ++s) {
        auto& g = m_sections[s];
        // Whole sections outside the visible range are skipped before their rows are checked, and
        // zero-height rows never get a cell.
        if (g.bottom <= visibleRect.minY() || g.top >= visibleRect.maxY()) {
            continue;
        }
        for (size_t r = 0; r < g.rowTops.size(); ++r) {
            double top = g.rowTops[r], h = g.rowHeights[r];
            if (top + h <= visibleRect.minY() || top >= visibleRect.maxY() || h <= 0) {
                continue;
            }
            wanted[{static_cast<int>(s), static_cast<int>(r)}] = {0, top, w, h};
        }
    }
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        // A row that had its delete button open is forgotten along with its cell, so m_deleteRow
        // never points at a row that has no cell.
        if (!wanted.count(it->first)) {
            if (m_deleteRow == it->first) {
                m_deleteRow.reset();
            }
            enqueue(it->second);
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
    auto ds = dataSource();
    auto d = tableDelegate();
    // Cells go in by index-path order just above the background view, which sits at index 0, so
    // they stay beneath the headers and footers that are added later.
    size_t cellIndex = m_backgroundView ? 1 : 0;
    for (auto& [ip, rect] : wanted) {
        auto it = m_visible.find(ip);
        TableViewCellPtr cell;
        if (it == m_visible.end()) {
            // The data source is asked only for rows that have no cell yet, not on every layout
            // pass.
            cell = ds ? ds->cellForRow(*this, ip) : nullptr;
            // A data source that answers nothing gets an empty row rather than a crash.
            if (!cell) {
                cell = std::make_shared<TableViewCell>();
            }
            m_visible[ip] = cell;
            // The cell is configured before it is framed and inserted, and willDisplayCell runs
            // last, so the delegate's changes are not overwritten.
            configureCell(*cell, ip);
            cell->setFrame(rect);
            insertSubview(cell, cellIndex);
            if (d) {
                d->willDisplayCell(*this, *cell, ip);
            }
        } else {
            // A cell already on screen is only moved and given new separator settings; its
            // selection and editing state are not reapplied.
            cell = it->second;
            cell->setFrame(rect);
            cell->m_showsSeparator = m_separatorStyle == TableViewCellSeparatorStyle::SingleLine;
            cell->m_separatorColor = m_separatorColor;
        }
        ++cellIndex;
    }
    // Each pass brings existing headers to the front, keeping them above cells and footers;
    // footers are only added when they are not yet in the table.
    for (auto& [s, v] : m_headers) {
        auto& g = m_sections[static_cast<size_t>(s)];
        v->setFrame({0, g.top, w, g.headerHeight});
        if (v->superview() != this) {
            addSubview(v);
        } else {
            bringSubviewToFront(v.get());
        }
    }
    for (auto& [s, v] : m_footers) {
        auto& g = m_sections[static_cast<size_t>(s)];
        v->setFrame({0, g.bottom - g.footerHeight, w, g.footerHeight});
        if (v->superview() != this) {
            addSubview(v);
        }
    }
    // The footer view follows the last section, or the table header directly when there are no
    // sections.
    if (m_footerView) {
        double y = m_sections.empty() ? m_headerTop : m_sections.back().bottom;
        m_footerView->setFrame({0, y, w, m_footerView->frame().height()});
    }
}

// After the scroll view draws, a plain table with single-line separators and no footer view also
// draws lines below its last row, rowHeight apart (44 if rowHeight is not positive).
void TableView::draw(gfx::Context& context, const gfx::Rect&) {
    ScrollView::draw(context, bounds());
    if (m_style != TableViewStyle::Plain || m_footerView ||
        m_separatorStyle != TableViewCellSeparatorStyle::SingleLine) {
        return;
    }
    // Empty rows below the last one show their separators.
    gfx::Rect b = bounds();
    double y = m_sections.empty() ? m_headerTop : m_sections.back().bottom;
    double step = rowHeight > 0 ? rowHeight : 44;
    context.setFillColor(m_separatorColor);
    // y starts one step past the last row, and lines above the visible rect are skipped. With the
    // last row's bottom at 150, a step of 44 and bounds from 0 to 300, lines fall at 194, 238, 282
    // and 326, and the loop stops at 370.
    for (y += step; y - step < b.maxY(); y += step) {
        if (y < b.minY()) {
            continue;
        }
        context.fillRect({b.x() + separatorInset.left, y - 0.5, b.width() - separatorInset.left, 0.5});
    }
}

// With several rows selected, this returns the smallest index path, not the one selected first.
std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (m_selected.empty()) {
        return std::nullopt;
    }
    return *std::min_element(m_selected.begin(), m_selected.end());
}

// Selection made in code calls no delegate methods. A null path clears the selection, and
// single-selection mode deselects every other row first. The path is stored even when its cell is
// off screen, so configureCell shows it later.
void TableView::selectRow(std::optional<IndexPath> ip, bool animated, TableViewScrollPosition position) {
    if (!ip) {
        // The loop runs over a copy because deselectRow erases from m_selected.
        for (auto& s : std::vector<IndexPath>(m_selected)) {
            deselectRow(s, false);
        }
        return;
    }
    if (!allowsMultipleSelection) {
        for (auto& s : std::vector<IndexPath>(m_selected)) {
            if (s != *ip) {
                deselectRow(s, false);
            }
        }
    }
    if (std::find(m_selected.begin(), m_selected.end(), *ip) == m_selected.end()) {
        m_selected.push_back(*ip);
    }
    auto it = m_visible.find(*ip);
    if (it != m_visible.end()) {
        it->second->setSelected(true, animated);
    }
    if (position != TableViewScrollPosition::None) {
        scrollToRow(*ip, position, animated);
    }
}

void TableView::deselectRow(const IndexPath& ip, bool animated) {
    m_selected.erase(std::remove(m_selected.begin(), m_selected.end(), ip), m_selected.end());
    auto it = m_visible.find(ip);
    if (it != m_visible.end()) {
        it->second->setSelected(false, animated);
    }
}

// Top, Middle and Bottom put the row's top, centre or bottom at the matching edge, clamped to the
// scroll range, while None scrolls only as far as needed. A row at y 500, 44 high, in a 300-high
// view with Middle gives 522 - 150 = 372. An empty rect does nothing.
void TableView::scrollToRow(const IndexPath& ip, TableViewScrollPosition position, bool animated) {
    gfx::Rect r = rectForRow(ip);
    if (r.isEmpty()) {
        return;
    }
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

// The open button is closed only if its row still has a cell, but the row is always forgotten.
void TableView::hideDeleteConfirmation() {
    if (!m_deleteRow) {
        return;
    }
    auto it = m_visible.find(*m_deleteRow);
    if (it != m_visible.end()) {
        it->second->hideDeleteConfirmation();
    }
    m_deleteRow.reset();
}

// A row can be deleted only if the data source answers commitEditingStyle and allows editing the
// row. The delegate may then pick a style, and no answer counts as Delete.
bool TableView::canDeleteRow(const IndexPath& ip) {
    auto ds = dataSource();
    if (!ds || !ds->respondsToCommitEditingStyle() || !ds->canEditRow(*this, ip)) {
        return false;
    }
    auto d = tableDelegate();
    auto style = d ? d->editingStyleForRow(*this, ip) : std::nullopt;
    return style.value_or(TableViewCellEditingStyle::Delete) == TableViewCellEditingStyle::Delete;
}

bool TableView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    if (&recognizer == m_swipeLeft.get()) {
        // In editing mode a row's delete button comes from its minus control, never from a swipe.
        auto ip = indexPathForRowAtPoint(recognizer.locationInView(this));
        return !m_editing && ip && canDeleteRow(*ip);
    }
    // A right swipe may begin only while a delete button is open, and it closes that button.
    if (&recognizer == m_swipeRight.get()) {
        return m_deleteRow.has_value();
    }
    return ScrollView::gestureRecognizerShouldBegin(recognizer);
}

// A right swipe closes the open button, and a left swipe over a row opens one for that row.
void TableView::handleSwipe(bool left, gfx::Point point) {
    if (!left) {
        hideDeleteConfirmation();
        return;
    }
    if (auto ip = indexPathForRowAtPoint(point)) {
        confirmDelete(*ip);
    }
}

// Only one button is open at a time, and a row with no cell gets none. The delegate may replace
// the default title.
void TableView::confirmDelete(const IndexPath& ip) {
    hideDeleteConfirmation();
    auto it = m_visible.find(ip);
    if (it == m_visible.end()) {
        return;
    }
    auto d = tableDelegate();
    std::string title = "删除";
    if (d) {
        if (auto t = d->titleForDeleteConfirmationButton(*this, ip)) {
            title = *t;
        }
    }
    // A tap closes the button and passes the deletion to the data source; the table removes no row
    // itself.
    std::weak_ptr<Responder> weak = weak_from_this();
    IndexPath row = ip;
    it->second->showDeleteConfirmation(title, [this, weak, row]() {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        hideDeleteConfirmation();
        if (auto ds = dataSource()) {
            ds->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, row);
        }
    });
    // This is set after showing the button, because the hideDeleteConfirmation call at the start
    // would clear it.
    m_deleteRow = ip;
}

// Only the first touch counts. A press highlights the row when the current mode allows selection
// and the delegate agrees, and selection waits for touchesEnded.
void TableView::touchesBegan(const TouchSet& touches, const Event&) {
    if (touches.empty()) {
        return;
    }
    m_pressed.reset();
    if (m_deleteRow) {
        // A touch anywhere else puts the delete button away and selects nothing.
        hideDeleteConfirmation();
        return;
    }
    bool selectable = m_editing ? allowsSelectionDuringEditing : allowsSelection;
    if (!selectable) {
        return;
    }
    auto ip = indexPathForRowAtPoint(touches.front()->locationInView(this));
    if (!ip) {
        return;
    }
    auto d = tableDelegate();
    if (d && !d->shouldHighlightRow(*this, *ip)) {
        return;
    }
    m_pressed = ip;
    if (auto* cell = cellForRow(*ip)) {
        cell->setHighlighted(true);
    }
}

// Moving onto another row, or off all rows, cancels the press for good; going back to the row does
// not restore it.
void TableView::touchesMoved(const TouchSet& touches, const Event&) {
    if (!m_pressed || touches.empty()) {
        return;
    }
    auto ip = indexPathForRowAtPoint(touches.front()->locationInView(this));
    if (ip != m_pressed) {
        if (auto* cell = cellForRow(*m_pressed)) {
            cell->setHighlighted(false);
        }
        m_pressed.reset();
    }
}

// A row is selected only when the touch ends on the same row it began on.
void TableView::touchesEnded(const TouchSet& touches, const Event&) {
    if (!m_pressed || touches.empty()) {
        return;
    }
    IndexPath ip = *m_pressed;
    m_pressed.reset();
    if (auto* cell = cellForRow(ip)) {
        cell->setHighlighted(false);
    }
    if (indexPathForRowAtPoint(touches.front()->locationInView(this)) == ip) {
        selectFromTouch(ip);
    }
}

void TableView::touchesCancelled(const TouchSet&, const Event&) {
    if (!m_pressed) {
        return;
    }
    if (auto* cell = cellForRow(*m_pressed)) {
        cell->setHighlighted(false);
    }
    m_pressed.reset();
}

// The strong reference keeps the table alive while delegate callbacks run. willSelectRow may send
// the selection to another row, or cancel it by returning nothing.
void TableView::selectFromTouch(const IndexPath& ip) {
    auto keep = weak_from_this().lock();
    auto d = tableDelegate();
    std::optional<IndexPath> target = d ? d->willSelectRow(*this, ip) : ip;
    if (!target) {
        return;
    }
    bool already = std::find(m_selected.begin(), m_selected.end(), *target) != m_selected.end();
    // In multiple-selection mode, tapping a selected row turns it off and reports the deselection.
    if (allowsMultipleSelection && already) {
        deselectRow(*target, false);
        if (d) {
            d->didDeselectRow(*this, *target);
        }
        return;
    }
    // Single selection deselects each other row and calls didDeselectRow for it. A target that is
    // already selected is selected again, and didSelectRow still fires.
    if (!allowsMultipleSelection) {
        for (auto& s : std::vector<IndexPath>(m_selected)) {
            if (s == *target) {
                continue;
            }
            deselectRow(s, false);
            if (d) {
                d->didDeselectRow(*this, s);
            }
        }
    }
    selectRow(*target, false, TableViewScrollPosition::None);
    if (d) {
        d->didSelectRow(*this, *target);
    }
}

}  // namespace ui
