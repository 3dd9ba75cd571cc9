/*
 * Shows a book's chapter catalogue in one of two shapes: for WebSearch a value list of
 * dictionaries read through "text", for the other sources a list of chapter records. The list is
 * held in the order on screen. It is reversed once at load when the saved sort order is 0, and
 * again on each sort press. didSelectRow maps the tapped row back to its place in
 * first-chapter-first order. A right bar button scrolls to either end, its title naming the next
 * target, and each finished scroll resets that title by direction.
 */
#include "detail/MuLuTableViewController.h"

#include <algorithm>

#include "core/DebugLog.h"
#include "core/SettingsKeys.h"
#include "core/ThemeColor.h"
#include "detail/DetailAddresses.h"
#include "detail/ReaderOpening.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/ButtonStyle.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

namespace {

constexpr const char* kFont = "FZZhunYuan-M02S";

// Builds a new list in reverse order; the input is left untouched.
ChapterList reversed(const ChapterList& list) {
    return ChapterList(list.rbegin(), list.rend());
}

ns::Value reversed(const ns::Value& list) {
    const ns::Value::Array& items = list.elements();
    return ns::Value::array(ns::Value::Array(items.rbegin(), items.rend()));
}

}  // namespace

MuLuTableViewController::MuLuTableViewController(BookSource source) : m_source(source) {}

MuLuTableViewController::~MuLuTableViewController() = default;

void MuLuTableViewController::loadView() {
    TableViewController::loadView();
    // The storyboard's jump button; its first title makes the first press jump to the bottom.
    m_scrollBarItem = ui::BarButtonItem::withTitle(kToBottom);
    m_scrollBarItem->setAction(lifetime().bind([this](ui::BarButtonItem& item) { resfershMuLuList(item); }));
    navigationItem().setRightBarButtonItem(m_scrollBarItem);
}

void MuLuTableViewController::viewDidLoad() {
    oldOffset = 0;
    // Order 0 is the descending view (the header shows "目录倒序" with tag 0), so the list, which
    // arrives first chapter first, is reversed once here.
    if (catalogueSortOrder() == 0) {
        reverseList();
    }
    // One observer for the screen's life, moving whichever header is current.
    lifetime().observe(ui::ApplicationDidChangeStatusBarOrientationNotification,
                       [this](const ns::Notification&) { placeSortButtonAfterRotation(); });
}

void MuLuTableViewController::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, animated);
        navigation->navigationBar().setBarTintColor(ThemeColor::at("Title"));
        navigation->navigationBar().setTintColor(gfx::Color::white());
    }
    // The count is read again at each appearance, so the title follows whichever list was set.
    setTitle(ns::format("书籍目录 共%zd个章节", static_cast<std::int64_t>(chapterCount())));
}

void MuLuTableViewController::placeSortButtonAfterRotation() {
    if (m_sortButton) {
        m_sortButton->setFrame({ui::Screen::main().bounds().width() - 100, 0, 70, 30});
    }
}

std::size_t MuLuTableViewController::chapterCount() const {
    // WebSearch counts the value list and the other sources count the record array; all row code
    // goes through this and rowTitle, so one table serves both shapes.
    return m_source == BookSource::WebSearch ? bookDetailSubDict.count() : bookDetailChapterArry.size();
}

std::string MuLuTableViewController::rowTitle(std::size_t r) const {
    if (m_source == BookSource::WebSearch) {
        const ns::Value& text = bookDetailSubDict.elementAt(r)["text"];
        // A numeric "text" shows in its string form; any other type gives an empty row.
        return text.isString() || text.isNumber() ? text.stringValue() : "";
    }
    // An index past the end or a null chapter record gives an empty title.
    return r < bookDetailChapterArry.size() && bookDetailChapterArry[r]
               ? bookDetailChapterArry[r]->chapterName
               : "";
}

void MuLuTableViewController::reverseList() {
    if (m_source == BookSource::WebSearch) {
        bookDetailSubDict = reversed(bookDetailSubDict);
    } else {
        bookDetailChapterArry = reversed(bookDetailChapterArry);
    }
}

int MuLuTableViewController::numberOfRows(ui::TableView&, int) {
    return static_cast<int>(chapterCount());
}

ui::TableViewCellPtr MuLuTableViewController::cellForRow(ui::TableView& table, const ui::IndexPath& ip) {
    // Registered on every call, so the dequeue below always finds a factory for the identifier.
    table.registerCell(kCellIdentifier, [] { return std::make_shared<ui::TableViewCell>(); });
    auto cell = table.dequeueReusableCell(kCellIdentifier, ip);
    ui::Label& label = cell->textLabel();
    // A negative row reads as row 0.
    label.setText(rowTitle(static_cast<std::size_t>(std::max(0, ip.row))));
    label.setTextColor(ThemeColor::at("Title"));
    label.setFont(gfx::Font::named(kFont, 12).value_or(gfx::Font::systemFont(12)));
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    cell->contentView().setBackgroundColor(ThemeColor::at("comicCellBG"));
    cell->setTintColor(ThemeColor::at("comicCellBG"));
    return cell;
}

ui::ViewPtr MuLuTableViewController::viewForHeader(ui::TableView& table, int) {
    auto header = std::make_shared<ui::View>(gfx::Rect{0, 0, table.bounds().width(), kHeaderHeight});
    header->setBackgroundColor(gfx::Color::clear());
    auto button = std::make_shared<ui::Button>();
    button->setFrame({table.bounds().width() - 100, 15, 70, 30});
    kit::customStyle(*button, gfx::Color::white(), ThemeColor::at("Title"), gfx::Color::white(),
                     ThemeColor::at("Title"));
    button->titleLabel().setFont(gfx::Font::named(kFont, 14).value_or(gfx::Font::systemFont(14)));
    // The tag mirrors the order shown (1 ascending, 0 descending); btnSortClick reads the tag, not
    // the saved setting.
    const bool ascending = catalogueSortOrder() != 0;
    button->setTitle(ascending ? "目录正序" : "目录倒序");
    button->setTag(ascending ? 1 : 0);
    button->addTarget(std::static_pointer_cast<MuLuTableViewController>(sharedFromThis()),
                      &MuLuTableViewController::btnSortClick, ui::ControlEventTouchUpInside);
    header->addSubview(button);
    // Only the latest header and button are kept; the rotation observer moves that button.
    m_sortButton = button;
    m_header = header;
    return header;
}

void MuLuTableViewController::btnSortClick(ui::Button& button) {
    // Example: a button showing "目录正序" with tag 1 switches to "目录倒序" with tag 0, saves 0 and
    // reverses the list, so the last chapter comes first.
    const bool ascendingShown = button.tag() != 0;
    button.setTitle(ascendingShown ? "目录倒序" : "目录正序");
    button.setTag(ascendingShown ? 0 : 1);
    ns::UserDefaults::standard().setInteger(settings_key::kSubSort, ascendingShown ? 0 : 1);
    reverseList();
    tableView().reloadData();
}

void MuLuTableViewController::resfershMuLuList(ui::BarButtonItem& item) {
    // An empty catalogue has no row to scroll to, and the title stays as it was.
    if (chapterCount() == 0) {
        return;
    }
    // Any title other than kToTop counts as going to the bottom, including the initial kToBottom.
    if (item.title() == kToTop) {
        tableView().scrollToRow({0, 0}, ui::TableViewScrollPosition::Top, true);
        item.setTitle(kToBottom);
    } else {
        const int last = static_cast<int>(chapterCount()) - 1;
        tableView().scrollToRow({0, last}, ui::TableViewScrollPosition::Bottom, true);
        item.setTitle(kToTop);
    }
}

void MuLuTableViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    DebugLog("catalogue drag from %f", scrollView.contentOffset().y);
}

void MuLuTableViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    const double y = scrollView.contentOffset().y;
    // After a scroll down past the last resting offset the button offers the bottom; after a
    // scroll up or no movement it offers the top.
    if (y > oldOffset) {
        DebugLog("catalogue scrolled down to %f", y);
        m_scrollBarItem->setTitle(kToBottom);
    } else {
        DebugLog("catalogue scrolled up to %f", y);
        m_scrollBarItem->setTitle(kToTop);
    }
    oldOffset = y;
}

std::string MuLuTableViewController::onLineWebPath() const {
    // A SouGou screen with a record builds its catalogue address from the record's bookID and
    // bookMD; every other case uses detailListUrl.
    if (m_source == BookSource::SouGou) {
        const auto* record = std::get_if<std::shared_ptr<BookDetailModel>>(&detailRecord);
        if (record && *record) {
            return souGouCatalogueUrl((*record)->bookID, (*record)->bookMD);
        }
    }
    return detailListUrl;
}

void MuLuTableViewController::didSelectRow(ui::TableView&, const ui::IndexPath& ip) {
    const std::size_t n = chapterCount();
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= n) {
        return;
    }
    const auto r = static_cast<std::size_t>(ip.row);
    const bool ascending = catalogueSortOrder() != 0;
    // The reading screen always gets the catalogue first chapter first, and the tapped chapter's
    // place in it.
    const std::size_t chapter = ascending ? r : n - 1 - r;
    ReaderOpening opening;
    if (m_source == BookSource::WebSearch) {
        // The first service's screen has no record: the author is the one its opener gave.
        opening = onlineReaderOpening(m_source, bookName, bookAuthor.empty() ? "未知" : bookAuthor,
                                      onLineWebPath());
        // chapterDict is taken at the tapped row of the list as shown, while chapterDicts is the
        // first-chapter-first list that currentChapter indexes.
        opening.chapterDict = bookDetailSubDict.elementAt(r);
        opening.chapterDicts = ascending ? bookDetailSubDict : reversed(bookDetailSubDict);
    } else {
        const auto text = detailRecordText(detailRecord);
        // The author comes from the record's text, or is empty when the screen has no record.
        opening = onlineReaderOpening(m_source, bookName, text ? text->author : "", onLineWebPath());
        opening.chapter = bookDetailChapterArry[r];
        // As in the WebSearch branch, the chapter is taken from the list as shown and the list
        // handed on is put back into first-chapter-first order.
        opening.bookDetailSubDict = ascending ? bookDetailChapterArry : reversed(bookDetailChapterArry);
        opening.detailRecord = detailRecord;
    }
    opening.currentChapter = static_cast<std::int64_t>(chapter);
    opening.shareImage = bookShareImage;
    pushReader(navigationController(), opening);
}
