/*
 * Runs the shelf's edit mode and the long-press sheet for a single book. toggle slides a bottom
 * tool bar (select all, delete) in over the tab bar, pushing the tab bar down by the bar's height,
 * and reverses this when leaving. The selection holds book records matched by bookPK. Deleting the
 * selection shows a HUD, waits 0.5 s, deletes the books with the running download last, reads the
 * shelf once and leaves edit mode. A long press stores the book in the shelf's willDeleteBook and
 * shows a sheet whose tag chooses how sheetAnswered maps the button index to check, download
 * again, share or delete. Each deletion drops the download key, the data rows and the shelf row
 * with its files.
 */
#include "shelf/ShelfEditMode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/AddressKey.h"
#include "core/AppSession.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/Pigeon.h"
#include "core/ThemeColor.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Format.h"
#include "platform/gfx/Image.h"
#include "platform/kit/ButtonStyle.h"
#include "platform/kit/HUD.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "shelf/DLViewController.h"
#include "sources/NetWork.h"
#include "sources/download/BookRemoval.h"

namespace {

constexpr const char* kButtonFont = "FZZhunYuan-M02S";
constexpr const char* kDeletingText = "删除中..";
// Sheet tags. sheetAnswered reads them to know which button layout was shown.
constexpr int kQueuedSheet = 10;
constexpr int kShelfBookSheet = 11;
constexpr int kBuiltInSheet = 12;

gfx::Color lightGray() {
    return gfx::Color::gray(2.0 / 3);
}

// The screen's width and height as the tool bar uses them: an old system lying landscape reports
// portrait bounds, so they are swapped there.
gfx::Size barScreen(bool* landscapeOld = nullptr) {
    gfx::Size screen = ui::Screen::main().bounds().size;
    // atof reads only the leading number, so a version string of "7.1.2" counts as 7.1 and takes
    // the swapped path when the device direction is set.
    const bool old =
        std::atof(ui::Device::current().systemVersion().c_str()) < 8.0 && Common::getDeviceDirection();
    if (landscapeOld) {
        *landscapeOld = old;
    }
    return old ? gfx::Size{screen.height, screen.width} : screen;
}

std::shared_ptr<ui::Button> barButton(const std::string& title, const gfx::Rect& frame) {
    auto button = ui::Button::withType(ui::ButtonType::Custom, frame);
    button->titleLabel().setFont(gfx::Font::named(kButtonFont, 12).value_or(gfx::Font::systemFont(12)));
    button->setTitle(title);
    return button;
}

void removeKey(const BookModel& book) {
    if (AppState* app = AppState::current()) {
        // The key is built from name, author and source, the same parts the queue uses for the
        // book's download key.
        app->downloads().removeKey(NetWork::downloadKey(book.bookName, book.BookAuthor, book.bookSource));
    }
}

// Tells the engine the book is gone: it drops the book's task, or stops it and moves on when it is
// the one running. The engine reads the dictionary from the object.
void postBookDeleted(const BookModel& book) {
    const ns::Value deleted = ns::Value::dictionary({{"delBookName", ns::Value(book.bookName)},
                                                     {"delBookAuthor", ns::Value(book.BookAuthor)},
                                                     {"allDelete", ns::Value(false)}});
    ns::NotificationCenter::defaultCenter().post(NetWork::kDeleteBookNotification, deleted, deleted);
}

}  // namespace

std::vector<std::shared_ptr<BookModel>> shelfDeletionOrder(
    const std::vector<std::shared_ptr<BookModel>>& selected,
    const std::string& running) {
    std::vector<std::shared_ptr<BookModel>> order;
    std::vector<std::shared_ptr<BookModel>> last;
    // Walks the selection backwards and sets aside the book the engine is running. With selection
    // [A, B, C] and running "B", the order is [C, A, B]. An empty name sets nothing aside.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const bool isRunning = !running.empty() && *it && (*it)->bookName == running;
        (isRunning ? last : order).push_back(*it);
    }
    order.insert(order.end(), last.begin(), last.end());
    return order;
}

// ----- Edit mode ----------------------------------------------------------------------------------

void ShelfEditMode::toggle() {
    const std::shared_ptr<CollectionReusableView>& header = m_shelf.headerView();
    // Entering edit mode: the grid/list switch is hidden, the delete flag is reset and the bar
    // slides in.
    if (!m_on) {
        m_on = true;
        if (header) {
            header->segment->setHidden(true);
        }
        m_deleting = false;
        addToolBar();
        m_shelf.collectionView().reloadData();
        return;
    }
    m_on = false;
    if (header) {
        header->segment->setHidden(false);
    }
    m_selection.clear();
    m_shelf.view()->setBackgroundColor(ThemeColor::at("comicCellBG"));
    // Copies are taken so the animation blocks keep the bar and buttons alive and act on these
    // same views, even if the members change meanwhile.
    const bool deleting = m_deleting;
    std::shared_ptr<ui::View> bar = m_toolBar;
    std::shared_ptr<ui::Button> all = m_selectAll;
    std::shared_ptr<ui::Button> remove = m_deleteButton;
    auto removeBar = [bar, all, remove] {
        for (const std::shared_ptr<ui::View>& piece :
             {std::static_pointer_cast<ui::View>(all), std::static_pointer_cast<ui::View>(remove), bar}) {
            if (piece) {
                piece->removeFromSuperview();
            }
        }
    };
    ui::View::animate(
        0.4, 0, ui::AnimationCurveEaseOut,
        [bar, deleting, removeBar] {
            // When not deleting, the buttons and bar leave as the slide starts. After a delete
            // they stay until the completion, which also shows the success HUD 0.1 s later.
            if (!deleting) {
                removeBar();
            }
            if (bar) {
                gfx::Rect frame = bar->frame();
                frame.origin.y += kToolBarHeight;
                bar->setFrame(frame);
            }
        },
        m_shelf.lifetime().bind([this, deleting, removeBar](bool) {
            // Undoes the moveTabBars(kToolBarHeight) that addToolBar applied.
            moveTabBars(-kToolBarHeight);
            if (deleting) {
                m_shelf.lifetime().after(0.1, [this] {
                    kit::HUD::showSuccess("删除完成");
                    m_shelf.collectionView().reloadData();
                });
                removeBar();
            } else {
                m_shelf.collectionView().reloadData();
            }
        }));
}

void ShelfEditMode::moveTabBars(double dy) {
    ui::TabBarController* tabs = m_shelf.tabBarController();
    if (!tabs || !tabs->isViewLoaded()) {
        return;
    }
    for (const auto& subview : tabs->view()->subviews()) {
        // Only the tab bars among the shell's subviews move.
        if (dynamic_cast<ui::TabBar*>(subview.get()) != nullptr) {
            gfx::Rect frame = subview->frame();
            frame.origin.y += dy;
            subview->setFrame(frame);
        }
    }
}

void ShelfEditMode::addToolBar() {
    const gfx::Size screen = barScreen();
    const double w = screen.width;
    const double h = screen.height;
    // The bar starts just below the screen's foot (y = h) and the animation lifts it by its own
    // height.
    m_toolBar = std::make_shared<ui::View>(gfx::Rect{0, h, w, kToolBarHeight});
    m_toolBar->setBackgroundColor(ThemeColor::at("comicCellBG"));
    m_toolBar->layer().setBorderWidth(0.5);
    m_toolBar->layer().setBorderColor(gfx::Color(0, 0, 0, 0.4));

    // An example: a width of 320 gives b = floor(210 / 2) = 105. Select-all sits at x 10 and
    // delete at 320 - 10 - 105 = 205, each with a 1/6 margin above inside the bar.
    const double b = std::floor((w - 20 - 90) * 0.5);
    m_selectAll = barButton("全选", {10, kToolBarHeight / 6, b, kToolBarHeight * 2 / 3});
    kit::customStyle(*m_selectAll, ThemeColor::at("Title2"), ThemeColor::at("TitleHighlighted"),
                     ThemeColor::at("TitleHighlighted"), gfx::Color::white());
    m_selectAll->addAction(m_shelf.lifetime().bind([this](ui::Control&) { selectAll(); }),
                           ui::ControlEventTouchUpInside);
    m_toolBar->addSubview(m_selectAll);

    m_deleteButton = barButton("删除(0)", {w - 10 - b, kToolBarHeight / 6, b, kToolBarHeight * 2 / 3});
    m_deleteButton->addAction(m_shelf.lifetime().bind([this](ui::Control&) { deleteSelected(); }),
                              ui::ControlEventTouchUpInside);
    m_toolBar->addSubview(m_deleteButton);
    updateDeleteButton();

    // The bar takes the tab bar's place at the foot of the screen, so it goes where the screen's
    // coordinates hold: the tab shell's view (the shelf's own view ends above the tab bar here).
    ui::TabBarController* tabs = m_shelf.tabBarController();
    ui::View* container = tabs && tabs->isViewLoaded() ? tabs->view().get() : m_shelf.view().get();
    container->addSubview(m_toolBar);
    std::shared_ptr<ui::View> bar = m_toolBar;
    ui::View::animate(0.3, 0, ui::AnimationCurveEaseOut, [bar] {
        gfx::Rect frame = bar->frame();
        frame.origin.y -= kToolBarHeight;
        bar->setFrame(frame);
    });
    // The tab bar moves down by as much as the bar rises, so the two swap places.
    moveTabBars(kToolBarHeight);
}

void ShelfEditMode::screenTurned() {
    if (m_sheet) {
        // A turn closes any open sheet as if it had been cancelled, and the flag is cleared so a
        // long press can open a new one.
        m_sheet->dismissWithClickedButtonIndex(m_sheet->cancelButtonIndex(), false);
    }
    m_sheetShown = false;
    if (!m_on || !m_toolBar) {
        return;
    }
    bool landscapeOld = false;
    const gfx::Size screen = ui::Screen::main().bounds().size;
    // Called only for the landscapeOld flag. The raw bounds are swapped by hand below.
    barScreen(&landscapeOld);
    const double w = screen.width;
    const double h = screen.height;
    m_toolBar->setFrame(landscapeOld ? gfx::Rect{0, w - kToolBarHeight, h, kToolBarHeight}
                                     : gfx::Rect{0, h - kToolBarHeight, w, kToolBarHeight});
    const double v = landscapeOld ? h : w;
    // An example: a width of 568 gives t = trunc(458 / 4) = 114, so select-all spans 10…124 and
    // delete starts at 2 × 114 + 70 = 298.
    const double t = std::trunc((v - 20 - 90) * 0.25);
    const double barHeight = m_toolBar->frame().height();
    if (m_selectAll) {
        m_selectAll->setFrame({10, barHeight / 6, t, barHeight * 2 / 3});
    }
    if (m_deleteButton) {
        m_deleteButton->setFrame({2 * t + 70, barHeight / 6, t, barHeight * 2 / 3});
    }
}

void ShelfEditMode::updateDeleteButton() {
    if (!m_deleteButton) {
        return;
    }
    // The title counts the selection. An empty selection gets the gray style, and deleteSelected
    // then does nothing.
    m_deleteButton->setTitle(ns::format("删除(%zd)", static_cast<std::int64_t>(m_selection.size())));
    if (!m_selection.empty()) {
        kit::customStyle(*m_deleteButton, ThemeColor::at("comicCellBG"), ThemeColor::at("Title"),
                         ThemeColor::at("comicCellBG"), ThemeColor::at("Title"));
    } else {
        kit::customStyle(*m_deleteButton, ThemeColor::at("comicCellBG"), lightGray(),
                         ThemeColor::at("comicCellBG"), lightGray());
    }
}

bool ShelfEditMode::isSelected(const std::string& bookName) const {
    // Matches by name, unlike isSelectedBook, which matches by bookPK.
    return std::any_of(
        m_selection.begin(), m_selection.end(),
        [&bookName](const std::shared_ptr<BookModel>& book) { return book && book->bookName == bookName; });
}

bool ShelfEditMode::isSelectedBook(std::int64_t bookPK) const {
    return std::any_of(
        m_selection.begin(), m_selection.end(),
        [bookPK](const std::shared_ptr<BookModel>& book) { return book && book->bookPK == bookPK; });
}

void ShelfEditMode::select(const ui::IndexPath& indexPath) {
    const auto& books = m_shelf.booksList;
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= books.size()) {
        return;
    }
    auto* cell = dynamic_cast<ShelfBookCell*>(m_shelf.collectionView().cellForItem(indexPath));
    if (!cell) {
        return;
    }
    const std::shared_ptr<BookModel>& book = books[static_cast<std::size_t>(indexPath.row)];
    const gfx::ImagePtr marked = gfx::Image::named("checkbox_sl");
    // The check box's current image decides the direction. If the marked image cannot be loaded,
    // the tap always takes the select path.
    if (marked && cell->deleteImage->image() == marked) {
        cell->deleteImage->setImage(gfx::Image::named("checkbox_nl"));
        cell->selectedStatus->setText("NO");
        // A reload of the shelf gives the book a new record: the selection holds the old one.
        std::erase_if(m_selection, [&book](const std::shared_ptr<BookModel>& selected) {
            return selected && selected->bookPK == book->bookPK;
        });
    } else {
        // A book already selected under the same bookPK is not added twice.
        if (isSelectedBook(book->bookPK)) {
            return;
        }
        cell->deleteImage->setImage(marked);
        cell->selectedStatus->setText("YES");
        m_selection.push_back(book);
    }
    updateDeleteButton();
}

void ShelfEditMode::selectAll() {
    for (const auto& book : m_shelf.booksList) {
        // Adds only the books not yet selected, then reloads so every cell is drawn again.
        if (!isSelectedBook(book->bookPK)) {
            m_selection.push_back(book);
        }
    }
    updateDeleteButton();
    m_shelf.collectionView().reloadData();
}

void ShelfEditMode::deleteSelected() {
    if (m_selection.empty()) {
        return;
    }
    kit::HUD::show(kDeletingText, kit::HUDMask::Clear);
    // Makes toggle keep the bar until its slide ends and then report success.
    m_deleting = true;
    // The work runs 0.5 s after the HUD is shown. It is bound to the lifetime, so it is dropped if
    // the shelf goes.
    m_shelf.lifetime().after(0.5, [this] { deleteSelectionNow(); });
}

bool ShelfEditMode::deleteBookNow(const std::shared_ptr<BookModel>& book, bool filesInBackground) {
    removeKey(*book);
    // The data rows are looked up by name, author and the address key of the book's web path. Only
    // when they were deleted is the engine told.
    const bool rowsDeleted = DataController::delBookAllData(book->bookName, book->BookAuthor,
                                                            AddressKey::ofAddress(book->bookDownloadWebPath));
    if (rowsDeleted) {
        postBookDeleted(*book);
    }
    // Noted before the row goes, so that the next launch finishes what a kill interrupts.
    BookRemoval removal(*book);
    if (!DataController::delDL(book->bookPK)) {
        // When the shelf row stays, the removal note is withdrawn and the files are left where
        // they are.
        removal.cancel();
        return rowsDeleted;
    }
    // The files leave their places now; the space is freed after.
    removal.takeAway();
    if (filesInBackground) {
        // When the files are emptied in the background, the caller's HUD and reload do not wait
        // for the disk work.
        ns::dispatchGlobal([] { BookRemoval::emptyTaken(); });
    } else {
        BookRemoval::emptyTaken();
    }
    return rowsDeleted;
}

void ShelfEditMode::deleteSelectionNow() {
    AppState* app = AppState::current();
    // The front of the download queue is taken as the running task. Its name puts that book last
    // in the order.
    const DownloadQueue::Task running = app ? app->downloads().front() : nullptr;
    const auto order = shelfDeletionOrder(m_selection, running ? running->bookName : "");
    for (const auto& book : order) {
        deleteBookNow(book, false);
    }
    // The shelf is read once, after the last delete.
    if (!order.empty()) {
        m_shelf.booksList = DataController::getDataFromDL().value_or(DataController::BookList{});
    }
    // Leaving edit mode here clears the selection and slides the bar away with the success HUD.
    toggle();
}

// ----- Long press and the book's sheet ---------------------------------------------------------------

void ShelfEditMode::longPressed(ui::LongPressGestureRecognizer& recognizer) {
    // Only the Began state acts, so one press opens at most one sheet.
    if (recognizer.state() != ui::GestureState::Began) {
        return;
    }
    ui::CollectionView& collection = m_shelf.collectionView();
    const std::optional<ui::IndexPath> indexPath =
        collection.indexPathForItemAtPoint(recognizer.locationInView(&collection));
    if (!indexPath) {
        return;
    }
    const auto& books = m_shelf.booksList;
    auto* cell = dynamic_cast<ShelfBookCell*>(collection.cellForItem(*indexPath));
    // The cell's own book is preferred over the list entry at the index, falling back to the list
    // when the cell gives none.
    std::shared_ptr<BookModel> book = cell ? cell->oneBook : nullptr;
    if (!book && indexPath->row >= 0 && static_cast<std::size_t>(indexPath->row) < books.size()) {
        book = books[static_cast<std::size_t>(indexPath->row)];
    }
    if (!book) {
        return;
    }
    m_shelf.willDeleteBook = book;
    // willDeleteBook is updated even while a sheet is up, but no second sheet is stacked.
    if (!m_sheetShown) {
        m_sheetShown = true;
        showSheet();
    }
}

void ShelfEditMode::showSheet() {
    const std::shared_ptr<BookModel> book = m_shelf.willDeleteBook;
    // A book without a download web path gets no sheet, and the flag is cleared so the next press
    // can try again.
    if (!book || book->bookDownloadWebPath.empty()) {
        m_sheetShown = false;
        return;
    }
    const std::string title = ns::format("《%@》", book->bookName);
    std::weak_ptr<ui::ActionSheetDelegate> delegate =
        std::static_pointer_cast<ui::ActionSheetDelegate>(m_shelf.self());
    std::shared_ptr<ui::ActionSheet> sheet;
    if (book->isBuiltIn()) {
        sheet = std::make_shared<ui::ActionSheet>(title, delegate, "取消", "清除缓存",
                                                  std::vector<std::string>{"分享"});
        sheet->setTag(kBuiltInSheet);
    } else if (DataController::getdownLoadTaskID(book->bookName, book->BookAuthor)) {
        sheet = std::make_shared<ui::ActionSheet>(title, delegate, "取消", "清除缓存");
        sheet->setTag(kQueuedSheet);
    } else {
        sheet = std::make_shared<ui::ActionSheet>(title, delegate, "取消", "检查更新",
                                                  std::vector<std::string>{"重新缓存", "分享", "清除缓存"});
        sheet->setTag(kShelfBookSheet);
    }
    m_sheet = sheet;
    sheet->showInView(m_shelf.view().get());
}

void ShelfEditMode::sheetAnswered(ui::ActionSheet& sheet, int buttonIndex) {
    m_sheetShown = false;
    if (buttonIndex == sheet.cancelButtonIndex()) {
        return;
    }
    enum class Action { None, Check, Again, Share, Delete };
    Action action = Action::None;
    // Button indices follow the sheets built in showSheet. Built-in: 0 clears and 1 shares.
    // Queued: 0 clears. Shelf book: 0 checks, 1 downloads again, 2 shares, 3 clears.
    switch (sheet.tag()) {
        case kBuiltInSheet:
            action = buttonIndex == 0 ? Action::Delete : buttonIndex == 1 ? Action::Share : Action::None;
            break;
        case kQueuedSheet:
            action = buttonIndex == 0 ? Action::Delete : Action::None;
            break;
        case kShelfBookSheet: {
            static constexpr Action kActions[] = {Action::Check, Action::Again, Action::Share,
                                                  Action::Delete};
            if (buttonIndex >= 0 && buttonIndex < 4) {
                action = kActions[buttonIndex];
            }
            break;
        }
        default:
            break;
    }
    const std::shared_ptr<BookModel> book = m_shelf.willDeleteBook;
    switch (action) {
        case Action::Check:
            m_shelf.upkeep().checkBook(book);
            break;
        case Action::Again:
            m_shelf.upkeep().downloadAgain(book);
            break;
        case Action::Share:
            share(book);
            break;
        case Action::Delete:
            kit::HUD::show(kDeletingText, kit::HUDMask::Clear);
            // The book chosen now is the one deleted, whatever is long-pressed in the meantime.
            m_shelf.lifetime().after(1.0, [this, book] { deleteBook(book); });
            break;
        case Action::None:
            break;
    }
}

void ShelfEditMode::deleteBook(const std::shared_ptr<BookModel>& book) {
    // Taken on the main thread before anything is dispatched: the block works on this book alone.
    if (!book) {
        kit::HUD::dismiss();
        return;
    }
    ns::dispatchMain(m_shelf.lifetime().bind([this, book] {
        // Files are emptied in the background. The HUD closes only when the data rows were
        // deleted.
        if (deleteBookNow(book, true)) {
            kit::HUD::dismiss();
        } else {
            // The rows could not be deleted (no database): say so rather than leave "删除中.." up.
            kit::HUD::showError("删除失败");
        }
        // The shelf is read again whether or not the deletion succeeded.
        m_shelf.reloadShelf();
    }));
}

void ShelfEditMode::share(const std::shared_ptr<BookModel>& book) {
    if (!book) {
        return;
    }
    const std::string text =
        ns::format("《 %@ 》不错，和我一块看看吧，下载地址 ", book->bookName) +
        ns::format("http://%@/cn/app/id%@", Pigeon::kStoreHost, Pigeon::sharedInstance().appleId());
    gfx::ImagePtr image;
    // The share carries the cover image only when the book has a local cover file in the cover
    // folder.
    if (!book->bookCoverLocalPath.empty()) {
        image = gfx::Image::fromFile(Common::BookLocalPicDir() + "/" + book->bookCoverLocalPath);
    }
    // Without a loaded view, the share sheet is given no view to present from.
    sdk::SocialShare::shared().presentShareSheet(m_shelf.isViewLoaded() ? m_shelf.view().get() : nullptr,
                                                 text, image);
}
