/*
 * Shows the browse history read from DataController as rows of name, status text and service
 * number, and turns a tapped row into a push of the book's detail screen. loadList is the one path
 * that fills browseArry and reloads the table. viewDidLoad, viewWillAppear, clearing and swipe
 * deletion all go through it, the last two after they change the database. detailFor maps an
 * entry's source to a scene and to the id fields that scene reads, and an empty scene stops the
 * tap.
 */
#include "discovery/BookBrowseTableViewController.h"

#include "core/AppSession.h"
#include "core/BookSource.h"
#include "core/Common.h"
#include "core/ThemeColor.h"
#include "discovery/DiscoveryStyle.h"
#include "discovery/RowText.h"
#include "platform/foundation/Format.h"
#include "platform/kit/HUD.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"

namespace {

// Left and right inset shared by the cell's three labels.
constexpr double kMargin = 15;

}  // namespace

// The name goes on the top half; the last-opened text and the service share the bottom half, with
// the service right-aligned.
BrowseTableViewCell::BrowseTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
    auto name = std::make_shared<ui::Label>();
    name->setFont(discovery_style::zhunYuan(16));
    name->setTextColor(gfx::Color::gray(0.2));
    auto time = std::make_shared<ui::Label>();
    time->setFont(discovery_style::zhunYuan(12));
    time->setTextColor(gfx::Color::gray(0.6));
    auto server = std::make_shared<ui::Label>();
    server->setFont(discovery_style::zhunYuan(12));
    server->setTextColor(gfx::Color::gray(0.6));
    server->setTextAlignment(ui::TextAlignment::Right);
    contentView().addSubview(name);
    contentView().addSubview(time);
    contentView().addSubview(server);
    bookNameLabel = name.get();
    bookLastTimeLabel = time.get();
    bookSverNumLabel = server.get();
}

// In a 375 by 60 content view the width is 345. The name is at (15, 8), 345 by 22; the time is at
// (15, 30), 172.5 by 24; the service is at (187.5, 30), 172.5 by 24.
void BrowseTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const gfx::Rect b = contentView().bounds();
    const double width = b.width() - 2 * kMargin;
    bookNameLabel->setFrame({kMargin, 8, width, b.height() / 2 - 8});
    bookLastTimeLabel->setFrame({kMargin, b.height() / 2, width / 2, b.height() / 2 - 6});
    bookSverNumLabel->setFrame({kMargin + width / 2, b.height() / 2, width / 2, b.height() / 2 - 6});
}

// The row height, cell factory, background and the "清空" button, which calls clearBrowseList, are
// set once when the view is made.
void BookBrowseTableViewController::loadView() {
    ui::TableViewController::loadView();
    ui::TableView& table = tableView();
    table.rowHeight = kRowHeight;
    table.registerCell(BrowseTableViewCell::kReuseIdentifier,
                       [] { return std::make_shared<BrowseTableViewCell>(); });
    table.setBackgroundColor(ThemeColor::at("comicCellBG"));
    navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withTitle("清空", ui::BarButtonItemStyle::Plain,
                                     lifetime().bind([this](ui::BarButtonItem&) { clearBrowseList(); })));
}

void BookBrowseTableViewController::viewDidLoad() {
    setTitle("最近浏览记录");
    loadList();
}

void BookBrowseTableViewController::viewWillAppear(bool animated) {
    ui::TableViewController::viewWillAppear(animated);
    // The list is reloaded on every appearance so that a book read meanwhile is listed. The tab
    // bar, which pushReader hides for reading, is shown again when there is a tab bar controller.
    loadList();
    if (AppState* state = AppState::current()) {
        state->session().setCurrentviewType(ViewType::List);
    }
    if (ui::TabBarController* tabs = tabBarController()) {
        tabs->tabBar().setHidden(false);
    }
}

void BookBrowseTableViewController::loadList() {
    // A failed read (no list) shows an empty table instead of the old rows.
    browseArry = DataController::getBrowseList().value_or(DataController::BookList{});
    // Never fewer than one: the empty footer goes on even when the list is empty.
    Common::setExtraCellLineHidden(tableView(), std::max<std::size_t>(browseArry.size(), 1));
    tableView().reloadData();
}

void BookBrowseTableViewController::clearBrowseList() {
    // When the delete fails nothing changes: no message and no reload.
    if (!DataController::deBrowseAllData()) {
        return;
    }
    kit::HUD::showSuccess("删除完成");
    loadList();
}

std::pair<std::string, BookDetailOpening> BookBrowseTableViewController::detailFor(const BookModel& book) {
    BookDetailOpening opening;
    opening.bookName = book.bookName;
    // Every service stores its book id in souGouBookID, so the switch only decides which opening
    // field receives it. SouGou also passes souGouBookMD.
    switch (book.bookSource) {
        case sourceCode(BookSource::SouGou):
            opening.bookId = book.souGouBookID;
            opening.bookMd = book.souGouBookMD;
            break;
        case sourceCode(BookSource::YiSou):
            // The history keeps no list row: the screen loads the book by its gid alone.
            opening.bookGID = book.souGouBookID;
            break;
        case sourceCode(BookSource::ZhuiShu):
            opening.bookTocID = book.souGouBookID;
            break;
        case sourceCode(BookSource::LeiDian):
            opening.bookLeiDianID = book.souGouBookID;
            break;
        default:
            // The first service and the built-in books have no detail screen: nothing opens.
            break;
    }
    // The scene comes from row_text::detailScene, and didSelectRow treats an empty one as nothing
    // to open.
    return {row_text::detailScene(book.bookSource), opening};
}

int BookBrowseTableViewController::numberOfRows(ui::TableView&, int) {
    return static_cast<int>(browseArry.size());
}

ui::TableViewCellPtr BookBrowseTableViewController::cellForRow(ui::TableView& table,
                                                               const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<BrowseTableViewCell>(
        table.dequeueReusableCell(BrowseTableViewCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<BrowseTableViewCell>();
    }
    // indexPath.row is taken to lie within browseArry, whose size numberOfRows reports.
    const BookModel& book = *browseArry[static_cast<std::size_t>(indexPath.row)];
    cell->bookNameLabel->setText(book.bookName);
    cell->bookLastTimeLabel->setText(book.bookStatus);
    // The source code is printed as an integer, so source 3 reads "[服务器3]".
    cell->bookSverNumLabel->setText(ns::format("[服务器%zd]", book.bookSource));
    return cell;
}

void BookBrowseTableViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    // The row is deselected before any check, so a row that opens nothing still clears its
    // highlight.
    table.deselectRow(indexPath, true);
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (row >= browseArry.size()) {
        return;
    }
    auto [identifier, opening] = detailFor(*browseArry[row]);
    if (identifier.empty()) {
        return;
    }
    pushBookDetail(navigationController(), identifier, opening);
}

void BookBrowseTableViewController::commitEditingStyle(ui::TableView& table,
                                                       ui::TableViewCellEditingStyle style,
                                                       const ui::IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    // Only the delete style acts, and only on a row still in the list.
    if (style != ui::TableViewCellEditingStyle::Delete || row >= browseArry.size()) {
        return;
    }
    const BookModel& book = *browseArry[row];
    // The entry is matched by name, author and source. The table changes only when the database
    // reports the delete.
    if (DataController::deBrowseData(book.bookName, book.BookAuthor, book.bookSource)) {
        loadList();
        table.reloadData();
    }
}

std::optional<ui::TableViewCellEditingStyle> BookBrowseTableViewController::editingStyleForRow(
    ui::TableView&,
    const ui::IndexPath&) {
    // Every row offers swipe-to-delete.
    return ui::TableViewCellEditingStyle::Delete;
}
