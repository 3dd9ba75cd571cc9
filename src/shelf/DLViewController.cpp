#include "shelf/DLViewController.h"

#include <cstdlib>

#include "core/AddressKey.h"
#include "core/AppSession.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/DebugLog.h"
#include "core/MainStoryboard.h"
#include "core/ThemeColor.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "platform/kit/HUD.h"
#include "platform/kit/PopoverLabel.h"
#include "platform/kit/StatusBarMessage.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "reader/ChapterListViewController.h"
#include "reader/screen/LookChapterViewController.h"
#include "sources/NetWork.h"
#include "sources/requests/SourceTable.h"

namespace {

constexpr const char* kTitleFont = "FZZhunYuan-M02S";
constexpr const char* kOrientationNotification = "UIApplicationDidChangeStatusBarOrientationNotification";
constexpr const char* kSortChanged = "DLBook_SORT_CHANGE";
constexpr const char* kRefreshText = "正在检查图书更新...";

gfx::Color theme(const char* position) {
    return ThemeColor::colorNamed(std::nullopt, position);
}

gfx::Size screenSize() {
    return ui::Screen::main().bounds().size;
}

bool systemBelow8() {
    return std::atof(ui::Device::current().systemVersion().c_str()) < 8.0;
}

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

gfx::ImagePtr coverOf(const BookModel& book) {
    gfx::ImagePtr image;
    if (!book.bookCoverLocalPath.empty()) {
        image = gfx::Image::fromFile(Common::BookLocalPicDir() + "/" + book.bookCoverLocalPath);
    }
    return image ? image : gfx::Image::named("book_Cover");
}

}  // namespace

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
    if (position && position->RScheduleID != 0 && fetched >= 1) {
        if (!position->rScheduleChapterName.empty() && !position->rSchedulePercentage.empty()) {
            return {"已读至" + position->rScheduleChapterName, false,
                    ns::format("%zd / %zd", position->rScheduleChapter + 1, book.bookSubCount)};
        }
        return {"已读至第一章", false, position->rSchedulePercentage};
    }
    const bool unread = !queued && fetched >= 1;
    return {unread ? "本书尚未阅读" : "本书尚未下载完成", true, " 0％"};
}

DLViewController::DLViewController() {
    // The scene's title, shown in the navigation bar above the shelf.
    setTitle("书架");
}

DLViewController::~DLViewController() {
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<DLViewController> DLViewController::self() {
    return std::static_pointer_cast<DLViewController>(sharedFromThis());
}

ui::View* DLViewController::navigationView() {
    ui::NavigationController* navigation = navigationController();
    return navigation ? navigation->view().get() : view().get();
}

void DLViewController::applyNavigationTheme() {
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->navigationBar().setBarTintColor(theme("Title"));
    }
}

void DLViewController::viewDidLoad() {
    ui::CollectionViewController::viewDidLoad();
    isPopAction = false;
    willDeleteBookArry.clear();
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    showType = defaults.integerForKey("DLBOOK_TYPE") != 0 ? 1 : 0;
    animationComplete = true;

    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
    if (ui::NavigationController* navigation = navigationController()) {
        applyNavigationTheme();
        ui::TextAttributes title;
        title.foregroundColor = gfx::Color::white();
        title.font = gfx::Font::named(kTitleFont, 18).value_or(gfx::Font::systemFont(18));
        navigation->navigationBar().setTitleTextAttributes(title);
    }

    auto& center = ns::NotificationCenter::defaultCenter();
    std::weak_ptr<DLViewController> weak = self();
    auto observe = [&](const char* name, void (*handler)(DLViewController&, const ns::Notification&)) {
        center.addObserverForName(
            name, ns::NotificationCenter::Queue::Main,
            [weak, handler](const ns::Notification& notification) {
                if (auto shelf = weak.lock()) {
                    handler(*shelf, notification);
                }
            },
            self());
    };
    observe(ThemeColor::kThemeChangedNotification, [](DLViewController& shelf, const ns::Notification&) {
        shelf.applyNavigationTheme();
        shelf.collectionView().setBackgroundColor(theme("comicCellBG"));
    });

    const ShelfLayout layout = shelfLayoutFor(ui::Device::current().userInterfaceIdiom(), screenSize());
    flowLayout = std::make_shared<ui::CollectionViewFlowLayout>();
    flowLayout->scrollDirection = ui::CollectionViewScrollDirection::Vertical;
    flowLayout->sectionInset = layout.sectionInset;
    flowLayout->minimumInteritemSpacing = layout.interItemSpacing;
    flowLayout->headerReferenceSize = {0, CollectionReusableView::kHeight};
    ui::CollectionView& collection = collectionView();
    collection.setCollectionViewLayout(flowLayout);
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
    collection.setBackgroundColor(theme("comicCellBG"));

    // A header exists before the collection view asks for one.
    m_headerView = CollectionReusableView::make({0, 0, screenSize().width, 480});

    observe(DownloadNotifications::kBookDownloadFinishedNotification,
            [](DLViewController& shelf, const ns::Notification&) {
                if (shelfInFront()) {
                    kit::HUD::showMessage(kit::HUDKind::Success, "下载完成", 1, kit::HUDMask::Clear);
                }
                if (shelf.m_refresh) {
                    shelf.m_refresh->endRefreshing();
                }
                shelf.reloadShelf();
            });

    auto press = std::make_shared<ui::LongPressGestureRecognizer>();
    press->minimumPressDuration = 0.5;
    press->delaysTouchesBegan = true;
    press->addTarget(self(), &DLViewController::longPressGestureRecognized);
    collection.addGestureRecognizer(press);

    observe(DownloadNotifications::kBookUpdateFinishedNotification, [](DLViewController& shelf,
                                                                       const ns::Notification& notification) {
        const auto* object = std::any_cast<ns::Value>(&notification.object);
        const std::string name = object ? object->stringValue() : std::string();
        kit::StatusBarMessage::show(ns::format("%@更新完成", name), 1, kit::StatusBarMessage::kStyleSuccess);
        if (shelf.m_refresh) {
            shelf.m_refresh->endRefreshing();
        }
        shelf.reloadShelf();
    });
    observeUpkeepNotifications();

    m_refresh = ui::RefreshHeader::attach(collection, self(), &DLViewController::headerRereshing);
    for (ui::RefreshState state :
         {ui::RefreshState::Idle, ui::RefreshState::Pulling, ui::RefreshState::Refreshing}) {
        m_refresh->setTitle(kRefreshText, state);
    }

    observe(kOrientationNotification,
            [](DLViewController& shelf, const ns::Notification&) { shelf.rotated(); });
    observe(kSortChanged, [](DLViewController& shelf, const ns::Notification&) {
        if (shelf.m_refresh) {
            shelf.m_refresh->endRefreshing();
        }
        shelf.reloadShelf();
    });
}

void DLViewController::viewWillAppear(bool animated) {
    ui::CollectionViewController::viewWillAppear(animated);
    showTabBar();
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, false);
    }
    setViewType(ViewType::Shelf);
    reloadShelf();
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void DLViewController::reloadShelf() {
    // The list is replaced before the collection view asks for its count again.
    booksList = DataController::getDataFromDL().value_or(DataController::BookList{});
    if (isViewLoaded()) {
        collectionView().reloadData();
    }
}

void DLViewController::setTabBarsHidden(bool hidden) {
    if (ui::TabBarController* tabs = tabBarController()) {
        tabs->setTabBarsHidden(hidden);
    }
}

void DLViewController::hiddenTabBar() {
    setTabBarsHidden(true);
}

void DLViewController::showTabBar() {
    setTabBarsHidden(false);
}

std::optional<gfx::Size> DLViewController::sizeForItem(ui::CollectionView&,
                                                       ui::CollectionViewFlowLayout&,
                                                       const ui::IndexPath&) {
    const bool landscapeOld = systemBelow8() && Common::getDeviceDirection();
    return shelfItemSize(showType != 0, ui::Device::current().userInterfaceIdiom(), screenSize(),
                         landscapeOld);
}

ui::CollectionReusableViewPtr DLViewController::viewForSupplementaryElement(ui::CollectionView& collection,
                                                                            const std::string& kind,
                                                                            const ui::IndexPath& indexPath) {
    auto header =
        std::dynamic_pointer_cast<CollectionReusableView>(collection.dequeueReusableSupplementaryView(
            kind, CollectionReusableView::kReuseIdentifier, indexPath));
    if (!header) {
        return nullptr;
    }
    m_headerView = header;
    header->segment->setSelectedSegmentIndex(showType != 0 ? 1 : 0);
    // A reused header already calls the shelf.
    header->segment->removeTarget(this);
    header->editorButton->removeTarget(this);
    header->segment->addTarget(self(), &DLViewController::onSegSwitchClick, ui::ControlEventValueChanged);
    header->editorButton->addTarget(self(), &DLViewController::editorButtonChoose,
                                    ui::ControlEventTouchUpInside);
    return header;
}

void DLViewController::onSegSwitchClick(ui::SegmentedControl& segment) {
    showType = segment.selectedSegmentIndex() != 0 ? 1 : 0;
    ns::UserDefaults::standard().setInteger("DLBOOK_TYPE", showType);
    collectionView().reloadData();
}

void DLViewController::fillCommon(ShelfBookCell& cell, const std::shared_ptr<BookModel>& book) {
    cell.lblBookName->setText(book->bookName);
    cell.bookImage->setImage(coverOf(*book));
    cell.editorView->setHidden(!isEditor);
    if (isEditor) {
        const bool selected = isSelectedBook(book->bookPK);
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
    if (DataController::getBookIsNew(book->bookName, book->BookAuthor, book->bookSource) > 0) {
        cell.haveNewSubTag->setHidden(false);
    }
}

void DLViewController::fillListCell(ABookListCollectionViewCell& cell, const BookModel& book) {
    cell.authorLabel->setText(book.BookAuthor);
    cell.bottomLine->setBackgroundColor(theme("Title"));
    const DataController::BookRef position = DataController::queryReadSchedule(
        book.bookName, book.BookAuthor, AddressKey::ofAddress(book.bookDownloadWebPath));
    const std::int64_t fetched = DataController::getBookDownloadStatus(book.bookPK);
    bool queued = false;
    if (!(position && position->RScheduleID != 0 && fetched >= 1)) {
        queued = DataController::getdownLoadTaskID(book.bookName, book.BookAuthor);
    }
    const ShelfPositionText text = shelfPositionText(position.get(), book, fetched, queued);
    cell.currentReadChapter->setText(text.chapter);
    cell.currentReadChapter->setTextColor(text.red ? gfx::Color(1, 0, 0) : gfx::Color::black());
    cell.percentageLabel->setText(text.percentage);
    const DataController::BookRef row =
        DataController::getABookDataFromDL(book.bookName, book.BookAuthor, book.bookSource);
    cell.updateTime->setText(Common::timeConversion(row ? row->bookUpdateTime : 0));
    cell.severNum->setText(ns::format("服务器%zd", book.bookSource));
}

ui::CollectionViewCellPtr DLViewController::cellForItem(ui::CollectionView& collection,
                                                        const ui::IndexPath& indexPath) {
    const std::shared_ptr<BookModel>& book = booksList.at(static_cast<std::size_t>(indexPath.row));
    if (showType != 0) {
        auto cell = std::dynamic_pointer_cast<ABookListCollectionViewCell>(
            collection.dequeueReusableCell(ABookListCollectionViewCell::kReuseIdentifier, indexPath));
        cell->lblBookName->setText(book->bookName);
        fillListCell(*cell, *book);
        fillCommon(*cell, book);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<ABookCollectionViewCell>(
        collection.dequeueReusableCell(ABookCollectionViewCell::kReuseIdentifier, indexPath));
    fillCommon(*cell, book);
    return cell;
}

void DLViewController::reloadTableViewBooks() {
    collectionView().reloadData();
    DataController::updateBookIsNew(combackBookName, combackBookAuthor, 0, combackBookSource);
    std::optional<DataController::BookList> books = DataController::getDataFromDL();
    if (!books || books->empty()) {
        return;
    }
    booksList = std::move(*books);
    collectionView().reloadData();
    for (std::size_t i = 0; i < booksList.size(); ++i) {
        if (booksList[i]->bookName == combackBookName) {
            collectionView().reloadItems({ui::IndexPath{0, static_cast<int>(i)}});
        }
    }
}

void DLViewController::rotated() {
    if (actionSheet) {
        actionSheet->dismissWithClickedButtonIndex(actionSheet->cancelButtonIndex(), false);
    }
    isPopAction = false;
    layoutEditBarAfterRotation();
    if (shelfInFront()) {
        collectionView().reloadData();
    }
}

// ----- The tap ------------------------------------------------------------------------------------

void DLViewController::didSelectItem(ui::CollectionView& collection, const ui::IndexPath& indexPath) {
    if (isEditor) {
        selectForDeletion(indexPath);
        return;
    }
    const double now = ns::Clock::monotonic();
    const bool longEnough = !m_lastClickTime || now - *m_lastClickTime > kRepeatGuard;
    m_lastClickTime = now;
    if (!longEnough || !animationComplete) {
        return;
    }
    auto* cell = dynamic_cast<ShelfBookCell*>(collection.cellForItem(indexPath));
    if (!cell || !cell->oneBook) {
        return;
    }
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    if (!defaults.objectForKey("DLViewneedHelp")) {
        defaults.setBool("DLViewneedHelp", true);
    }
    if (defaults.boolForKey("DLViewneedHelp")) {
        kit::PopoverLabel::show(*cell->bookImage, "", kHintText, kit::PopoverArrow::Down, 2.0);
        defaults.setBool("DLViewneedHelp", false);
        defaults.synchronize();
        return;
    }
    willbecomeFirst = indexPath.row;
    if (DataController::getBookDownloadStatus(cell->oneBook->bookPK) < 1) {
        resume(cell->oneBook);
        return;
    }
    open(indexPath, *cell);
}

void DLViewController::resume(const std::shared_ptr<BookModel>& book) {
    DebugLog("图书未下载，开始下载");
    const std::string key = NetWork::downloadKey(book->bookName, book->BookAuthor, book->bookSource);
    if (NetWork::isQueued(*book)) {
        kit::HUD::showInfo("本书已在下载中.");
        return;
    }
    kit::HUD::show("正在恢复下载，请稍后", kit::HUDMask::Clear);
    std::weak_ptr<DLViewController> weak = self();
    // The book tapped is the one queued, whatever the shelf shows when the answer comes.
    getBookDetailTask = net::DataTask::make(
        book->bookDownloadWebPath,
        [weak, book, key](const std::string& data, const std::optional<net::HttpResponse>&,
                          const std::optional<net::Error>& error) {
            if (auto shelf = weak.lock()) {
                shelf->resumeAnswered(book, key, data, error);
            } else {
                kit::HUD::dismiss();
            }
        });
    getBookDetailTask->resume();
}

void DLViewController::resumeAnswered(const std::shared_ptr<BookModel>& book,
                                      const std::string& key,
                                      const std::string& data,
                                      const std::optional<net::Error>& error) {
    bool messageShown = false;
    const SourceInfo* source = sourceInfo(book->bookSource);
    if (error) {
        DebugLog("getComicItemsTask Error: %@", error->description);
    } else if (!source || !source->shelfResumesDownload) {
        kit::HUD::showInfo("书籍错误，请删除重新下载!");
        messageShown = true;
    } else {
        std::optional<ChapterList> entries = catalogueEntries(*source, std::string_view(data));
        if (entries && !entries->empty()) {
            const std::string folder = DataController::getBookDownloadLocalPath(book->bookPK).value_or("");
            if (!folder.empty()) {
                book->bookDownloadLocalPath = folder;
            }
            book->DownLoadInfoDic = ns::Value();
            book->arrayOfChapterDetail = std::move(*entries);
            book->downLoadType = 0;
            NetWork::enqueueTask(book, DownloadQueue::KeyRule::AddAlways);
        } else {
            kit::HUD::showMessage(kit::HUDKind::Error, "数据解析错误，请稍后再试",
                                  kit::HUD::displayDurationFor("数据解析错误，请稍后再试"),
                                  kit::HUDMask::None);
            messageShown = true;
        }
    }
    (void)key;
    if (!messageShown) {
        kit::HUD::dismiss();
    }
    collectionView().reloadData();
}

// ----- Opening --------------------------------------------------------------------------------------

void DLViewController::open(const ui::IndexPath& indexPath, ShelfBookCell& cell) {
    if (m_flipImageView && m_flipImageView->superview()) {
        return;
    }
    kit::HUD::show("加载图书...", kit::HUDMask::Clear);
    const std::shared_ptr<BookModel> book = booksList.at(static_cast<std::size_t>(indexPath.row));
    if (book->isBuiltIn()) {
        bookNumber = indexPath.row;
        willUpdateBook = book;
        std::weak_ptr<DLViewController> weak = self();
        ns::performAfterDelay(0.2, [weak] {
            if (auto shelf = weak.lock()) {
                shelf->openBookShop();
            }
        });
        return;
    }
    DataController::updateBookIsNew(cell.oneBook->bookName, cell.oneBook->BookAuthor, 0,
                                    cell.oneBook->bookSource);
    cell.haveNewSubTag->setHidden(true);
    DebugLog("bookDownloadLocalPath is%@==bookpk is %ld", book->bookDownloadLocalPath, book->bookPK);
    willUpdateBook = book;

    lookChapterViewController = std::dynamic_pointer_cast<LookChapterViewController>(
        mainStoryboard().instantiate(LookChapterViewController::kSceneIdentifier));
    LookChapterViewController* reader = lookChapterViewController.get();
    if (!reader) {
        kit::HUD::dismiss();
        return;
    }
    // Read from its book folder; the reader finds the position itself.
    reader->openShelfBook(book, false);
    reader->DLViewCellNo = indexPath;
    flyCoverAndJump(indexPath, cell);
}

void DLViewController::flyCoverAndJump(const ui::IndexPath& indexPath, ShelfBookCell& cell) {
    ui::View* navigation = navigationView();
    const gfx::ImagePtr cover = cell.bookImage->image();
    m_flipImageView = std::make_shared<ui::ImageView>(
        cell.bookImage->convertRectToView(cell.bookImage->bounds(), navigation));
    m_flipImageView->setImage(cover);
    m_flipImageView->setContentMode(ui::ContentMode::ScaleToFill);
    navigation->addSubview(m_flipImageView);
    m_coverImageHolder = std::make_shared<ui::ImageView>();
    m_coverImageHolder->setImage(cover);

    bookNumber = indexPath.row;
    DataController::upBookOpenSort(willUpdateBook->bookPK);
    std::weak_ptr<DLViewController> weak = self();
    ns::performAfterDelay(0.1, [weak] {
        if (auto shelf = weak.lock()) {
            shelf->jump();
        }
    });
}

void DLViewController::jump() {
    hiddenTabBar();
    animationComplete = false;
    setViewType(ViewType::Reader);
    ui::View* navigation = navigationView();
    std::shared_ptr<ui::ViewController> reader = lookChapterViewController;
    if (!reader || !m_flipImageView || !navigation) {
        animationComplete = true;
        kit::HUD::dismiss();
        return;
    }
    reader->view()->setFrame(navigation->bounds());
    const gfx::ImagePtr page = ui::Renderer::renderToImage(*reader->view());
    kit::HUD::dismiss();

    const gfx::Rect full = navigation->frame();
    std::shared_ptr<ui::ImageView> flip = m_flipImageView;
    ui::View::transition(*flip, kFlipDuration, ui::AnimationTransitionFlipFromRight,
                         [flip, page] { flip->setImage(page); });
    std::weak_ptr<DLViewController> weak = self();
    ui::View::animate(
        kFlipDuration, [flip, full] { flip->setFrame(full); },
        [weak](bool) {
            ns::RunLoop::main().post([weak] {
                auto shelf = weak.lock();
                if (!shelf || !shelf->lookChapterViewController) {
                    return;
                }
                shelf->view()->setAlpha(0);
                if (ui::NavigationController* navigationController = shelf->navigationController()) {
                    navigationController->setNavigationBarHidden(true, false);
                }
                shelf->lookChapterViewController->dlDelegate = std::weak_ptr<ComebackDLDelegate>(shelf);
                shelf->presentViewController(shelf->lookChapterViewController, false);
                shelf->animationComplete = true;
                shelf->lookChapterViewController->view()->layoutIfNeeded();
                ui::CollectionView& collection = shelf->collectionView();
                if (collection.numberOfItemsInSection(0) > 0) {
                    collection.selectItem(ui::IndexPath{0, 0}, false, ui::CollectionViewScrollPosition::Top);
                }
            });
        });
}

// ----- Closing --------------------------------------------------------------------------------------

void DLViewController::comeBackDlViewController(const std::string& bookName,
                                                const std::string& author,
                                                const std::string&,
                                                std::int64_t bookSource) {
    combackBookName = bookName;
    combackBookAuthor = author;
    combackBookSource = bookSource;
    backFromTxtViewController();
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void DLViewController::backFromTxtViewController() {
    ui::View* navigation = navigationView();
    if (lookChapterViewController && lookChapterViewController->isViewLoaded() && m_flipImageView) {
        m_flipImageView->setImage(ui::Renderer::renderToImage(*lookChapterViewController->view()));
    }
    view()->setAlpha(1.0);
    if (ui::NavigationController* navigationController = this->navigationController()) {
        navigationController->setNavigationBarHidden(false, false);
    }
    if (presentedViewController()) {
        dismissViewController(false);
    }
    if (m_flipImageView && navigation) {
        m_flipImageView->setHidden(false);
        if (!m_flipImageView->superview()) {
            navigation->addSubview(m_flipImageView);
        }
        navigation->bringSubviewToFront(m_flipImageView.get());
    }
    std::weak_ptr<DLViewController> weak = self();
    ns::performAfterDelay(0.1, [weak] {
        if (auto shelf = weak.lock()) {
            shelf->closeBookAnim();
        }
    });
    ui::Application::shared().setStatusBarHidden(false);
}

void DLViewController::closeBookAnim() {
    std::shared_ptr<ui::ImageView> flip = m_flipImageView;
    ui::View* navigation = navigationView();
    if (!flip || !navigation) {
        return;
    }
    const std::int64_t target =
        ns::UserDefaults::standard().integerForKey("DLBook_SORT") != 0 ? bookNumber : 0;
    ui::CollectionView& collection = collectionView();
    collection.layoutIfNeeded();
    // The cover's place in its item, as every cell lays its cover out alike; the item's layout frame
    // gives the place also when no cell shows it, and the landing stays inside what the shelf shows.
    const gfx::Rect visible = collection.bounds();
    gfx::Rect landing{collection.convertRectToView({visible.origin, {0, 0}}, navigation).origin, {0, 0}};
    const std::optional<gfx::Rect> item = collection.frameForItem(ui::IndexPath{0, static_cast<int>(target)});
    ui::CollectionViewCell* first = collection.cellForItem(ui::IndexPath{0, 0});
    auto* firstCell = dynamic_cast<ShelfBookCell*>(first);
    if (item) {
        gfx::Rect cover{0, 0, item->width(), item->height()};
        if (firstCell) {
            cover = firstCell->bookImage->frame();
        }
        const gfx::Rect inContent{item->x() + cover.x(), item->y() + cover.y(), cover.width(),
                                  cover.height()};
        if (inContent.intersects(visible)) {
            landing = collection.convertRectToView(inContent.intersection(visible), navigation);
        }
    }
    const gfx::ImagePtr coverImage = m_coverImageHolder ? m_coverImageHolder->image() : nullptr;
    ui::View::transition(*flip, kFlipDuration, ui::AnimationTransitionFlipFromLeft,
                         [flip, coverImage] { flip->setImage(coverImage); });
    std::weak_ptr<DLViewController> weak = self();
    ui::View::animate(
        kFlipDuration, [flip, landing] { flip->setFrame(landing); },
        [weak, flip](bool) {
            flip->removeFromSuperview();
            if (auto shelf = weak.lock()) {
                shelf->m_coverImageHolder.reset();
                shelf->m_lastClickTime = ns::Clock::monotonic();
            }
        });
    ns::performAfterDelay(0.3, [weak] {
        if (auto shelf = weak.lock()) {
            shelf->reloadTableViewBooks();
        }
    });
}
