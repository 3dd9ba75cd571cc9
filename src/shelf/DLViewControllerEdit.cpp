// The shelf's edit mode (its tool bar, selecting books, deleting the selected ones) and the book
// actions a long press offers (check, download again, share, delete).
#include <cmath>
#include <cstdlib>

#include "core/AddressKey.h"
#include "core/AppSession.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/DebugLog.h"
#include "core/Pigeon.h"
#include "core/ThemeColor.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Timer.h"
#include "platform/gfx/Image.h"
#include "platform/kit/ButtonStyle.h"
#include "platform/kit/HUD.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "reader/ChapterListViewController.h"
#include "shelf/DLViewController.h"
#include "sources/NetWork.h"
#include "sources/download/BookRemoval.h"

namespace {

// The edit bar's button font; barButton falls back to the 12-point system font when this one
// cannot be loaded.
constexpr const char* kButtonFont = "FZZhunYuan-M02S";
constexpr const char* kDeletingText = "删除中..";
// Action sheet tags, read back in actionSheetDidDismissWithButtonIndex to know which list of
// buttons a dismissed index refers to.
constexpr int kQueuedSheet = 10;
constexpr int kShelfBookSheet = 11;
constexpr int kBuiltInSheet = 12;
// Must match kBookErrorAlert in the redownload file: alertBookError tags comeBackAlert with it,
// and alertViewClickedButtonAtIndex acts only on that tag.
constexpr int kBookErrorAlert = 1;

// Looks up a theme colour by position name alone, passing no explicit theme.
gfx::Color theme(const char* position) {
    return ThemeColor::colorNamed(std::nullopt, position);
}

gfx::Color lightGray() {
    // A gray at two thirds brightness, used for the delete button's title while nothing is
    // selected.
    return gfx::Color::gray(2.0 / 3);
}

// The screen's width and height as the edit bar uses them: an old system lying landscape reports
// portrait bounds, so they are swapped there.
gfx::Size barScreen(bool* landscapeOld = nullptr) {
    gfx::Size screen = ui::Screen::main().bounds().size;
    // The version string is read with atof, so "7.1" gives 7.1 and counts as old; both the old
    // version and the landscape direction are needed for the swap.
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

// The key is built from name, author and source; with no current app state nothing is removed.
void removeKey(const BookModel& book) {
    if (AppState* app = AppState::current()) {
        app->downloads().removeKey(NetWork::downloadKey(book.bookName, book.BookAuthor, book.bookSource));
    }
}

// Tells the engine the book is gone: it drops the book's task, or stops it and moves on when it is
// the one running. The engine reads the dictionary from the object.
void postBookDeleted(const BookModel& book) {
    // allDelete false asks for this one book only, matched by name and author.
    const ns::Value deleted = ns::Value::dictionary({{"delBookName", ns::Value(book.bookName)},
                                                     {"delBookAuthor", ns::Value(book.BookAuthor)},
                                                     {"allDelete", ns::Value(false)}});
    ns::NotificationCenter::defaultCenter().post(NetWork::kDeleteBookNotification, deleted, deleted);
}

}  // namespace

// Walks the selection backwards and moves any book named like the running task to the end, so the
// engine's current download is stopped last. Example: selected [A, B, C] with B running gives [C,
// A, B]. With an empty name, or with no match, it is the plain reverse. Null entries never match
// and stay in place. Duplicates named like the task all go to the end.
std::vector<std::shared_ptr<BookModel>> shelfDeletionOrder(
    const std::vector<std::shared_ptr<BookModel>>& selected,
    const std::string& running) {
    std::vector<std::shared_ptr<BookModel>> order;
    std::vector<std::shared_ptr<BookModel>> last;
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const bool isRunning = !running.empty() && *it && (*it)->bookName == running;
        (isRunning ? last : order).push_back(*it);
    }
    order.insert(order.end(), last.begin(), last.end());
    return order;
}

std::string DLViewController::interceptionLink(const std::string& address) {
    return AddressKey::ofAddress(address).text();
}

// ----- Edit mode ----------------------------------------------------------------------------------

void DLViewController::editorButtonChoose(ui::Button&) {
    toggleEditMode();
}

// Entering hides the header's segment, clears any pending delete and builds the bar. Leaving
// clears the selection and slides the bar away, and runs deleteOK afterwards when a delete started
// the exit.
void DLViewController::toggleEditMode() {
    if (!isEditor) {
        isEditor = true;
        if (m_headerView) {
            m_headerView->segment->setHidden(true);
        }
        isDeleteOperation = false;
        addBottomDeleteButton();
        collectionView().reloadData();
        return;
    }
    isEditor = false;
    if (m_headerView) {
        m_headerView->segment->setHidden(false);
    }
    willDeleteBookArry.clear();
    view()->setBackgroundColor(theme("comicCellBG"));
    // Copied into the closures so they act on the bar and buttons of this exit, whatever the
    // members hold when the animation ends.
    const bool deleting = isDeleteOperation;
    std::shared_ptr<ui::View> bar = deleteToolView;
    std::shared_ptr<ui::Button> all = allSelected;
    std::shared_ptr<ui::Button> remove = sureDelete;
    auto removeBar = [bar, all, remove] {
        for (const std::shared_ptr<ui::View>& piece :
             {std::static_pointer_cast<ui::View>(all), std::static_pointer_cast<ui::View>(remove), bar}) {
            if (piece) {
                piece->removeFromSuperview();
            }
        }
    };
    std::weak_ptr<DLViewController> weak = self();
    ui::View::animate(
        0.4, 0, ui::AnimationCurveEaseOut,
        [bar, deleting, removeBar] {
            // Without a pending delete the pieces are removed when the animation starts; with one
            // they stay until the completion, after deleteOK is scheduled.
            if (!deleting) {
                removeBar();
            }
            if (bar) {
                gfx::Rect frame = bar->frame();
                frame.origin.y += kToolBarHeight;
                bar->setFrame(frame);
            }
        },
        [weak, deleting, removeBar](bool) {
            auto shelf = weak.lock();
            if (!shelf) {
                return;
            }
            // Undoes the downward move made by addBottomDeleteButton, putting the tab bar back at
            // the foot of the screen.
            shelf->moveTabBars(-kToolBarHeight);
            if (deleting) {
                // The success message and reload come 0.1 s after the slide-out, once the bar is
                // gone.
                ns::performAfterDelay(0.1, [weak] {
                    if (auto later = weak.lock()) {
                        later->deleteOK();
                    }
                });
                removeBar();
            } else {
                shelf->collectionView().reloadData();
            }
        });
}

void DLViewController::moveTabBars(double dy) {
    // Only TabBar subviews of the tab controller's view move; without a controller or a loaded
    // view nothing happens.
    ui::TabBarController* tabs = tabBarController();
    if (!tabs || !tabs->isViewLoaded()) {
        return;
    }
    for (const auto& subview : tabs->view()->subviews()) {
        if (dynamic_cast<ui::TabBar*>(subview.get()) != nullptr) {
            gfx::Rect frame = subview->frame();
            frame.origin.y += dy;
            subview->setFrame(frame);
        }
    }
}

void DLViewController::addBottomDeleteButton() {
    const gfx::Size screen = barScreen();
    const double w = screen.width;
    const double h = screen.height;
    // Placed just below the screen (y = h); the animation below lifts it by its own height into
    // view.
    deleteToolView = std::make_shared<ui::View>(gfx::Rect{0, h, w, kToolBarHeight});
    deleteToolView->setBackgroundColor(theme("comicCellBG"));
    deleteToolView->layer().setBorderWidth(0.5);
    deleteToolView->layer().setBorderColor(gfx::Color(0, 0, 0, 0.4));

    // Each button gets half of the width left after 20 points of side margins and a 90-point gap.
    // For w = 320 this gives floor(210 × 0.5) = 105, so "select all" sits at x 10 and delete at
    // 320 − 10 − 105 = 205.
    const double b = std::floor((w - 20 - 90) * 0.5);
    // Buttons start a sixth of the bar's height down and are two thirds of it tall, which centres
    // them.
    allSelected = barButton("全选", {10, kToolBarHeight / 6, b, kToolBarHeight * 2 / 3});
    kit::customStyle(*allSelected, theme("Title2"), theme("TitleHighlighted"), theme("TitleHighlighted"),
                     gfx::Color::white());
    allSelected->addTarget(self(), &DLViewController::allSelectedButtonClick, ui::ControlEventTouchUpInside);
    deleteToolView->addSubview(allSelected);

    sureDelete = barButton("删除(0)", {w - 10 - b, kToolBarHeight / 6, b, kToolBarHeight * 2 / 3});
    sureDelete->addTarget(self(), &DLViewController::sureDeleteButtonClick, ui::ControlEventTouchUpInside);
    deleteToolView->addSubview(sureDelete);
    // Sets the delete title's count and its enabled or gray look from the current selection.
    updateDeleteButton();

    // The bar takes the tab bar's place at the foot of the screen, so it goes where the screen's
    // coordinates hold: the tab shell's view (the shelf's own view ends above the tab bar here).
    ui::TabBarController* tabs = tabBarController();
    ui::View* container = tabs && tabs->isViewLoaded() ? tabs->view().get() : view().get();
    container->addSubview(deleteToolView);
    std::shared_ptr<ui::View> bar = deleteToolView;
    ui::View::animate(0.3, 0, ui::AnimationCurveEaseOut, [bar] {
        gfx::Rect frame = bar->frame();
        frame.origin.y -= kToolBarHeight;
        bar->setFrame(frame);
    });
    // Pushes the tab bar down by the bar's height, out of view, while the edit bar rises into its
    // place.
    moveTabBars(kToolBarHeight);
}

// Uses the raw bounds and, on an old system lying landscape, builds the frame with width and
// height exchanged. Each button width here is a quarter of the remaining width: for w = 320,
// trunc(210 × 0.25) = 52, so "select all" sits at x 10 and delete at 2 × 52 + 70 = 174.
void DLViewController::layoutEditBarAfterRotation() {
    if (!isEditor || !deleteToolView) {
        return;
    }
    bool landscapeOld = false;
    const gfx::Size screen = ui::Screen::main().bounds().size;
    // Called only for its flag; the returned size is not used.
    barScreen(&landscapeOld);
    const double w = screen.width;
    const double h = screen.height;
    deleteToolView->setFrame(landscapeOld ? gfx::Rect{0, w - kToolBarHeight, h, kToolBarHeight}
                                          : gfx::Rect{0, h - kToolBarHeight, w, kToolBarHeight});
    const double v = landscapeOld ? h : w;
    const double t = std::trunc((v - 20 - 90) * 0.25);
    // Read back from the frame just set, so it equals kToolBarHeight.
    const double barHeight = deleteToolView->frame().height();
    if (allSelected) {
        allSelected->setFrame({10, barHeight / 6, t, barHeight * 2 / 3});
    }
    if (sureDelete) {
        sureDelete->setFrame({2 * t + 70, barHeight / 6, t, barHeight * 2 / 3});
    }
}

void DLViewController::updateDeleteButton() {
    if (!sureDelete) {
        return;
    }
    sureDelete->setTitle(ns::format("删除(%zd)", static_cast<std::int64_t>(willDeleteBookArry.size())));
    // With a selection the title takes the theme's Title colour; when empty it is light gray in
    // both states.
    if (!willDeleteBookArry.empty()) {
        kit::customStyle(*sureDelete, theme("comicCellBG"), theme("Title"), theme("comicCellBG"),
                         theme("Title"));
    } else {
        kit::customStyle(*sureDelete, theme("comicCellBG"), lightGray(), theme("comicCellBG"), lightGray());
    }
}

// Matches by name, whereas isSelectedBook matches by bookPK.
bool DLViewController::isSelectedCell(const std::string& bookName) const {
    for (const auto& book : willDeleteBookArry) {
        if (book && book->bookName == bookName) {
            return true;
        }
    }
    return false;
}

bool DLViewController::isSelectedBook(std::int64_t bookPK) const {
    return std::any_of(
        willDeleteBookArry.begin(), willDeleteBookArry.end(),
        [bookPK](const std::shared_ptr<BookModel>& book) { return book && book->bookPK == bookPK; });
}

// Out-of-range rows and cells that are not visible are ignored. The cell's current checkbox image
// decides the action: the marked image unselects the book, and anything else selects it. If
// "checkbox_sl" cannot be loaded, every tap takes the select branch.
void DLViewController::selectForDeletion(const ui::IndexPath& indexPath) {
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= booksList.size()) {
        return;
    }
    auto* cell = dynamic_cast<ShelfBookCell*>(collectionView().cellForItem(indexPath));
    if (!cell) {
        return;
    }
    const std::shared_ptr<BookModel>& book = booksList[static_cast<std::size_t>(indexPath.row)];
    const gfx::ImagePtr marked = gfx::Image::named("checkbox_sl");
    if (marked && cell->deleteImage->image() == marked) {
        cell->deleteImage->setImage(gfx::Image::named("checkbox_nl"));
        cell->selectedStatus->setText("NO");
        // A reload of the shelf gives the book a new record: the selection holds the old one.
        std::erase_if(willDeleteBookArry, [&book](const std::shared_ptr<BookModel>& selected) {
            return selected && selected->bookPK == book->bookPK;
        });
    } else {
        // Keeps the selection free of duplicates by bookPK.
        if (isSelectedBook(book->bookPK)) {
            return;
        }
        cell->deleteImage->setImage(marked);
        cell->selectedStatus->setText("YES");
        willDeleteBookArry.push_back(book);
    }
    updateDeleteButton();
}

void DLViewController::allSelectedButtonClick(ui::Button&) {
    // Adds every book not yet selected by bookPK and leaves the ones already chosen; the reload
    // redraws the cells.
    for (const auto& book : booksList) {
        if (!isSelectedBook(book->bookPK)) {
            willDeleteBookArry.push_back(book);
        }
    }
    updateDeleteButton();
    collectionView().reloadData();
}

void DLViewController::sureDeleteButtonClick(ui::Button&) {
    // With nothing selected the tap does nothing and shows no message.
    if (willDeleteBookArry.empty()) {
        return;
    }
    kit::HUD::show(kDeletingText, kit::HUDMask::Clear);
    // This flag makes toggleEditMode, reached from editModelDelteBook, finish with deleteOK
    // instead of a plain reload.
    isDeleteOperation = true;
    std::weak_ptr<DLViewController> weak = self();
    // The deletion runs 0.5 s later, after the progress message is up.
    ns::performAfterDelay(0.5, [weak] {
        if (auto shelf = weak.lock()) {
            shelf->editModelDelteBook();
        }
    });
}

// Order of steps: drop the download key, delete the book's data rows, and notify the engine only
// if rows went. Next, record the removal and delete the shelf row. If the row stays, the record is
// cancelled; otherwise the files are taken away and then emptied, inline or on a global queue. The
// result reflects the data rows only, not the shelf row.
bool DLViewController::deleteBookNow(const std::shared_ptr<BookModel>& book, bool filesInBackground) {
    removeKey(*book);
    const bool rowsDeleted = DataController::delBookAllData(book->bookName, book->BookAuthor,
                                                            AddressKey::ofAddress(book->bookDownloadWebPath));
    if (rowsDeleted) {
        postBookDeleted(*book);
    }
    // Noted before the row goes, so that the next launch finishes what a kill interrupts.
    BookRemoval removal(*book);
    if (!DataController::delDL(book->bookPK)) {
        removal.cancel();
        return rowsDeleted;
    }
    // The files leave their places now; the space is freed after.
    removal.takeAway();
    if (filesInBackground) {
        ns::dispatchGlobal([] { BookRemoval::emptyTaken(); });
    } else {
        BookRemoval::emptyTaken();
    }
    return rowsDeleted;
}

void DLViewController::editModelDelteBook() {
    AppState* app = AppState::current();
    // Null when there is no app state or no queued task, and then nothing is deferred.
    const DownloadQueue::Task running = app ? app->downloads().front() : nullptr;
    for (const auto& book : shelfDeletionOrder(willDeleteBookArry, running ? running->bookName : "")) {
        deleteBookNow(book, false);
        // Re-read after every deletion, so booksList matches the store when edit mode ends.
        booksList = DataController::getDataFromDL().value_or(DataController::BookList{});
    }
    // Leaves edit mode with isDeleteOperation still set, which leads to deleteOK.
    toggleEditMode();
}

void DLViewController::deleteOK() {
    kit::HUD::showSuccess("删除完成");
    collectionView().reloadData();
}

// ----- Long press and the book's actions --------------------------------------------------------------

void DLViewController::longPressGestureRecognized(ui::LongPressGestureRecognizer& recognizer) {
    // Acting only when the press begins gives one sheet per press.
    if (recognizer.state() != ui::GestureState::Began) {
        return;
    }
    ui::CollectionView& collection = collectionView();
    const std::optional<ui::IndexPath> indexPath =
        collection.indexPathForItemAtPoint(recognizer.locationInView(&collection));
    if (!indexPath) {
        return;
    }
    auto* cell = dynamic_cast<ShelfBookCell*>(collection.cellForItem(*indexPath));
    // Uses the cell's own book, falling back to the row in booksList when the cell is not visible
    // or has none.
    std::shared_ptr<BookModel> book = cell ? cell->oneBook : nullptr;
    if (!book && indexPath->row >= 0 && static_cast<std::size_t>(indexPath->row) < booksList.size()) {
        book = booksList[static_cast<std::size_t>(indexPath->row)];
    }
    if (!book) {
        return;
    }
    // Updated even while a sheet is open; isPopAction keeps a second sheet from appearing.
    willDeleteBook = book;
    if (!isPopAction) {
        isPopAction = true;
        popActionSheet();
    }
}

void DLViewController::popActionSheet() {
    const std::shared_ptr<BookModel> book = willDeleteBook;
    // A book without a download path gets no sheet, and the flag is reset so a later press can try
    // again.
    if (!book || book->bookDownloadWebPath.empty()) {
        isPopAction = false;
        return;
    }
    const std::string title = ns::format("《%@》", book->bookName);
    std::weak_ptr<ui::ActionSheetDelegate> delegate =
        std::static_pointer_cast<ui::ActionSheetDelegate>(self());
    std::shared_ptr<ui::ActionSheet> sheet;
    // Three layouts. The built-in sheet maps index 0 to delete and 1 to share. The queued sheet
    // has only delete at 0. The shelf sheet maps 0 to check, 1 to download again, 2 to share and 3
    // to delete.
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
    // Kept in a member while it is shown.
    actionSheet = sheet;
    sheet->showInView(view().get());
}

void DLViewController::actionSheetDidDismissWithButtonIndex(ui::ActionSheet& sheet, int buttonIndex) {
    // Cleared on every dismissal, cancel included, so the next long press can open a sheet.
    isPopAction = false;
    if (buttonIndex == sheet.cancelButtonIndex()) {
        return;
    }
    enum class Action { None, Check, Again, Share, Delete };
    Action action = Action::None;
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
            // Any index outside 0–3 does nothing.
            if (buttonIndex >= 0 && buttonIndex < 4) {
                action = kActions[buttonIndex];
            }
            break;
        }
        default:
            break;
    }
    switch (action) {
        case Action::Check:
            updateSingleBook();
            break;
        case Action::Again:
            againDownload();
            break;
        case Action::Share:
            shareTheBook();
            break;
        case Action::Delete: {
            kit::HUD::show(kDeletingText, kit::HUDMask::Clear);
            // The book chosen now is the one deleted, whatever is long-pressed in the meantime.
            std::weak_ptr<DLViewController> weak = self();
            const std::shared_ptr<BookModel> book = willDeleteBook;
            // The deletion starts 1 s after the message, on the book captured here.
            ns::performAfterDelay(1.0, [weak, book] {
                if (auto shelf = weak.lock()) {
                    shelf->deleteTheBook(book);
                }
            });
            break;
        }
        case Action::None:
            break;
    }
}

void DLViewController::deleteTheBooks() {
    // Deletes whichever book the last long press or alert left in willDeleteBook.
    deleteTheBook(willDeleteBook);
}

void DLViewController::deleteTheBook(const std::shared_ptr<BookModel>& book) {
    // Taken on the main thread before anything is dispatched: the block works on this book alone.
    if (!book) {
        // With no book, the progress message is taken down so the shelf is not left blocked.
        kit::HUD::dismiss();
        return;
    }
    std::weak_ptr<DLViewController> weak = self();
    ns::dispatchMain([weak, book] {
        auto shelf = weak.lock();
        if (!shelf) {
            return;
        }
        // Runs on the main queue; the freed space is emptied on a global queue.
        if (shelf->deleteBookNow(book, true)) {
            kit::HUD::dismiss();
        } else {
            // The rows could not be deleted (no database): say so rather than leave "删除中.." up.
            kit::HUD::showError("删除失败");
        }
        // The shelf reloads whether or not the rows were deleted.
        shelf->reloadShelf();
    });
}

void DLViewController::shareTheBook() {
    const std::shared_ptr<BookModel> book = willDeleteBook;
    if (!book) {
        return;
    }
    // The message names the book and ends with a store link built from the store host and the
    // app's id.
    const std::string text =
        ns::format("《 %@ 》不错，和我一块看看吧，下载地址 ", book->bookName) +
        ns::format("http://%@/cn/app/id%@", Pigeon::kStoreHost, Pigeon::sharedInstance().appleId());
    gfx::ImagePtr image;
    // The cover is attached only when the book has a local cover path.
    if (!book->bookCoverLocalPath.empty()) {
        image = gfx::Image::fromFile(Common::BookLocalPicDir() + "/" + book->bookCoverLocalPath);
    }
    // Passes the view only when it is loaded, and null otherwise.
    sdk::SocialShare::shared().presentShareSheet(isViewLoaded() ? view().get() : nullptr, text, image);
}

void DLViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    // Acts only on comeBackAlert while it carries the book-error tag.
    if (&alert != comeBackAlert.get() || alert.tag() != kBookErrorAlert) {
        return;
    }
    // Resetting the tag to 0 marks the alert as answered, which againDownLoadBook checks before
    // showing its own.
    alert.setTag(0);
    // Index 1 is the single other button, "重新下载"; any other answer forgets the book.
    if (buttonIndex == 1) {
        againDownload();
    } else {
        willDeleteBook = nullptr;
    }
}
