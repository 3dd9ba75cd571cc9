/*
 * Connects the controller to its table and answers for static sections. loadView makes a
 * screen-sized table and hands the controller itself to it as data source and delegate, through
 * pointers that share the controller's ownership, so the table's weak references stay valid while
 * the controller lives. tableView and tableViewPtr make sure the view is loaded before returning
 * the table. Each data source and delegate method range-checks its section and row, and answers
 * out-of-range requests with zero, null or an empty optional.
 */
#include "platform/ui/TableViewController.h"

#include "platform/ui/Screen.h"

namespace ui {

TableViewController::TableViewController(TableViewStyle style) : m_style(style) {}

void TableViewController::loadView() {
    m_table = std::make_shared<TableView>(Screen::main().bounds(), m_style);
    m_table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // The aliasing constructor shares ownership with self but points at the base-class part, which
    // the static_cast locates. This needs the controller already owned by a shared_ptr.
    auto self = sharedFromThis();
    m_table->setDataSource(
        std::shared_ptr<TableViewDataSource>(self, static_cast<TableViewDataSource*>(this)));
    m_table->setDelegate(std::shared_ptr<TableViewDelegate>(self, static_cast<TableViewDelegate*>(this)));
    setView(m_table);
}

TableView& TableViewController::tableView() {
    // Called for its effect: it loads the view if needed, so m_table is set before it is
    // dereferenced.
    view();
    return *m_table;
}

const TableViewPtr& TableViewController::tableViewPtr() {
    view();
    return m_table;
}

void TableViewController::viewWillAppear(bool animated) {
    // Only the first appearance reloads; later appearances keep the rows as they are.
    if (!m_loadedOnce) {
        m_loadedOnce = true;
        m_table->reloadData();
    }
    if (clearsSelectionOnViewWillAppear) {
        // indexPathsForSelectedRows returns a copy, so deselectRow changing the selection does not
        // disturb this loop.
        for (auto& ip : m_table->indexPathsForSelectedRows()) {
            m_table->deselectRow(ip, animated);
        }
    }
}

// The cell stays owned by staticSections; out-of-range indexes give null.
TableViewCell* TableViewController::staticCell(const IndexPath& ip) const {
    if (ip.section < 0 || ip.section >= static_cast<int>(staticSections.size())) {
        return nullptr;
    }
    auto& cells = staticSections[static_cast<size_t>(ip.section)].cells;
    if (ip.row < 0 || ip.row >= static_cast<int>(cells.size())) {
        return nullptr;
    }
    return cells[static_cast<size_t>(ip.row)].get();
}

int TableViewController::numberOfSections(TableView&) {
    // With no static sections the table still sees one section, which has zero rows because
    // numberOfRows finds no section for it.
    return staticSections.empty() ? 1 : static_cast<int>(staticSections.size());
}

int TableViewController::numberOfRows(TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(staticSections.size())) {
        return 0;
    }
    return static_cast<int>(staticSections[static_cast<size_t>(section)].cells.size());
}

// Hands out the stored cell itself, the same object on every call, rather than dequeuing one.
TableViewCellPtr TableViewController::cellForRow(TableView&, const IndexPath& ip) {
    if (ip.section < 0 || ip.section >= static_cast<int>(staticSections.size())) {
        return nullptr;
    }
    auto& cells = staticSections[static_cast<size_t>(ip.section)].cells;
    if (ip.row < 0 || ip.row >= static_cast<int>(cells.size())) {
        return nullptr;
    }
    return cells[static_cast<size_t>(ip.row)];
}

std::optional<std::string> TableViewController::titleForHeader(TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(staticSections.size())) {
        return std::nullopt;
    }
    return staticSections[static_cast<size_t>(section)].headerTitle;
}

std::optional<std::string> TableViewController::titleForFooter(TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(staticSections.size())) {
        return std::nullopt;
    }
    return staticSections[static_cast<size_t>(section)].footerTitle;
}

// An empty optional for a row beyond rowHeights lets the table use its own row height.
std::optional<double> TableViewController::heightForRow(TableView&, const IndexPath& ip) {
    if (ip.section < 0 || ip.section >= static_cast<int>(staticSections.size())) {
        return std::nullopt;
    }
    auto& heights = staticSections[static_cast<size_t>(ip.section)].rowHeights;
    if (ip.row < 0 || ip.row >= static_cast<int>(heights.size())) {
        return std::nullopt;
    }
    return heights[static_cast<size_t>(ip.row)];
}

// An unset headerHeight passes through empty, so the table picks the height itself.
std::optional<double> TableViewController::heightForHeader(TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(staticSections.size())) {
        return std::nullopt;
    }
    return staticSections[static_cast<size_t>(section)].headerHeight;
}

std::optional<double> TableViewController::heightForFooter(TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(staticSections.size())) {
        return std::nullopt;
    }
    return staticSections[static_cast<size_t>(section)].footerHeight;
}

}  // namespace ui
