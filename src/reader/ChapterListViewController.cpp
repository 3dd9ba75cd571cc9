#include "reader/ChapterListViewController.h"

#include <cmath>

#include "core/AddressKey.h"
#include "core/AppSession.h"
#include "core/Common.h"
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
constexpr const char* kThemeChangedNotification = "ThemeChangedNotificationName";
// The slider runs upright: a quarter turn.
constexpr double kSliderRotation = 1.57079633;

gfx::Font listFont(double size) {
    return gfx::Font::named(kListFont, size).value_or(gfx::Font::systemFont(size));
}

gfx::Color themeColor(const char* position) {
    return ThemeColor::colorNamed(std::nullopt, position);
}

gfx::Color darkGray() {
    return gfx::Color::gray(1.0 / 3.0);
}

gfx::Color lightGray() {
    return gfx::Color::gray(2.0 / 3.0);
}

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

ChapterListViewController::~ChapterListViewController() {
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<ChapterListViewController> ChapterListViewController::self() {
    return std::static_pointer_cast<ChapterListViewController>(sharedFromThis());
}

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
    std::weak_ptr<ChapterListViewController> weak = me;

    m_backgroundImageview->setImage(gfx::Image::named("booktip"));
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
        nav->navigationBar().setBarTintColor(themeColor("comicCellBG"));
        nav->navigationBar().setTintColor(themeColor("Title"));
    }
    view()->setBackgroundColor(themeColor("comicCellBG"));
    m_tableView->setBackgroundColor(themeColor("comicCellBG"));

    ns::NotificationCenter& center = ns::NotificationCenter::defaultCenter();
    center.addObserverForName(
        kThemeChangedNotification, ns::NotificationCenter::Queue::Main,
        [weak](const ns::Notification&) {
            auto list = weak.lock();
            if (!list) {
                return;
            }
            if (ui::NavigationController* nav = list->navigationController()) {
                nav->navigationBar().setBarTintColor(themeColor("Title"));
            }
        },
        me);

    m_dismissButton->setImage(gfx::Image::named("iPhone_b_BackBtn"));
    m_dismissButton->addTarget(me, &ChapterListViewController::comeBack, ui::ControlEventTouchUpInside);
    m_upOrDownLoadButton->addTarget(me, &ChapterListViewController::upOrDownLoadButtonClick,
                                    ui::ControlEventTouchUpInside);
    m_isBookMarkList = false;

    center.removeObserver(this, kDeleteBookMarkNotification);
    center.addObserver(me, kDeleteBookMarkNotification, [weak](const ns::Notification& note) {
        auto list = weak.lock();
        if (!list) {
            return;
        }
        std::int64_t id = 0;
        if (const auto* value = std::any_cast<ns::Value>(&note.object)) {
            id = value->integerValue();
        } else if (const auto* number = std::any_cast<std::int64_t>(&note.object)) {
            id = *number;
        }
        list->deleteBookMark(id);
    });

    if (bookCellDetail.size() >= kSliderMinimumChapters) {
        progressSliderInit();
    }

    // The engine posts from its own queue; the list hears it on the main queue.
    center.addObserverForName(
        DownloadNotifications::kBookDownloadFinishedNotification, ns::NotificationCenter::Queue::Main,
        [weak](const ns::Notification& note) {
            auto list = weak.lock();
            if (!list || !isCurrentViewType(ViewType::ChapterList)) {
                return;
            }
            const auto* names = std::any_cast<ns::Value>(&note.object);
            if (!names || (*names)[0].stringValue() != list->bookName) {
                return;
            }
            list->m_upOrDownLoadButton->setBackgroundImage(gfx::Image::named("gengxin"));
            list->m_upOrDownLoadButton->setHidden(false);
            kit::HUD::showSuccess("下载完成");
            list->reloadBookList();
        },
        me);
    center.addObserverForName(
        ui::ApplicationDidChangeStatusBarOrientationNotification, ns::NotificationCenter::Queue::Main,
        [weak](const ns::Notification&) {
            auto list = weak.lock();
            if (!list || list->bookCellDetail.size() < kSliderMinimumChapters) {
                return;
            }
            if (list->m_progressSlider) {
                list->m_progressSlider->removeFromSuperview();
            }
            list->progressSliderInit();
        },
        me);

    if (auto segments = m_chapterOrBookMark.lock()) {
        segmentAction(*segments);
    }
}

void ChapterListViewController::viewDidLayoutSubviews() {
    ui::ViewController::viewDidLayoutSubviews();
    const std::optional<ui::IndexPath> selected = m_tableView->indexPathForSelectedRow();
    if (!m_centredHeight || !selected || *m_centredHeight == m_tableView->bounds().height()) {
        return;
    }
    m_tableView->scrollToRow(*selected, ui::TableViewScrollPosition::Middle, false);
    m_centredHeight = m_tableView->bounds().height();
}

void ChapterListViewController::didReceiveMemoryWarning() {
    ui::ViewController::didReceiveMemoryWarning();
    if (isViewLoaded() && !viewIfLoaded()->window()) {
        setView(nullptr);
    }
}

void ChapterListViewController::segmentAction(ui::SegmentedControl& control) {
    if (control.selectedSegmentIndex() == 0) {
        if (m_tableView->isEditing()) {
            m_tableView->setEditing(false, true);
        }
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
    m_upOrDownLoadButton->setTitleColor(themeColor("Title"), ui::ControlStateNormal);
    m_upOrDownLoadButton->setTitle("编辑");
    m_upOrDownLoadButton->setHidden(false);
    m_bookMarkArry = queryBookMarks();
    setExtraCellLineHidden();
    m_tableView->reloadData();
    if (m_bookMarkArry.empty()) {
        m_tableView->setHidden(true);
    } else {
        m_tableView->selectRow(ui::IndexPath{0, 0}, false, ui::TableViewScrollPosition::Middle);
    }
}

int ChapterListViewController::numberOfRows(ui::TableView&, int) {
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
        if (m_progressSlider) {
            m_progressSlider->setValue(static_cast<float>(indexPath.row + 1));
        }
        cell->chapterContentLabel->setFont(listFont(14));
        cell->flagLabel->setBackgroundColor(themeColor("Title"));
        const bool current = indexPath.row == currentChapter;
        cell->flagLabel->setHidden(!current);
        cell->chapterContentLabel->setTextColor(current ? themeColor("Title") : darkGray().withAlpha(0.8));
        cell->chapterContentLabel->setText(chapterTitle(row));
        cell->chapterContentLabel->setBackgroundColor(gfx::Color::clear());
        cell->setBackgroundColor(themeColor("comicCellBG"));
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<BookMarkListCell>(
        table.dequeueReusableCell(BookMarkListCell::kReuseIdentifier));
    const DataController::BookRef& mark = m_bookMarkArry.at(row);
    cell->bookMarkLabel->setText(mark->markChapterName);
    cell->bookMarkPercentage->setText(mark->markPercentage + "％");
    for (ui::Label* label : {cell->bookMarkLabel, cell->bookMarkPercentage}) {
        label->setTextColor(themeColor("Title"));
        label->setFont(listFont(14));
    }
    cell->bookMarkContentLabel->setText(stringReplace(mark->markContentString));
    cell->bookMarkContentLabel->setFont(listFont(14));
    cell->bookMarkContentLabel->setTextColor(darkGray());
    cell->setBackgroundColor(themeColor("comicCellBG"));
    return cell;
}

std::optional<double> ChapterListViewController::heightForRow(ui::TableView&, const ui::IndexPath&) {
    auto segments = m_chapterOrBookMark.lock();
    if (segments && segments->selectedSegmentIndex() != 0) {
        return 70;
    }
    return ns::DeviceProfile::current().isPad() ? 70 : 45;
}

void ChapterListViewController::markRow(int row, bool current) {
    auto* cell = dynamic_cast<ChapterListCell*>(m_tableView->cellForRow(ui::IndexPath{0, row}));
    if (!cell) {
        return;
    }
    cell->flagLabel->setHidden(!current);
    cell->chapterContentLabel->setTextColor(current ? themeColor("Title") : lightGray());
}

void ChapterListViewController::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) {
    auto me = self();
    std::weak_ptr<ChapterListViewController> weak = me;
    kit::HUD::show("玩命加载中..");
    // One observation however often the rows are tapped.
    ns::NotificationCenter& center = ns::NotificationCenter::defaultCenter();
    center.removeObserver(this, kPageDidFinishNotification);
    center.addObserver(me, kPageDidFinishNotification, [weak](const ns::Notification&) {
        if (auto list = weak.lock()) {
            list->dismissView();
        }
    });

    auto receiver = delegate.lock();
    if (m_isBookMarkList) {
        const auto row = static_cast<std::size_t>(indexPath.row);
        if (receiver && row < m_bookMarkArry.size()) {
            DataController::BookRef mark = m_bookMarkArry[row];
            ns::performAfterDelay(kHandOverDelay, [me, mark] { me->readingBookMark(mark); });
        }
        return;
    }
    if (!isLocalChapter && !Common::checkNetworkType()) {
        kit::HUD::showError("请检查您的网络");
        return;
    }
    markRow(indexPath.row, true);
    if (indexPath.row != currentChapter) {
        markRow(currentChapter, false);
    }
    if (receiver) {
        m_chapterNumber = indexPath.row + 1;
        const bool local = isLocalChapter;
        ns::performAfterDelay(kHandOverDelay, [me, local] { me->readingSpecifiedSection(local); });
    }
}

void ChapterListViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
    m_centredHeight.reset();
}

void ChapterListViewController::readingSpecifiedSection(bool isLocalBook) {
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
    ns::NotificationCenter::defaultCenter().removeObserver(this, kPageDidFinishNotification);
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
    if (!m_isBookMarkList) {
        return;
    }
    const bool editing = !m_tableView->isEditing();
    m_tableView->setEditing(editing, true);
    m_upOrDownLoadButton->setTitle(editing ? "完成" : "编辑");
}

DataController::BookList ChapterListViewController::queryBookMarks() const {
    if (!markBookModel) {
        return {};
    }
    return DataController::queryBookMark(markBookModel->bookPK, markBookModel->bookName,
                                         markBookModel->BookAuthor,
                                         AddressKey::ofAddress(markBookModel->bookDownloadWebPath))
        .value_or(DataController::BookList{});
}

bool ChapterListViewController::deleteAndRefresh(std::int64_t bookMarksID) {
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
    if (deleteAndRefresh(m_bookMarkArry[row]->bookMarksID)) {
        table.reloadData();
    }
}

void ChapterListViewController::deleteBookMark(std::int64_t bookMarksID) {
    deleteAndRefresh(bookMarksID);
    m_tableView->reloadData();
}

std::string ChapterListViewController::interceptionLink(const std::string& path) {
    return AddressKey::ofAddress(path).text();
}

std::string ChapterListViewController::stringReplace(const std::string& text) {
    std::string out = text;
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
    auto footer = std::make_shared<ui::View>();
    footer->setBackgroundColor(gfx::Color::clear());
    m_tableView->setTableFooterView(footer);
    m_tableView->setTableHeaderView(footer);
}

void ChapterListViewController::reloadBookList() {
    kit::HUD::show("获取目录信息");
    std::weak_ptr<ChapterListViewController> weak = self();
    ns::performAfterDelay(1.0, [weak] {
        if (auto list = weak.lock()) {
            list->getChapterNameList();
        }
    });
}

void ChapterListViewController::getChapterNameList() {
    // An online book has no folder to read.
    if (bookPath.empty()) {
        return;
    }
    const std::optional<std::string> text = BookFolder::atRelativePath(bookPath).readIndexText();
    if (!text) {
        return;
    }
    bookCellDetail.clear();
    for (const BookIndexRecord& record : BookFolder::recordsOf(*text)) {
        bookCellDetail.emplace_back(record.title);
    }
    const auto count = static_cast<float>(bookCellDetail.size());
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
        frame = {ws - 70 - (hs - 100) * 0.5 + 10, (hs - 100) * 0.5 + 70, hs - 100, 20};
    } else {
        if (device.systemVersionFloat() < 8.0f && Common::getDeviceDirection()) {
            std::swap(ws, hs);
        }
        frame = {ws - 70 - (hs - 150) * 0.5 + 10, (hs - 150) * 0.5 + 90, hs - 150, 20};
    }
    m_progressSlider = std::make_shared<ui::Slider>(frame);
    m_progressSlider->setTransform(gfx::AffineTransform::rotation(kSliderRotation));
    m_progressSlider->addTarget(self(), &ChapterListViewController::progressSliderAction,
                                ui::ControlEventValueChanged);
    const gfx::ImagePtr track =
        Common::createImageWithColor(gfx::Color::clear())->resizable({10, 10, 10, 10});
    m_progressSlider->setMinimumTrackImage(track, ui::ControlStateNormal);
    m_progressSlider->setMaximumTrackImage(track, ui::ControlStateNormal);
    m_progressSlider->setThumbImage(gfx::Image::named("btn_Silder"), ui::ControlStateNormal);
    m_progressSlider->setThumbImage(gfx::Image::named("btn_Silder"), ui::ControlStateHighlighted);
    m_progressSlider->setMinimumValue(0);
    m_progressSlider->setMaximumValue(static_cast<float>(bookCellDetail.size()) - 1);
    m_progressSlider->setValue(static_cast<float>(currentChapter));
    m_progressSlider->setHidden(m_isBookMarkList);
    view()->addSubview(m_progressSlider);
}

void ChapterListViewController::progressSliderAction(ui::Slider& slider) {
    const int row = static_cast<int>(slider.value());
    // The slider's range follows the list it was built for; a shorter list since then keeps the
    // table where it is.
    if (row < 0 || row >= m_tableView->numberOfRowsInSection(0)) {
        return;
    }
    m_centredHeight.reset();
    m_tableView->scrollToRow(ui::IndexPath{0, row}, ui::TableViewScrollPosition::Bottom, false);
}
