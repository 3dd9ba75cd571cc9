#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

class TableView;
class SwipeGestureRecognizer;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class TableViewCellSeparatorStyle { None, SingleLine };

// UITableViewDataSource (held weakly). Optional operations have UIKit's defaults.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView& table, int section) = 0;
    virtual TableViewCellPtr cellForRow(TableView& table, const IndexPath& indexPath) = 0;
    virtual std::optional<std::string> titleForHeader(TableView&, int section) { return std::nullopt; }
    virtual std::optional<std::string> titleForFooter(TableView&, int section) { return std::nullopt; }
    virtual bool canEditRow(TableView&, const IndexPath&) { return true; }
    // Whether this data source commits edits (tableView:commitEditingStyle:forRowAtIndexPath: is
    // implemented): without it a row never offers swipe-to-delete.
    virtual bool respondsToCommitEditingStyle() const { return false; }
    virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, const IndexPath&) {}
};

// UITableViewDelegate (held weakly). An empty optional means "not answered": the table's own
// value is used.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual std::optional<double> heightForRow(TableView&, const IndexPath&) { return std::nullopt; }
    virtual std::optional<double> heightForHeader(TableView&, int section) { return std::nullopt; }
    virtual std::optional<double> heightForFooter(TableView&, int section) { return std::nullopt; }
    virtual ViewPtr viewForHeader(TableView&, int section) { return nullptr; }
    virtual ViewPtr viewForFooter(TableView&, int section) { return nullptr; }
    virtual bool shouldHighlightRow(TableView&, const IndexPath&) { return true; }
    // The row to select instead (nothing: select none).
    virtual std::optional<IndexPath> willSelectRow(TableView&, const IndexPath& indexPath) {
        return indexPath;
    }
    virtual void didSelectRow(TableView&, const IndexPath&) {}
    virtual void didDeselectRow(TableView&, const IndexPath&) {}
    virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
    virtual std::optional<TableViewCellEditingStyle> editingStyleForRow(TableView&, const IndexPath&) {
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForDeleteConfirmationButton(TableView&, const IndexPath&) {
        return std::nullopt;
    }
};

// UITableView: sections of rows in a vertical scroll view. Cells are asked of the data source for
// the rows on screen only and recycled by reuse identifier as they scroll away. Touches select
// rows (a tap highlights, then selects and tells the delegate); a left swipe on an editable row of
// a data source that commits edits shows the delete button; reloadData asks everything again.
//
// A plain table without a footer view draws empty separator lines below its last row, as UIKit
// does; an empty footer view stops them.
class TableView : public ScrollView {
public:
    using CellFactory = std::function<TableViewCellPtr()>;
    using HeaderFooterFactory = std::function<ViewPtr()>;

    explicit TableView(const gfx::Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;

    TableViewStyle style() const { return m_style; }

    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::shared_ptr<TableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return m_delegate.lock(); }

    double rowHeight = 44;
    // Header and footer heights when the delegate does not answer (-1: the style's default).
    double sectionHeaderHeight = -1;
    double sectionFooterHeight = -1;
    TableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style);
    const gfx::Color& separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const gfx::Color& color);
    gfx::EdgeInsets separatorInset{0, 15, 0, 0};

    const ViewPtr& tableHeaderView() const { return m_headerView; }
    void setTableHeaderView(ViewPtr view);
    const ViewPtr& tableFooterView() const { return m_footerView; }
    void setTableFooterView(ViewPtr view);
    const ViewPtr& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(ViewPtr view);

    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    bool allowsSelectionDuringEditing = false;
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing, bool animated = false);

    void reloadData();
    void reloadRows(const std::vector<IndexPath>& rows,
                    TableViewRowAnimation animation = TableViewRowAnimation::None);
    void reloadSections(const std::vector<int>& sections,
                        TableViewRowAnimation animation = TableViewRowAnimation::None);
    void insertRows(const std::vector<IndexPath>& rows,
                    TableViewRowAnimation animation = TableViewRowAnimation::None);
    void deleteRows(const std::vector<IndexPath>& rows,
                    TableViewRowAnimation animation = TableViewRowAnimation::None);
    void beginUpdates() {}
    void endUpdates() { reloadData(); }

    int numberOfSections();
    int numberOfRowsInSection(int section);

    // Cells: registered factories (classes and storyboard prototypes) by reuse identifier.
    void registerCell(const std::string& identifier, CellFactory factory);
    void registerHeaderFooter(const std::string& identifier, HeaderFooterFactory factory);
    // A recycled cell of the identifier, else a new one from its factory, else nullptr.
    TableViewCellPtr dequeueReusableCell(const std::string& identifier);
    // The same for an index path: the identifier must be registered (nullptr otherwise).
    TableViewCellPtr dequeueReusableCell(const std::string& identifier, const IndexPath& indexPath);
    ViewPtr dequeueReusableHeaderFooterView(const std::string& identifier);

    // The cell showing a row, when the row is on screen.
    TableViewCell* cellForRow(const IndexPath& indexPath);
    std::vector<TableViewCell*> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::optional<IndexPath> indexPathForRowAtPoint(gfx::Point point);

    gfx::Rect rectForRow(const IndexPath& indexPath);
    gfx::Rect rectForSection(int section);
    gfx::Rect rectForHeaderInSection(int section);
    gfx::Rect rectForFooterInSection(int section);

    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const { return m_selected; }
    // Selects without telling the delegate, as UIKit does; nothing deselects all.
    void selectRow(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position);
    void deselectRow(const IndexPath& indexPath, bool animated);
    void scrollToRow(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

    // Swipe-to-delete.
    std::optional<IndexPath> rowShowingDeleteConfirmation() const { return m_deleteRow; }
    void hideDeleteConfirmation();

    void layoutSubviews() override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

protected:
    void boundsSizeDidChange(gfx::Size oldSize) override;
    // Scrolling brings other rows on screen.
    void didScroll() override { setNeedsLayout(); }

private:
    struct SectionGeometry {
        double top = 0;
        double headerHeight = 0;
        std::vector<double> rowTops;  // content y of each row
        std::vector<double> rowHeights;
        double footerHeight = 0;
        double bottom = 0;
    };
    void computeGeometry();
    void ensureGeometry();
    void enqueue(const TableViewCellPtr& cell);
    void configureCell(TableViewCell& cell, const IndexPath& ip);
    void handleSwipe(bool left, gfx::Point point);
    // Whether the data source deletes the row (it commits edits, may edit it, and its style is delete).
    bool canDeleteRow(const IndexPath& ip);
    // The red delete button on the row, committing the deletion when tapped.
    void confirmDelete(const IndexPath& ip);
    // The editing control of a row's cell, shown while the table edits and the row can be deleted.
    void applyEditing(TableViewCell& cell, const IndexPath& ip, bool animated);
    double defaultHeaderHeight(int section, bool hasTitle) const;
    double defaultFooterHeight(int section, bool hasTitle) const;
    ViewPtr makeHeaderFooter(int section, bool header);
    void selectFromTouch(const IndexPath& ip);

    TableViewStyle m_style;
    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_delegate;
    TableViewCellSeparatorStyle m_separatorStyle = TableViewCellSeparatorStyle::SingleLine;
    gfx::Color m_separatorColor = gfx::Color::gray(0.78);
    ViewPtr m_headerView;
    ViewPtr m_footerView;
    ViewPtr m_backgroundView;
    bool m_editing = false;

    bool m_geometryValid = false;
    std::vector<SectionGeometry> m_sections;
    double m_headerTop = 0;
    std::map<IndexPath, TableViewCellPtr> m_visible;
    std::map<int, ViewPtr> m_headers;
    std::map<int, ViewPtr> m_footers;
    std::map<std::string, std::vector<TableViewCellPtr>> m_reuse;
    std::map<std::string, CellFactory> m_factories;
    std::map<std::string, HeaderFooterFactory> m_headerFooterFactories;
    std::map<std::string, std::vector<ViewPtr>> m_headerFooterReuse;
    std::vector<IndexPath> m_selected;
    std::optional<IndexPath> m_pressed;
    std::optional<IndexPath> m_deleteRow;
    std::shared_ptr<SwipeGestureRecognizer> m_swipeLeft;
    std::shared_ptr<SwipeGestureRecognizer> m_swipeRight;
};

using TableViewPtr = std::shared_ptr<TableView>;

}  // namespace ui
