// Table views: data source and delegate, reuse, selection, check marks, static tables and
// swipe-to-delete, driven by touches.
#include <gtest/gtest.h>

#include "platform/ui/TableViewController.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace ui;

namespace {

// A list of rows whose cells come from a registered prototype.
class ListController : public TableViewController {
public:
    // cellForRow indexes this by row, so numberOfRows must report its size.
    std::vector<std::string> rows;
    // Counts factory calls, so it counts new cells only; asked counts every cellForRow call.
    int made = 0;
    int asked = 0;
    std::vector<IndexPath> selected;
    std::vector<IndexPath> deselected;
    // Feeds respondsToCommitEditingStyle; when false a swipe offers no delete button.
    bool commits = true;

    void viewDidLoad() override {
        // The factory runs only when no cell with this identifier is waiting for reuse.
        tableView().registerCell("chapterCell", [this] {
            ++made;
            return std::make_shared<TableViewCell>(TableViewCellStyle::Default, "chapterCell");
        });
    }
    int numberOfRows(TableView&, int) override { return static_cast<int>(rows.size()); }
    TableViewCellPtr cellForRow(TableView& table, const IndexPath& ip) override {
        ++asked;
        // The cell is used without a null check, relying on the registered factory.
        auto cell = table.dequeueReusableCell("chapterCell", ip);
        cell->textLabel().setText(rows[static_cast<size_t>(ip.row)]);
        // Set on every dequeue, None included, so a recycled cell never keeps an old check mark.
        cell->setAccessoryType(ip.row == checked ? TableViewCellAccessoryType::Checkmark
                                                 : TableViewCellAccessoryType::None);
        return cell;
    }
    // Records the row, checks it, clears the selection at once so indexPathForSelectedRow is
    // empty, and reloads so every visible cell redraws its accessory.
    void didSelectRow(TableView& table, const IndexPath& ip) override {
        selected.push_back(ip);
        checked = ip.row;
        table.deselectRow(ip, true);
        table.reloadData();
    }
    void didDeselectRow(TableView&, const IndexPath& ip) override { deselected.push_back(ip); }
    bool respondsToCommitEditingStyle() const override { return commits; }
    void commitEditingStyle(TableView& table, TableViewCellEditingStyle style, const IndexPath& ip) override {
        // Only Delete changes anything; other styles are ignored.
        if (style != TableViewCellEditingStyle::Delete) {
            return;
        }
        // The data shrinks before deleteRows, so the row count the table asks for next matches.
        rows.erase(rows.begin() + ip.row);
        table.deleteRows({ip});
    }
    // -1 matches no row, so nothing is checked at first.
    int checked = -1;
};

}  // namespace

TEST(TableView, AsksOnlyForVisibleRowsAndReusesCellsWhileScrolling) {
    UiDriver ui;
    auto list = std::make_shared<ListController>();
    for (int i = 0; i < 100; ++i) {
        list->rows.push_back("第" + std::to_string(i + 1) + "章");
    }
    ui.show(list);
    TableView& table = list->tableView();
    EXPECT_EQ(table.numberOfRowsInSection(0), 100);
    // Rows are 44 points high by default: 100 rows give 4400.
    EXPECT_EQ(table.contentSize().height, 100 * 44);
    int onScreen = static_cast<int>(table.visibleCells().size());
    EXPECT_EQ(onScreen, 16);  // 667 / 44, rounded up
    // The first load asks for and builds exactly one cell per visible row.
    EXPECT_EQ(list->asked, onScreen);
    EXPECT_EQ(list->made, onScreen);

    table.scrollToRow({0, 60}, TableViewScrollPosition::Middle, false);
    ui.pump();
    ASSERT_NE(table.cellForRow({0, 60}), nullptr);
    EXPECT_EQ(table.cellForRow({0, 0}), nullptr);
    // Row 60 ends up centred: its midY minus the offset is half the 667-point height, 333.5.
    EXPECT_NEAR(table.rectForRow({0, 60}).midY() - table.contentOffset().y, 667 / 2.0, 0.5);
    // Far away rows came from recycled cells, not new ones.
    EXPECT_LE(list->made, onScreen + 1);

    // A drag scrolls; the table glides on after a quick flick and reports the end.
    double before = table.contentOffset().y;
    // A 200-point upward drag in 0.1 s is a flick; after a second of gliding the offset has gone
    // past the drag yet stays clamped to the maximum.
    ui.swipe({200, 500}, {200, 300}, 0.1);
    ui.wait(1);
    EXPECT_GT(table.contentOffset().y, before + 200);
    EXPECT_LE(table.contentOffset().y, table.maximumContentOffset().y);
}

TEST(TableView, TapSelectsThroughTheDelegateAndChecksTheRow) {
    UiDriver ui;
    auto list = std::make_shared<ListController>();
    list->rows = {"马尔代夫蓝", "中国红", "果粒橙"};
    ui.show(list);
    TableView& table = list->tableView();

    EXPECT_TRUE(ui.tapText("中国红"));
    ASSERT_EQ(list->selected.size(), 1u);
    // Section 0, row 1 is the second title.
    EXPECT_EQ(list->selected[0], (IndexPath{0, 1}));
    EXPECT_FALSE(table.indexPathForSelectedRow().has_value());
    // After the reload the tapped row carries the check and row 0 does not.
    EXPECT_EQ(table.cellForRow({0, 1})->accessoryType(), TableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(table.cellForRow({0, 0})->accessoryType(), TableViewCellAccessoryType::None);

    // Selecting in code tells nobody; a tap on another row deselects the first through the delegate.
    table.selectRow(IndexPath{0, 0}, false, TableViewScrollPosition::None);
    // A code selection shows on the cell without any delegate call.
    EXPECT_TRUE(table.cellForRow({0, 0})->isSelected());
    list->selected.clear();
    // Rows below the last one are empty: a tap there selects nothing.
    ui.tap({100, 600});
    EXPECT_TRUE(list->selected.empty());
    // Converting to nullptr gives window coordinates, so the tap lands on row 2's centre.
    ui.tap(table.convertRectToView(table.rectForRow({0, 2}), nullptr).center());
    // The tap deselects row 0 through the delegate even though it was selected in code.
    EXPECT_EQ(list->deselected, (std::vector<IndexPath>{{0, 0}}));
    EXPECT_EQ(list->selected, (std::vector<IndexPath>{{0, 2}}));

    // The rendered check mark is drawn in the tint colour at the right of its row.
    table.setTintColor(gfx::Color(1, 0, 0));
    auto shot = ui.screenshot();
    gfx::Rect row = table.convertRectToView(table.rectForRow({0, 2}), nullptr);
    // inkPixels counts pixels differing from white by more than 0.3 in the rightmost 40-point
    // strip of the row.
    EXPECT_GT(
        UiDriver::inkPixels(shot, {row.maxX() - 40, row.y(), 40, row.height()}, gfx::Color::white(), 0.3),
        10);
}

TEST(TableView, SwipeToDeleteOnlyWhereTheDataSourceCommits) {
    UiDriver ui;
    auto list = std::make_shared<ListController>();
    list->rows = {"浏览一", "浏览二", "浏览三"};
    ui.show(list);
    TableView& table = list->tableView();
    gfx::Rect row1 = table.convertRectToView(table.rectForRow({0, 1}), nullptr);

    // Dragging 180 points leftward along row 1's centre in 0.15 s shows the delete button and
    // selects nothing.
    ui.swipe({300, row1.midY()}, {120, row1.midY()}, 0.15);
    ASSERT_EQ(table.rowShowingDeleteConfirmation(), (IndexPath{0, 1}));
    EXPECT_TRUE(list->selected.empty());
    // The button calls commitEditingStyle with Delete, which removes row 1 from both the data and
    // the table.
    EXPECT_TRUE(ui.tapText("删除"));
    EXPECT_EQ(list->rows, (std::vector<std::string>{"浏览一", "浏览三"}));
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);

    // A tap elsewhere only puts the button away.
    ui.swipe({300, row1.midY()}, {120, row1.midY()}, 0.15);
    ASSERT_TRUE(table.rowShowingDeleteConfirmation());
    // 44 points above row 1's centre is row 0; the tap only dismisses the button and selects
    // nothing.
    ui.tap({50, row1.midY() - 44});
    EXPECT_FALSE(table.rowShowingDeleteConfirmation());
    EXPECT_TRUE(list->selected.empty());

    // With commits false the table no longer offers the button at all.
    list->commits = false;
    ui.swipe({300, row1.midY()}, {120, row1.midY()}, 0.15);
    EXPECT_FALSE(table.rowShowingDeleteConfirmation());
}

TEST(TableView, EditModeShowsDeleteControlsOnDeletableRowsAndCommitsThroughTheButton) {
    UiDriver ui;
    struct EditableList : ListController {
        // The row titled as the fixed one is not editable and gets no control.
        bool canEditRow(TableView&, const IndexPath& ip) override { return rows[size_t(ip.row)] != "固定"; }
    };
    auto list = std::make_shared<EditableList>();
    list->rows = {"书签一", "固定", "书签三"};
    ui.show(list);
    TableView& table = list->tableView();
    // The text's window x before editing is the baseline for the indent checks.
    double textX = table.cellForRow({0, 0})
                       ->textLabel()
                       .convertRectToView(table.cellForRow({0, 0})->textLabel().bounds(), nullptr)
                       .x();

    table.setEditing(true, true);
    // The change is animated, so the wait lets it finish before controls are checked.
    ui.wait(0.4);
    EXPECT_TRUE(table.cellForRow({0, 0})->isShowingEditingControl());
    EXPECT_FALSE(table.cellForRow({0, 1})->isShowingEditingControl());
    EXPECT_TRUE(table.cellForRow({0, 2})->isShowingEditingControl());
    TableViewCell& third = *table.cellForRow({0, 2});
    // Editing shifts the text right by exactly kEditingIndent.
    EXPECT_EQ(third.textLabel().convertRectToView(third.textLabel().bounds(), nullptr).x(),
              textX + TableViewCell::kEditingIndent);

    // While editing, a swipe brings no delete button beside the minus control; the control's own
    // button leaves the text where it stands, clear of the control, and narrows it instead.
    const gfx::Rect row0 = table.convertRectToView(table.rectForRow({0, 0}), nullptr);
    ui.swipe({row0.maxX() - 20, row0.midY()}, {row0.x() + 60, row0.midY()}, 0.15);
    EXPECT_FALSE(table.rowShowingDeleteConfirmation());
    TableViewCell& first = *table.cellForRow({0, 0});
    ASSERT_TRUE(ui.tapView(*first.editingControl()));
    ui.wait(0.4);
    // Tapping the minus control shows the button for its own row.
    ASSERT_EQ(table.rowShowingDeleteConfirmation(), (IndexPath{0, 0}));
    const gfx::Rect text = first.textLabel().convertRectToView(first.textLabel().bounds(), nullptr);
    const gfx::Rect minus =
        first.editingControl()->convertRectToView(first.editingControl()->bounds(), nullptr);
    const gfx::Rect button = first.deleteButton()->convertRectToView(first.deleteButton()->bounds(), nullptr);
    // The text keeps its indented x, lies right of the control and ends before the button.
    EXPECT_EQ(text.x(), textX + TableViewCell::kEditingIndent);
    EXPECT_GE(text.x(), minus.maxX());
    EXPECT_LE(text.maxX(), button.x());
    // A tap 100 points below row 0 dismisses the button.
    ui.tap({row0.midX(), row0.midY() + 100});
    EXPECT_FALSE(table.rowShowingDeleteConfirmation());

    // The control shows the delete button; only the button deletes, and a row stays selectable
    // for nobody while editing.
    ASSERT_TRUE(ui.tapView(*third.editingControl()));
    EXPECT_EQ(table.rowShowingDeleteConfirmation(), (IndexPath{0, 2}));
    // Showing the button alone deletes nothing.
    EXPECT_EQ(list->rows.size(), 3u);
    EXPECT_TRUE(ui.tapText("删除"));
    EXPECT_EQ(list->rows, (std::vector<std::string>{"书签一", "固定"}));
    EXPECT_TRUE(list->selected.empty());
    // The cells made again after the deletion still delete their own rows.
    ASSERT_TRUE(table.cellForRow({0, 0})->isShowingEditingControl());
    ASSERT_TRUE(ui.tapView(*table.cellForRow({0, 0})->editingControl()));
    EXPECT_TRUE(ui.tapText("删除"));
    EXPECT_EQ(list->rows, (std::vector<std::string>{"固定"}));

    // Not animated, so one pump is enough.
    table.setEditing(false, false);
    ui.pump();
    EXPECT_FALSE(table.cellForRow({0, 0})->isShowingEditingControl());
}

TEST(TableView, StaticSectionsHeadersFootersAndTheEmptyRowLines) {
    UiDriver ui;
    auto settings = std::make_shared<TableViewController>(TableViewStyle::Grouped);
    auto cell = [](const std::string& title) {
        auto c = std::make_shared<TableViewCell>();
        c->textLabel().setText(title);
        c->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        return c;
    };
    // The first section has a header and no footer; the second has a footer and a row height list
    // of {60}, which sets its row's height.
    settings->staticSections = {
        StaticTableSection{"显示", std::nullopt, {cell("主题切换"), cell("自动追更设置")}, {}, {}, {}},
        StaticTableSection{std::nullopt, "版本 1.0", {cell("浏览记录")}, {60}, {}, {}}};
    ui.show(settings);
    TableView& table = settings->tableView();
    EXPECT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.rectForRow({1, 0}).height(), 60);
    EXPECT_TRUE(ui.findText("显示").has_value());
    EXPECT_TRUE(ui.findText("版本 1.0").has_value());
    // staticCell returns the cell listed in staticSections at that index path.
    EXPECT_EQ(settings->staticCell({0, 1})->textLabel().text(), "自动追更设置");

    // A plain table draws separators under its empty rows; an empty footer view removes them.
    auto list = std::make_shared<ListController>();
    list->rows = {"一"};
    ui.show(list);
    TableView& plain = list->tableView();
    auto withLines = ui.screenshot();
    // In table coordinates this starts at y 132, three row heights down, and covers four rows'
    // worth of space below the only row.
    gfx::Rect empty = plain.convertRectToView({0, 44 * 3, 375, 44 * 4}, nullptr);
    // Separators under empty rows make over 100 non-white pixels there.
    EXPECT_GT(UiDriver::inkPixels(withLines, empty, gfx::Color::white()), 100);
    // An empty footer view ends the table after its rows, so no pixel differs from white.
    plain.setTableFooterView(std::make_shared<View>());
    auto without = ui.screenshot();
    EXPECT_EQ(UiDriver::inkPixels(without, empty, gfx::Color::white()), 0);
}
