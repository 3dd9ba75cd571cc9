/*
 * Runs the bookshelf screen. It reads the shelf books from DataController into booksList and shows
 * them in one collection view, as covers or as list rows depending on m_showType. viewDidLoad sets
 * up the flow layout, cells, header, long press and pull-to-refresh, and registers observers on
 * the lifetime scope. The download-finished, update-finished and sort-changed notifications each
 * stop the refresh spinner and reload the shelf. A tap passes through edit mode, a one-time hint
 * and a resume for unfetched books before the reader opens. The four parts do the work, and this
 * class forwards gestures, answers and reader returns to them.
 */
#include "shelf/DLViewController.h"

#include <any>
#include <cstdlib>

#include "core/AddressKey.h"
#include "core/AppSession.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/DebugLog.h"
#include "core/SettingsKeys.h"
#include "core/TabBars.h"
#include "core/ThemeColor.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "platform/kit/HUD.h"
#include "platform/kit/PopoverLabel.h"
#include "platform/kit/StatusBarMessage.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "reader/screen/LookChapterViewController.h"
#include "shelf/DLShowSettingTableViewController.h"
#include "sources/download/DownloadNotifications.h"

namespace {

constexpr const char* kTitleFont = "FZZhunYuan-M02S";
// The notification is observed by this name and calls rotated() when the status bar turns.
constexpr const char* kOrientationNotification = "UIApplicationDidChangeStatusBarOrientationNotification";
constexpr const char* kRefreshText = "正在检查图书更新...";

// The main screen's bounds are read on every call, not cached.
gfx::Size screenSize() {
    return ui::Screen::main().bounds().size;
}

// atof parses the leading number of the version text: "7.1" gives 7.1 and counts as below 8, while
// "8.0" does not. Text with no leading number parses as 0 and counts as below 8.
bool systemBelow8() {
    return std::atof(ui::Device::current().systemVersion().c_str()) < 8.0;
}

// Returns nullptr when there is no current AppState. Callers then skip setting the view type and
// treat the shelf as not in front.
AppSession* session() {
    AppState* state = AppState::current();
    return state ? &state->session() : nullptr;
}

void setViewType(ViewType type) {
    if (AppSession* s = session()) {
        s->setCurrentviewType(type);
    }
}

bool shelfInFront() {
    AppSession* s = session();
    return s && s->currentviewType() == ViewType::Shelf;
}

// Uses the cover file in the local picture folder. If the book has no cover path or the file gives
// no image, "book_Cover" is used instead.
gfx::ImagePtr coverOf(const BookModel& book) {
    gfx::ImagePtr image;
    if (!book.bookCoverLocalPath.empty()) {
        image = gfx::Image::fromFile(Common::BookLocalPicDir() + "/" + book.bookCoverLocalPath);
    }
    return image ? image : gfx::Image::named("book_Cover");
}

}  // namespace

// On a pad the first inset is 10 and the other three insets and the spacing are 15. On a screen
// 667 high, a quarter of the width beyond 279 is spread out: a width of 399 gives (399 - 279) *
// 0.25 = 30 for the last three insets and the spacing. Any other screen uses 10 everywhere.
ShelfLayout shelfLayoutFor(ns::Idiom idiom, gfx::Size screen) {
    if (idiom == ns::Idiom::Pad) {
        return {{10, 15, 15, 15}, 15};
    }
    if (screen.height == 667) {
        const double s = (screen.width - 279) * 0.25;
        return {{10, s, s, s}, s};
    }
    return {{10, 10, 10, 10}, 10};
}

// A list row is the width less 30, and 100 high. With landscapeOld the height is used as the
// width, so 320×480 bounds give 450×100. Grid covers have fixed sizes: 135.6×202.67 on a pad,
// 93×139 for heights 480, 568 and 667, and 91×136 otherwise.
gfx::Size shelfItemSize(bool list, ns::Idiom idiom, gfx::Size screen, bool landscapeOld) {
    if (list) {
        const double w = landscapeOld ? screen.height : screen.width;
        return {w - 30, 100};
    }
    if (idiom == ns::Idiom::Pad) {
        return {135.6, 202.67};
    }
    if (screen.height == 480 || screen.height == 568 || screen.height == 667) {
        return {93, 139};
    }
    return {91, 136};
}

ShelfPositionText shelfPositionText(const BookModel* position,
                                    const BookModel& book,
                                    std::int64_t fetched,
                                    bool queued) {
    // A position is used only when it has a nonzero RScheduleID and the book has at least one
    // fetched chapter.
    if (position && position->RScheduleID != 0 && fetched >= 1) {
        if (!position->rScheduleChapterName.empty() && !position->rSchedulePercentage.empty()) {
            // Here the percentage field holds chapter/total, not the stored percentage:
            // rScheduleChapter 4 of bookSubCount 120 gives "5 / 120".
            return {"已读至" + position->rScheduleChapterName, false,
                    ns::format("%zd / %zd", position->rScheduleChapter + 1, book.bookSubCount)};
        }
        // If the chapter name or the percentage is empty, the first-chapter text is shown with
        // whatever percentage is stored, which may be empty.
        return {"已读至第一章", false, position->rSchedulePercentage};
    }
    // Without a position the text is red with " 0％". The not-read text appears only for a book
    // that is not queued and has a fetched chapter; every other case, including fetched -1, gets
    // the not-downloaded text.
    const bool unread = !queued && fetched >= 1;
    return {unread ? "本书尚未阅读" : "本书尚未下载完成", true, " 0％"};
}

DLViewController::DLViewController() {
    // The scene's title, shown in the navigation bar above the shelf.
    setTitle("书架");
}

// The gesture recognizer and the header controls take this shared pointer as their action target.
std::shared_ptr<DLViewController> DLViewController::self() {
    return std::static_pointer_cast<DLViewController>(sharedFromThis());
}

std::string DLViewController::interceptionLink(const std::string& address) {
    // The same key fillListCell builds from bookDownloadWebPath to look up a book's reading
    // position.
    return AddressKey::ofAddress(address).text();
}

ui::View* DLViewController::navigationView() {
    ui::NavigationController* navigation = navigationController();
    return navigation ? navigation->view().get() : view().get();
}

void DLViewController::applyNavigationTheme() {
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->navigationBar().setBarTintColor(ThemeColor::at("Title"));
    }
}

void DLViewController::viewDidLoad() {
    ui::CollectionViewController::viewDidLoad();
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    // Any nonzero stored type means the list. m_showType is kept at 0 or 1 so it can serve
    // directly as the header's segment index.
    m_showType = defaults.integerForKey(settings_key::kShelfType) != 0 ? 1 : 0;

    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
    if (ui::NavigationController* navigation = navigationController()) {
        applyNavigationTheme();
        ui::TextAttributes title;
        title.foregroundColor = gfx::Color::white();
        title.font = gfx::Font::named(kTitleFont, 18).value_or(gfx::Font::systemFont(18));
        navigation->navigationBar().setTitleTextAttributes(title);
    }

    ui::Lifetime& scope = lifetime();
    ThemeColor::onThemeChange(scope, [this] {
        applyNavigationTheme();
        collectionView().setBackgroundColor(ThemeColor::at("comicCellBG"));
    });

    // The layout is worked out only here; a later rotation reloads the items but keeps these
    // insets and spacing.
    const ShelfLayout layout = shelfLayoutFor(ui::Device::current().userInterfaceIdiom(), screenSize());
    m_flowLayout = std::make_shared<ui::CollectionViewFlowLayout>();
    m_flowLayout->scrollDirection = ui::CollectionViewScrollDirection::Vertical;
    m_flowLayout->sectionInset = layout.sectionInset;
    m_flowLayout->minimumInteritemSpacing = layout.interItemSpacing;
    m_flowLayout->headerReferenceSize = {0, CollectionReusableView::kHeight};
    ui::CollectionView& collection = collectionView();
    collection.setCollectionViewLayout(m_flowLayout);
    // This clear background is replaced by the comicCellBG theme color at the end of the setup.
    collection.setBackgroundColor(gfx::Color::clear());
    collection.alwaysBounceVertical = true;
    collection.shouldGroupAccessibilityChildren = true;
    collection.registerCell(ABookCollectionViewCell::kReuseIdentifier,
                            [](const gfx::Rect& frame) { return ABookCollectionViewCell::make(frame); });
    collection.registerCell(ABookListCollectionViewCell::kReuseIdentifier,
                            [](const gfx::Rect& frame) { return ABookListCollectionViewCell::make(frame); });
    collection.registerSupplementaryView(
        ui::kCollectionElementKindSectionHeader, CollectionReusableView::kReuseIdentifier,
        [](const gfx::Rect& frame) { return CollectionReusableView::make(frame); });
    collection.setBackgroundColor(ThemeColor::at("comicCellBG"));

    // A header exists before the collection view asks for one.
    m_headerView = CollectionReusableView::make({0, 0, screenSize().width, 480});

    // Shared by the three reload observers: it stops the pull-to-refresh spinner if the header
    // exists yet, then reads and shows the shelf again.
    auto endRefreshingAndReload = [this] {
        if (m_refresh) {
            m_refresh->endRefreshing();
        }
        reloadShelf();
    };
    scope.observe(DownloadNotifications::kBookDownloadFinishedNotification,
                  [endRefreshingAndReload](const ns::Notification&) {
                      // The success HUD appears only while the shelf is the current view type; the
                      // reload happens either way.
                      if (shelfInFront()) {
                          kit::HUD::showMessage(kit::HUDKind::Success, "下载完成", 1, kit::HUDMask::Clear);
                      }
                      endRefreshingAndReload();
                  });

    auto press = std::make_shared<ui::LongPressGestureRecognizer>();
    press->minimumPressDuration = 0.5;
    press->delaysTouchesBegan = true;
    press->addTarget(self(), &DLViewController::longPressGestureRecognized);
    collection.addGestureRecognizer(press);

    scope.observe(DownloadNotifications::kBookUpdateFinishedNotification,
                  [endRefreshingAndReload](const ns::Notification& notification) {
                      // The object may be an ns::Value naming the book. Any other object, or none,
                      // leaves the name empty, and the message still shows.
                      const auto* object = std::any_cast<ns::Value>(&notification.object);
                      const std::string name = object ? object->stringValue() : std::string();
                      kit::StatusBarMessage::show(ns::format("%@更新完成", name), 1,
                                                  kit::StatusBarMessage::kStyleSuccess);
                      endRefreshingAndReload();
                  });
    m_upkeep.observeNotifications();

    // Pulling down runs the upkeep's shelf check. The spinner is stopped by the finished observers
    // above, not by this callback.
    m_refresh = ui::RefreshHeader::attach(collection, scope.bind([this] { m_upkeep.checkShelf(); }));
    for (ui::RefreshState state :
         {ui::RefreshState::Idle, ui::RefreshState::Pulling, ui::RefreshState::Refreshing}) {
        // The same checking text shows in the idle, pulling and refreshing states.
        m_refresh->setTitle(kRefreshText, state);
    }

    scope.observe(kOrientationNotification, [this](const ns::Notification&) { rotated(); });
    scope.observe(DLShowSettingTableViewController::kSortChanged,
                  [endRefreshingAndReload](const ns::Notification&) { endRefreshingAndReload(); });
}

void DLViewController::viewWillAppear(bool animated) {
    ui::CollectionViewController::viewWillAppear(animated);
    showTabBar();
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, false);
    }
    // The view type is set before the reload, so later notifications see the shelf as being in
    // front.
    setViewType(ViewType::Shelf);
    reloadShelf();
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void DLViewController::reloadShelf() {
    // The list is replaced before the collection view asks for its count again.
    booksList = DataController::getDataFromDL().value_or(DataController::BookList{});
    // The view check lets this run before the view exists, in which case only the list is
    // refreshed.
    if (isViewLoaded()) {
        collectionView().reloadData();
    }
}

void DLViewController::hiddenTabBar() {
    setTabBarsHidden(*this, true);
}

void DLViewController::showTabBar() {
    setTabBarsHidden(*this, false);
}

std::optional<gfx::Size> DLViewController::sizeForItem(ui::CollectionView&,
                                                       ui::CollectionViewFlowLayout&,
                                                       const ui::IndexPath&) {
    // The device-direction flag counts only on systems below 8.0.
    const bool landscapeOld = systemBelow8() && Common::getDeviceDirection();
    // Every item gets the same size; the index path is ignored.
    return shelfItemSize(m_showType != 0, ui::Device::current().userInterfaceIdiom(), screenSize(),
                         landscapeOld);
}

ui::CollectionReusableViewPtr DLViewController::viewForSupplementaryElement(ui::CollectionView& collection,
                                                                            const std::string& kind,
                                                                            const ui::IndexPath& indexPath) {
    auto header =
        std::dynamic_pointer_cast<CollectionReusableView>(collection.dequeueReusableSupplementaryView(
            kind, CollectionReusableView::kReuseIdentifier, indexPath));
    // If the dequeued view is not a CollectionReusableView, no header is returned.
    if (!header) {
        return nullptr;
    }
    // The latest dequeued header replaces the one made in viewDidLoad.
    m_headerView = header;
    header->segment->setSelectedSegmentIndex(m_showType != 0 ? 1 : 0);
    // A reused header already calls the shelf.
    header->segment->removeTarget(this);
    header->editorButton->removeTarget(this);
    header->segment->addTarget(self(), &DLViewController::onSegSwitchClick, ui::ControlEventValueChanged);
    header->editorButton->addTarget(self(), &DLViewController::editorButtonChoose,
                                    ui::ControlEventTouchUpInside);
    return header;
}

void DLViewController::onSegSwitchClick(ui::SegmentedControl& segment) {
    // The index is normalized to 0 or 1 and stored. The reload asks sizeForItem and cellForItem
    // again, so every item switches form.
    m_showType = segment.selectedSegmentIndex() != 0 ? 1 : 0;
    ns::UserDefaults::standard().setInteger(settings_key::kShelfType, m_showType);
    collectionView().reloadData();
}

void DLViewController::editorButtonChoose(ui::Button&) {
    m_editMode.toggle();
}

void DLViewController::longPressGestureRecognized(ui::LongPressGestureRecognizer& recognizer) {
    m_editMode.longPressed(recognizer);
}

void DLViewController::actionSheetDidDismissWithButtonIndex(ui::ActionSheet& sheet, int buttonIndex) {
    m_editMode.sheetAnswered(sheet, buttonIndex);
}

void DLViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    m_upkeep.alertAnswered(alert, buttonIndex);
}

// Fills the parts that both cell forms share. In edit mode the checkbox shows the book's
// selection; outside it the editor view is hidden. Download status 0 shows the bar at 0.01, and a
// status equal to bookSubCount hides it at 1.0. If both are 0, the bar ends up hidden. Other
// values leave the bar untouched here.
void DLViewController::fillCommon(ShelfBookCell& cell, const std::shared_ptr<BookModel>& book) {
    cell.lblBookName->setText(book->bookName);
    cell.bookImage->setImage(coverOf(*book));
    const bool editing = m_editMode.isOn();
    cell.editorView->setHidden(!editing);
    if (editing) {
        const bool selected = m_editMode.isSelectedBook(book->bookPK);
        cell.deleteImage->setImage(gfx::Image::named(selected ? "checkbox_sl" : "checkbox_nl"));
    }
    cell.oneBook = book;
    cell.haveNewSubTag->setHidden(true);
    if (book->bookDownloadStatus == 0) {
        cell.progressView->setHidden(false);
        cell.progressView->setProgress(0.01);
    }
    if (book->bookDownloadStatus == book->bookSubCount) {
        cell.progressView->setProgress(1.0);
        cell.progressView->setHidden(true);
    }
    // The new-chapters tag was hidden above and is shown only when the count is above zero.
    if (DataController::getBookIsNew(book->bookName, book->BookAuthor, book->bookSource) > 0) {
        cell.haveNewSubTag->setHidden(false);
    }
}

void DLViewController::fillListCell(ABookListCollectionViewCell& cell, const BookModel& book) {
    cell.authorLabel->setText(book.BookAuthor);
    cell.bottomLine->setBackgroundColor(ThemeColor::at("Title"));
    // The position is found by name, author and the AddressKey of the download address, the same
    // key interceptionLink returns.
    const DataController::BookRef position = DataController::queryReadSchedule(
        book.bookName, book.BookAuthor, AddressKey::ofAddress(book.bookDownloadWebPath));
    const std::int64_t fetched = DataController::getBookDownloadStatus(book.bookPK);
    bool queued = false;
    // DataController is asked for the queue only when the position will not be used, which is the
    // same test shelfPositionText applies.
    if (!(position && position->RScheduleID != 0 && fetched >= 1)) {
        queued = DataController::getdownLoadTaskID(book.bookName, book.BookAuthor);
    }
    const ShelfPositionText text = shelfPositionText(position.get(), book, fetched, queued);
    cell.currentReadChapter->setText(text.chapter);
    cell.currentReadChapter->setTextColor(text.red ? gfx::Color(1, 0, 0) : gfx::Color::black());
    cell.percentageLabel->setText(text.percentage);
    const DataController::BookRef row =
        DataController::getABookDataFromDL(book.bookName, book.BookAuthor, book.bookSource);
    // A book with no row shows the time for 0.
    cell.updateTime->setText(Common::timeConversion(row ? row->bookUpdateTime : 0));
    cell.severNum->setText(ns::format("服务器%zd", book.bookSource));
}

ui::CollectionViewCellPtr DLViewController::cellForItem(ui::CollectionView& collection,
                                                        const ui::IndexPath& indexPath) {
    // at() throws for a row past the end of booksList, so the list must still match the count from
    // the last reload.
    const std::shared_ptr<BookModel>& book = booksList.at(static_cast<std::size_t>(indexPath.row));
    if (m_showType != 0) {
        auto cell = std::dynamic_pointer_cast<ABookListCollectionViewCell>(
            collection.dequeueReusableCell(ABookListCollectionViewCell::kReuseIdentifier, indexPath));
        cell->lblBookName->setText(book->bookName);
        fillListCell(*cell, *book);
        // fillCommon runs after fillListCell and sets the cover, tags and progress bar.
        fillCommon(*cell, book);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<ABookCollectionViewCell>(
        collection.dequeueReusableCell(ABookCollectionViewCell::kReuseIdentifier, indexPath));
    fillCommon(*cell, book);
    return cell;
}

void DLViewController::rotated() {
    // Edit mode is told of the turn first; the items reload only while the shelf is in front.
    m_editMode.screenTurned();
    if (shelfInFront()) {
        collectionView().reloadData();
    }
}

// ----- The tap ------------------------------------------------------------------------------------

void DLViewController::didSelectItem(ui::CollectionView& collection, const ui::IndexPath& indexPath) {
    // In edit mode a tap only changes the selection, and nothing opens.
    if (m_editMode.isOn()) {
        m_editMode.select(indexPath);
        return;
    }
    if (!m_coverFlight.acceptTap()) {
        return;
    }
    auto* cell = dynamic_cast<ShelfBookCell*>(collection.cellForItem(indexPath));
    if (!cell || !cell->oneBook) {
        return;
    }
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    // A missing key is set to true first, so the very first tap shows the hint instead of opening
    // the book.
    if (!defaults.objectForKey(settings_key::kShelfNeedsHelp)) {
        defaults.setBool(settings_key::kShelfNeedsHelp, true);
    }
    // The hint shows only once: the flag is cleared and flushed, and that tap ends here, so the
    // next tap goes on.
    if (defaults.boolForKey(settings_key::kShelfNeedsHelp)) {
        kit::PopoverLabel::show(*cell->bookImage, "", kHintText, kit::PopoverArrow::Down, 2.0);
        defaults.setBool(settings_key::kShelfNeedsHelp, false);
        defaults.synchronize();
        return;
    }
    // Fewer than one fetched chapter, including -1 when the database does not open, resumes the
    // download instead of opening the book.
    if (DataController::getBookDownloadStatus(cell->oneBook->bookPK) < 1) {
        m_upkeep.resumeDownload(cell->oneBook);
        return;
    }
    open(indexPath, *cell);
}

void DLViewController::open(const ui::IndexPath& indexPath, ShelfBookCell& cell) {
    // No second book opens while a cover is still in flight.
    if (m_coverFlight.isFlying()) {
        return;
    }
    // The HUD appears before the branch; it is dismissed below only if no reader can be made.
    kit::HUD::show("加载图书...", kit::HUDMask::Clear);
    const std::shared_ptr<BookModel> book = booksList.at(static_cast<std::size_t>(indexPath.row));
    if (book->isBuiltIn()) {
        const std::int64_t row = indexPath.row;
        // The row is captured as a number because indexPath is a reference. The open runs 0.2
        // seconds later, on the screen's lifetime.
        lifetime().after(0.2, [this, book, row] { m_builtInBooks.open(book, row); });
        return;
    }
    // Opening clears the book's new flag (0) and hides its tag at once, without a reload.
    DataController::updateBookIsNew(cell.oneBook->bookName, cell.oneBook->BookAuthor, 0,
                                    cell.oneBook->bookSource);
    cell.haveNewSubTag->setHidden(true);
    DebugLog("bookDownloadLocalPath is%@==bookpk is %ld", book->bookDownloadLocalPath, book->bookPK);
    const std::shared_ptr<LookChapterViewController> reader = m_coverFlight.makeReader();
    if (!reader) {
        kit::HUD::dismiss();
        return;
    }
    // Read from its book folder; the reader finds the position itself.
    reader->openShelfBook(book, false);
    // The reader is given the index path of the tapped item before the cover takes off.
    reader->DLViewCellNo = indexPath;
    m_coverFlight.takeOff(book, indexPath, cell);
}

// ----- The reading screen and the background fetch --------------------------------------------------

void DLViewController::comeBackDlViewController(const std::string& bookName,
                                                const std::string& author,
                                                const std::string&,
                                                std::int64_t bookSource) {
    // The bookPk argument is ignored; the flight finds the book by name, author and source.
    m_coverFlight.comeBack(bookName, author, bookSource);
}

void DLViewController::backFromTxtViewController() {
    m_coverFlight.back();
}

void DLViewController::updateVantrelForFetchWithCompletionHandler(ShelfCheck::FetchHandler handler) {
    // The handler is moved into the upkeep part, which runs the check and calls it.
    m_upkeep.checkInBackground(std::move(handler));
}
