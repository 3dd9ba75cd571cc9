/*
 * Shows a book's chapter list or its bookmarks in one table, switched by the segmented control in
 * the navigation bar. m_isBookMarkList decides what the data-source methods return. A chosen row
 * is handed to the delegate after a short delay, and a page-finished notice or the hand-over
 * itself closes the list. Lists of at least kSliderMinimumChapters get an upright slider for
 * scrolling. Observers tied to the controller's lifetime handle bookmark deletion, finished
 * downloads and orientation changes.
 */
#include "reader/ChapterListViewController.h"

#include <cmath>

#include "core/AddressKey.h"
#include "core/AppSession.h"
#include "core/Common.h"
#include "core/ImageSet.h"
#include "core/ThemeColor.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "reader/ChapterListCells.h"
#include "sources/download/BookFolder.h"
#include "sources/download/DownloadNotifications.h"

namespace {

constexpr const char* kListFont = "FZZhunYuan-M02S";
// The slider runs upright: a quarter turn.
constexpr double kSliderRotation = 1.57079633;

gfx::Font listFont(double size) {
    // Falls back to the system font of the same size when the named font isn't available.
    return gfx::Font::named(kListFont, size).value_or(gfx::Font::systemFont(size));
}

gfx::Color darkGray() {
    return gfx::Color::gray(1.0 / 3.0);
}

gfx::Color lightGray() {
    return gfx::Color::gray(2.0 / 3.0);
}

// With no current AppState the view type is left alone, and isCurrentViewType reports false.
void setCurrentViewType(ViewType type) {
    if (AppState* state = AppState::current()) {
        state->session().setCurrentviewType(type);
    }
}

bool isCurrentViewType(ViewType type) {
    AppState* state = AppState::current();
    return state && state->session().currentviewType() == type;
}

void setStatusBarStyleDefault() {
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::Default);
}

}  // namespace

ChapterListViewController::~ChapterListViewController() = default;

std::shared_ptr<ChapterListViewController> ChapterListViewController::self() {
    return std::static_pointer_cast<ChapterListViewController>(sharedFromThis());
}

// Everything is built in code. The table fills the screen. The 160-point tip image is centred and
// keeps its place when the view resizes. Both bar buttons start at 23 × 23.
void ChapterListViewController::loadView() {
    const gfx::Rect screen = ui::Screen::main().bounds();
    auto view = std::make_shared<ui::View>(screen);
    view->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

    m_tableView = std::make_shared<ui::TableView>(gfx::Rect{0, 0, screen.width(), screen.height()});
    m_tableView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    m_tableView->registerCell(ChapterListCell::kReuseIdentifier,
                              [] { return std::make_shared<ChapterListCell>(); });
    m_tableView->registerCell(BookMarkListCell::kReuseIdentifier,
                              [] { return std::make_shared<BookMarkListCell>(); });
    view->addSubview(m_tableView);

    m_backgroundImageview = std::make_shared<ui::ImageView>(
        gfx::Rect{(screen.width() - 160) / 2, (screen.height() - 160) / 2, 160, 160});
    m_backgroundImageview->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin |
                                               ui::FlexibleTopMargin | ui::FlexibleBottomMargin);
    view->addSubview(m_backgroundImageview);

    auto segments = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{"目录", "书签"});
    segments->setFrame({0, 0, 160, 29});
    segments->setSelectedSegmentIndex(0);
    // The list keeps only a weak handle; the navigation item holds the control.
    m_chapterOrBookMark = segments;
    navigationItem().setTitleView(segments);

    m_dismissButton = ui::Button::withType(ui::ButtonType::Custom, {0, 0, 23, 23});
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withCustomView(m_dismissButton));
    m_upOrDownLoadButton = ui::Button::withType(ui::ButtonType::Custom, {0, 0, 23, 23});
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(m_upOrDownLoadButton));

    setView(view);
}

void ChapterListViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    auto me = self();

    m_backgroundImageview->setImage(gfx::Image::named("booktip"));
    // The controller serves as both data source and delegate of its table.
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(me));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(me));

    setCurrentViewType(ViewType::ChapterList);

    if (auto segments = m_chapterOrBookMark.lock()) {
        // The selected and the normal titles name the font twice; the first pair (14 points) is
        // the one taken.
        ui::TextAttributes attributes;
        attributes.font = listFont(14);
        segments->setTitleTextAttributes(attributes, ui::ControlStateSelected);
        segments->setTitleTextAttributes(attributes, ui::ControlStateNormal);
        segments->addTarget(me, &ChapterListViewController::segmentAction, ui::ControlEventValueChanged);
    }

    setStatusBarStyleDefault();
    if (ui::NavigationController* nav = navigationController()) {
        nav->navigationBar().setBarTintColor(ThemeColor::at("comicCellBG"));
        nav->navigationBar().setTintColor(ThemeColor::at("Title"));
    }
    view()->setBackgroundColor(ThemeColor::at("comicCellBG"));
    m_tableView->setBackgroundColor(ThemeColor::at("comicCellBG"));

    // The chevron's artwork is white; on the list's light bar it is drawn in the bar's tint, as the
    // bar's "编辑" title is.
    m_dismissButton->setImage(
        ImageSet::tintedImage(gfx::Image::named("iPhone_b_BackBtn"), ThemeColor::at("Title")));
    m_dismissButton->addTarget(me, &ChapterListViewController::comeBack, ui::ControlEventTouchUpInside);
    m_upOrDownLoadButton->addTarget(me, &ChapterListViewController::upOrDownLoadButtonClick,
                                    ui::ControlEventTouchUpInside);
    m_isBookMarkList = false;

    // Short lists get no slider, and every later slider path checks for a null one.
    if (bookCellDetail.size() >= kSliderMinimumChapters) {
        progressSliderInit();
    }
    // A view made anew after a memory warning finds the list already listening.
    if (!m_observing) {
        m_observing = true;
        observeNotices();
    }

    // Running the segment handler directly fills the table for the first segment and selects the
    // current chapter.
    if (auto segments = m_chapterOrBookMark.lock()) {
        segmentAction(*segments);
    }
}

void ChapterListViewController::observeNotices() {
    ui::Lifetime& scope = lifetime();
    // On a theme change only the bar tint is refreshed.
    ThemeColor::onThemeChange(scope, [this] {
        if (ui::NavigationController* nav = navigationController()) {
            nav->navigationBar().setBarTintColor(ThemeColor::at("Title"));
        }
    });
    scope.observe(
        kDeleteBookMarkNotification,
        [this](const ns::Notification& note) {
            // The id may come boxed or as a raw integer. Any other object leaves 0, which is still
            // passed on to deleteBookMark.
            std::int64_t id = 0;
            if (const auto* value = std::any_cast<ns::Value>(&note.object)) {
                id = value->integerValue();
            } else if (const auto* number = std::any_cast<std::int64_t>(&note.object)) {
                id = *number;
            }
            deleteBookMark(id);
        },
        ns::NotificationCenter::Queue::Posting);
    // The engine posts from its own queue; the list hears it on the main queue.
    scope.observe(DownloadNotifications::kBookDownloadFinishedNotification,
                  [this](const ns::Notification& note) {
                      // Notices are dropped while the reader or another screen is current, and
                      // when the first element of the notice's value names a different book.
                      if (!isCurrentViewType(ViewType::ChapterList)) {
                          return;
                      }
                      const auto* names = std::any_cast<ns::Value>(&note.object);
                      if (!names || (*names)[0].stringValue() != bookName) {
                          return;
                      }
                      m_upOrDownLoadButton->setBackgroundImage(gfx::Image::named("gengxin"));
                      m_upOrDownLoadButton->setHidden(false);
                      kit::HUD::showSuccess("下载完成");
                      reloadBookList();
                  });
    scope.observe(ui::ApplicationDidChangeStatusBarOrientationNotification, [this](const ns::Notification&) {
        // The slider's frame is worked out from the screen bounds, so a turn rebuilds it. This
        // applies only to lists long enough to have one.
        if (bookCellDetail.size() < kSliderMinimumChapters) {
            return;
        }
        if (m_progressSlider) {
            m_progressSlider->removeFromSuperview();
        }
        progressSliderInit();
    });
}

void ChapterListViewController::viewDidDisappear(bool animated) {
    ui::ViewController::viewDidDisappear(animated);
    const ui::NavigationController* nav = navigationController();
    // Disappearing under another controller keeps any pending hand-over. Only being dismissed,
    // popped, or losing the presenting navigation controller cancels it.
    if (!isBeingDismissed() && !isMovingFromParentViewController() && !(nav && nav->isBeingDismissed())) {
        return;
    }
    // Closed before a chosen row was handed over: the choice goes with the list, and so does the
    // loading notice the tap put up.
    m_handOvers.cancelAll();
    if (m_handingOver) {
        m_handingOver = false;
        kit::HUD::dismiss();
    }
}

void ChapterListViewController::handOverLater(std::function<void()> handOver) {
    // The flag tells viewDidDisappear that a loading notice is up. The owner is weak, so a freed
    // list never runs the hand-over.
    m_handingOver = true;
    m_handOvers.setOwner(weak_from_this());
    m_handOvers.after(kHandOverDelay, std::move(handOver));
}

void ChapterListViewController::viewDidLayoutSubviews() {
    ui::ViewController::viewDidLayoutSubviews();
    const std::optional<ui::IndexPath> selected = m_tableView->indexPathForSelectedRow();
    // Recentres the selected row only when the table's height has changed since the last centring,
    // for example after a rotation. Dragging, the slider and the bookmark list clear
    // m_centredHeight, so the table never jumps against the user.
    if (!m_centredHeight || !selected || *m_centredHeight == m_tableView->bounds().height()) {
        return;
    }
    m_tableView->scrollToRow(*selected, ui::TableViewScrollPosition::Middle, false);
    m_centredHeight = m_tableView->bounds().height();
}

void ChapterListViewController::didReceiveMemoryWarning() {
    ui::ViewController::didReceiveMemoryWarning();
    // Only an off-screen view is dropped. viewDidLoad builds it again, and m_observing stops
    // observers being added twice.
    if (isViewLoaded() && !viewIfLoaded()->window()) {
        setView(nullptr);
    }
}

void ChapterListViewController::segmentAction(ui::SegmentedControl& control) {
    if (control.selectedSegmentIndex() == 0) {
        if (m_tableView->isEditing()) {
            m_tableView->setEditing(false, true);
        }
        // The chapter side shows no right button; the bookmark side needs 46 points for its title.
        resizeBarButton({23, 23});
        m_upOrDownLoadButton->setHidden(true);
        if (m_progressSlider) {
            m_progressSlider->setHidden(false);
        }
        m_tableView->setHidden(false);
        m_isBookMarkList = false;
        m_tableView->reloadData();
        // A current chapter outside the list selects nothing.
        const bool selects = currentChapter >= 0 && currentChapter < m_tableView->numberOfRowsInSection(0);
        if (selects) {
            m_tableView->selectRow(ui::IndexPath{0, currentChapter}, false,
                                   ui::TableViewScrollPosition::Middle);
        }
        m_centredHeight = selects ? std::optional<double>(m_tableView->bounds().height()) : std::nullopt;
        m_backgroundImageview->setHidden(true);
        return;
    }
    m_isBookMarkList = true;
    m_centredHeight.reset();
    if (m_progressSlider) {
        m_progressSlider->setHidden(true);
    }
    resizeBarButton({46, 46});
    m_upOrDownLoadButton->setBackgroundImage(gfx::Image::named("LookChapterList_none"));
    m_upOrDownLoadButton->titleLabel().setFont(listFont(14));
    // The bar is light: the title takes the theme's colour, as the back chevron does.
    m_upOrDownLoadButton->setTitleColor(ThemeColor::at("Title"), ui::ControlStateNormal);
    m_upOrDownLoadButton->setTitle("编辑");
    m_upOrDownLoadButton->setHidden(false);
    m_bookMarkArry = queryBookMarks();
    // Footer and header are set only when there are bookmarks.
    setExtraCellLineHidden();
    m_tableView->reloadData();
    // An empty list hides the table, and numberOfRows shows the tip image.
    if (m_bookMarkArry.empty()) {
        m_tableView->setHidden(true);
    } else {
        m_tableView->selectRow(ui::IndexPath{0, 0}, false, ui::TableViewScrollPosition::Middle);
    }
}

int ChapterListViewController::numberOfRows(ui::TableView&, int) {
    // Reporting zero bookmarks also reveals the tip image as a side effect. A chapter list with no
    // entries reports one row, and chapterTitle gives that row an empty title.
    if (m_isBookMarkList) {
        if (m_bookMarkArry.empty()) {
            m_backgroundImageview->setHidden(false);
            return 0;
        }
        return static_cast<int>(m_bookMarkArry.size());
    }
    return bookCellDetail.empty() ? 1 : static_cast<int>(bookCellDetail.size());
}

std::string ChapterListViewController::chapterTitle(std::size_t row) const {
    // The entry's kind follows the list's source. A local book stores titles, types 2, 4, 6 and 7
    // store chapter entries, and the rest store dictionaries keyed "text". A wrong kind or a null
    // entry gives an empty title.
    if (row >= bookCellDetail.size()) {
        return "";
    }
    const ChapterListItem& item = bookCellDetail[row];
    if (isLocalChapter) {
        const auto* title = std::get_if<std::string>(&item);
        return title ? *title : "";
    }
    switch (chapterListType) {
        case 2:
        case 4:
        case 6:
        case 7: {
            const auto* entry = std::get_if<std::shared_ptr<ChapterEntry>>(&item);
            return entry && *entry ? (*entry)->chapterName : "";
        }
        default: {
            const auto* dictionary = std::get_if<ns::Value>(&item);
            return dictionary ? (*dictionary)["text"].stringValue() : "";
        }
    }
}

ui::TableViewCellPtr ChapterListViewController::cellForRow(ui::TableView& table,
                                                           const ui::IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (!m_isBookMarkList) {
        auto cell = std::dynamic_pointer_cast<ChapterListCell>(
            table.dequeueReusableCell(ChapterListCell::kReuseIdentifier));
        // The slider trails the rows as they are built: building row 9 moves the thumb to 10.
        if (m_progressSlider) {
            m_progressSlider->setValue(static_cast<float>(indexPath.row + 1));
        }
        cell->chapterContentLabel->setFont(listFont(14));
        cell->flagLabel->setBackgroundColor(ThemeColor::at("Title"));
        // Only the current chapter shows the flag and the theme colour; the others are grey at 80%
        // opacity.
        const bool current = indexPath.row == currentChapter;
        cell->flagLabel->setHidden(!current);
        cell->chapterContentLabel->setTextColor(current ? ThemeColor::at("Title")
                                                        : darkGray().withAlpha(0.8));
        cell->chapterContentLabel->setText(chapterTitle(row));
        cell->chapterContentLabel->setBackgroundColor(gfx::Color::clear());
        cell->setBackgroundColor(ThemeColor::at("comicCellBG"));
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<BookMarkListCell>(
        table.dequeueReusableCell(BookMarkListCell::kReuseIdentifier));
    // at() checks the row against the bookmark list and throws if it is past the end.
    const DataController::BookRef& mark = m_bookMarkArry.at(row);
    cell->bookMarkLabel->setText(mark->markChapterName);
    cell->bookMarkPercentage->setText(mark->markPercentage + "％");
    for (ui::Label* label : {cell->bookMarkLabel, cell->bookMarkPercentage}) {
        label->setTextColor(ThemeColor::at("Title"));
        label->setFont(listFont(14));
    }
    cell->bookMarkContentLabel->setText(stringReplace(mark->markContentString));
    cell->bookMarkContentLabel->setFont(listFont(14));
    cell->bookMarkContentLabel->setTextColor(darkGray());
    cell->setBackgroundColor(ThemeColor::at("comicCellBG"));
    return cell;
}

std::optional<double> ChapterListViewController::heightForRow(ui::TableView&, const ui::IndexPath&) {
    auto segments = m_chapterOrBookMark.lock();
    // Bookmark rows are 70 points. Chapter rows are 70 on a pad and 45 elsewhere, also when the
    // segmented control is gone.
    if (segments && segments->selectedSegmentIndex() != 0) {
        return 70;
    }
    return ns::DeviceProfile::current().isPad() ? 70 : 45;
}

void ChapterListViewController::markRow(int row, bool current) {
    // Only rows on screen have a cell; the rest are styled by cellForRow when they scroll in.
    auto* cell = dynamic_cast<ChapterListCell*>(m_tableView->cellForRow(ui::IndexPath{0, row}));
    if (!cell) {
        return;
    }
    cell->flagLabel->setHidden(!current);
    cell->chapterContentLabel->setTextColor(current ? ThemeColor::at("Title") : lightGray());
}

void ChapterListViewController::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) {
    // The loading notice goes up before any check; the network error below replaces it.
    kit::HUD::show("玩命加载中..");
    // One observation however often the rows are tapped.
    ns::NotificationCenter& center = ns::NotificationCenter::defaultCenter();
    // Swapping out the old observer means repeated taps leave a single page-finished observation,
    // which closes the list.
    center.removeObserver(m_pageDidFinish);
    m_pageDidFinish = lifetime().observe(
        kPageDidFinishNotification, [this](const ns::Notification&) { dismissView(); },
        ns::NotificationCenter::Queue::Posting);

    auto receiver = delegate.lock();
    if (m_isBookMarkList) {
        const auto row = static_cast<std::size_t>(indexPath.row);
        // The bookmark is captured by value, so deleting it from the list later doesn't change
        // what is handed over.
        if (receiver && row < m_bookMarkArry.size()) {
            DataController::BookRef mark = m_bookMarkArry[row];
            handOverLater([this, mark] { readingBookMark(mark); });
        }
        return;
    }
    if (!isLocalChapter && !Common::checkNetworkType()) {
        kit::HUD::showError("请检查您的网络");
        return;
    }
    // The new row is marked before the old one is cleared. Tapping the current chapter therefore
    // leaves it marked.
    markRow(indexPath.row, true);
    if (indexPath.row != currentChapter) {
        markRow(currentChapter, false);
    }
    if (receiver) {
        // Chapter numbers are 1-based: row 0 is chapter 1.
        m_chapterNumber = indexPath.row + 1;
        const bool local = isLocalChapter;
        handOverLater([this, local] { readingSpecifiedSection(local); });
    }
}

void ChapterListViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
    // Once the user drags, layout passes stop recentring the selection.
    m_centredHeight.reset();
}

void ChapterListViewController::readingSpecifiedSection(bool isLocalBook) {
    // Clearing the flag keeps viewDidDisappear from dismissing the notice. Here the notice stays
    // up until dismissView takes it down.
    m_handingOver = false;
    setCurrentViewType(ViewType::Reader);
    if (auto receiver = delegate.lock()) {
        receiver->readingSpecifiedSection(m_chapterNumber, isLocalBook);
    }
    if (presentingViewController() ||
        (navigationController() && navigationController()->presentingViewController())) {
        dismissViewController(false);
    }
}

void ChapterListViewController::readingBookMark(const DataController::BookRef& bookmark) {
    m_handingOver = false;
    setCurrentViewType(ViewType::Reader);
    if (auto receiver = delegate.lock()) {
        receiver->readingBookMark(bookmark);
    }
    if (presentingViewController() ||
        (navigationController() && navigationController()->presentingViewController())) {
        dismissViewController(false);
    }
    kit::HUD::dismiss();
}

void ChapterListViewController::dismissView() {
    // Resetting the token lets a later tap's removal find nothing left to remove.
    ns::NotificationCenter::defaultCenter().removeObserver(m_pageDidFinish);
    m_pageDidFinish = {};
    // A list no longer presented has nothing to close.
    if (presentingViewController() ||
        (navigationController() && navigationController()->presentingViewController())) {
        dismissViewController(false);
    }
    kit::HUD::dismiss();
}

void ChapterListViewController::comeBack(ui::Control&) {
    setCurrentViewType(ViewType::Reader);
    setStatusBarStyleDefault();
    // The back button closes the list with animation and hands the screen back to the reader.
    dismissViewController(true);
}

void ChapterListViewController::resizeBarButton(gfx::Size size) {
    m_upOrDownLoadButton->setFrame({0, 0, size.width, size.height});
    // The bar places its items only when it lays out; until then the button would stand where its
    // new frame puts it, at the bar's left over the back button.
    if (ui::NavigationController* nav = navigationController()) {
        nav->navigationBar().setNeedsLayout();
    }
}

void ChapterListViewController::upOrDownLoadButtonClick(ui::Control&) {
    // Only the bookmark list can be edited; the button is hidden on the chapter side anyway.
    if (!m_isBookMarkList) {
        return;
    }
    const bool editing = !m_tableView->isEditing();
    m_tableView->setEditing(editing, true);
    m_upOrDownLoadButton->setTitle(editing ? "完成" : "编辑");
}

DataController::BookList ChapterListViewController::queryBookMarks() const {
    // No book model and a failed query both give an empty list.
    if (!markBookModel) {
        return {};
    }
    return DataController::queryBookMark(markBookModel->bookPK, markBookModel->bookName,
                                         markBookModel->BookAuthor,
                                         AddressKey::ofAddress(markBookModel->bookDownloadWebPath))
        .value_or(DataController::BookList{});
}

bool ChapterListViewController::deleteAndRefresh(std::int64_t bookMarksID) {
    // A failed delete leaves the list, the editing state and the button title as they were.
    if (!DataController::delBookMark(bookMarksID)) {
        return false;
    }
    m_upOrDownLoadButton->setTitle("编辑");
    m_tableView->setEditing(false, true);
    m_bookMarkArry = queryBookMarks();
    if (m_bookMarkArry.empty()) {
        m_tableView->setHidden(true);
    }
    setExtraCellLineHidden();
    return true;
}

void ChapterListViewController::commitEditingStyle(ui::TableView& table,
                                                   ui::TableViewCellEditingStyle style,
                                                   const ui::IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (style != ui::TableViewCellEditingStyle::Delete || row >= m_bookMarkArry.size()) {
        return;
    }
    // The row is checked against the list before its id is read, and the table reloads only after
    // a successful delete.
    if (deleteAndRefresh(m_bookMarkArry[row]->bookMarksID)) {
        table.reloadData();
    }
}

void ChapterListViewController::deleteBookMark(std::int64_t bookMarksID) {
    // The notice path reloads even when the delete fails.
    deleteAndRefresh(bookMarksID);
    m_tableView->reloadData();
}

std::string ChapterListViewController::interceptionLink(const std::string& path) {
    return AddressKey::ofAddress(path).text();
}

std::string ChapterListViewController::stringReplace(const std::string& text) {
    std::string out = text;
    // Each "\n\r" pair is removed before lone "\r"s, and plain "\n" is kept: "a\n\rb\rc" becomes
    // "abc". The search resumes where the erase happened, so back-to-back pieces are caught.
    for (const std::string piece : {"\n\r", "\r"}) {
        for (std::size_t at = out.find(piece); at != std::string::npos; at = out.find(piece, at)) {
            out.erase(at, piece.size());
        }
    }
    return out;
}

void ChapterListViewController::setExtraCellLineHidden() {
    if (m_bookMarkArry.empty()) {
        return;
    }
    // An empty, clear view as footer and header stops the table drawing separator lines past the
    // last row.
    auto footer = std::make_shared<ui::View>();
    footer->setBackgroundColor(gfx::Color::clear());
    m_tableView->setTableFooterView(footer);
    m_tableView->setTableHeaderView(footer);
}

void ChapterListViewController::reloadBookList() {
    kit::HUD::show("获取目录信息");
    // Scheduled on the controller's lifetime, so it won't run against a freed list.
    lifetime().after(1.0, [this] { getChapterNameList(); });
}

void ChapterListViewController::getChapterNameList() {
    // An online book has no folder to read.
    if (bookPath.empty()) {
        return;
    }
    // An unreadable index keeps the old list.
    const std::optional<std::string> text = BookFolder::atRelativePath(bookPath).readIndexText();
    if (!text) {
        return;
    }
    bookCellDetail.clear();
    for (const BookIndexRecord& record : BookFolder::recordsOf(*text)) {
        bookCellDetail.emplace_back(record.title);
    }
    const auto count = static_cast<float>(bookCellDetail.size());
    // A slider now past the end is pulled back three from the new count: with 20 chapters and a
    // value of 25 it becomes 17.
    if (m_progressSlider && m_progressSlider->value() > count && bookCellDetail.size() >= 3) {
        m_progressSlider->setValue(count - 3);
    }
    if (!bookCellDetail.empty()) {
        m_tableView->reloadData();
    }
}

void ChapterListViewController::progressSliderInit() {
    gfx::Rect screen = ui::Screen::main().bounds();
    double ws = screen.width(), hs = screen.height();
    const ns::DeviceProfile& device = ns::DeviceProfile::current();
    gfx::Rect frame;
    if (!device.isPad()) {
        // The frame is laid flat and then turned a quarter turn about its centre. On a 375 × 667
        // phone it is 567 × 20 at (31.5, 353.5), which puts the upright slider's centre 60 points
        // from the right edge.
        frame = {ws - 70 - (hs - 100) * 0.5 + 10, (hs - 100) * 0.5 + 70, hs - 100, 20};
    } else {
        // On systems before 8, when Common::getDeviceDirection() is true, width and height are
        // swapped before the frame is worked out.
        if (device.systemVersionFloat() < 8.0f && Common::getDeviceDirection()) {
            std::swap(ws, hs);
        }
        frame = {ws - 70 - (hs - 150) * 0.5 + 10, (hs - 150) * 0.5 + 90, hs - 150, 20};
    }
    m_progressSlider = std::make_shared<ui::Slider>(frame);
    m_progressSlider->setTransform(gfx::AffineTransform::rotation(kSliderRotation));
    m_progressSlider->addTarget(self(), &ChapterListViewController::progressSliderAction,
                                ui::ControlEventValueChanged);
    // Clear track images leave only the thumb visible.
    const gfx::ImagePtr track =
        Common::createImageWithColor(gfx::Color::clear())->resizable({10, 10, 10, 10});
    m_progressSlider->setMinimumTrackImage(track, ui::ControlStateNormal);
    m_progressSlider->setMaximumTrackImage(track, ui::ControlStateNormal);
    m_progressSlider->setThumbImage(gfx::Image::named("btn_Silder"), ui::ControlStateNormal);
    m_progressSlider->setThumbImage(gfx::Image::named("btn_Silder"), ui::ControlStateHighlighted);
    m_progressSlider->setMinimumValue(0);
    // One step per chapter, from 0 to count − 1, starting at the current chapter.
    m_progressSlider->setMaximumValue(static_cast<float>(bookCellDetail.size()) - 1);
    m_progressSlider->setValue(static_cast<float>(currentChapter));
    m_progressSlider->setHidden(m_isBookMarkList);
    view()->addSubview(m_progressSlider);
}

void ChapterListViewController::progressSliderAction(ui::Slider& slider) {
    // The value is truncated to a row, so 4.7 scrolls to row 4, and recentring is given up for the
    // user's choice.
    const int row = static_cast<int>(slider.value());
    // The slider's range follows the list it was built for; a shorter list since then keeps the
    // table where it is.
    if (row < 0 || row >= m_tableView->numberOfRowsInSection(0)) {
        return;
    }
    m_centredHeight.reset();
    m_tableView->scrollToRow(ui::IndexPath{0, row}, ui::TableViewScrollPosition::Bottom, false);
}
