// Downloading a shelf book again from its first chapter, from its action sheet or after the reading
// screen found its folder empty ("BookError").
#include "core/AppSession.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/DebugLog.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/kit/HUD.h"
#include "shelf/DLViewController.h"
#include "sources/NetWork.h"

namespace {

constexpr const char* kParseErrorText = "数据解析错误，请稍后再试";
constexpr const char* kAlreadyQueuedText = "本书已在下载中.";
constexpr int kBookErrorAlert = 1;
constexpr int kSourceChangeAlert = 2;

}  // namespace

void DLViewController::observeUpkeepNotifications() {
    using Handler = void (DLViewController::*)(const ns::Notification&);
    const std::pair<const char*, Handler> observed[] = {
        {"BookError", &DLViewController::alertBookError},
        // Nothing posts it.
        {"comeBackDLViewController", &DLViewController::updateCollectionViewData},
    };
    std::weak_ptr<DLViewController> weak = self();
    for (const auto& [name, handler] : observed) {
        ns::NotificationCenter::defaultCenter().addObserverForName(
            name, ns::NotificationCenter::Queue::Posting,
            // Copied by name: clang before 16 cannot capture a structured binding itself.
            [weak, handler = handler](const ns::Notification& notification) {
                if (auto shelf = weak.lock()) {
                    ((*shelf).*handler)(notification);
                }
            },
            self());
    }
}

void DLViewController::alertBookError(const ns::Notification& notification) {
    booksList = DataController::getDataFromDL().value_or(DataController::BookList{});
    const ns::Value* object = notification.objectAs<ns::Value>();
    const std::string name = object ? (*object)["bookName"].stringValue() : std::string();
    const std::string author = object ? (*object)["bookAuthor"].stringValue() : std::string();
    // Name and author: two books of one name by different authors are two books.
    std::shared_ptr<BookModel> found;
    for (const auto& book : booksList) {
        if (book->bookName == name && book->BookAuthor == author) {
            found = book;
        }
    }
    willDeleteBook = found;
    if (!found) {
        // Nothing on the shelf to download again: asking would act on no book, or on another.
        return;
    }
    showComeBackAlert("错误", "书籍目录出错建议您重新下载本书，是否重新下载", "取消", "重新下载",
                      kBookErrorAlert);
}

void DLViewController::showComeBackAlert(const std::string& title,
                                         const std::string& message,
                                         const std::string& cancel,
                                         const std::string& other,
                                         int tag) {
    comeBackAlert = std::make_shared<ui::AlertView>(title, message,
                                                    std::static_pointer_cast<ui::AlertViewDelegate>(self()),
                                                    cancel, std::vector<std::string>{other});
    comeBackAlert->setTag(tag);
    comeBackAlert->show();
}

void DLViewController::againDownload() {
    const std::shared_ptr<BookModel> book = willDeleteBook;
    if (!book) {
        return;
    }
    // A queued or running book is left as it is: resetting its row under the engine would make its
    // update append the whole catalogue to the index again.
    if (NetWork::isQueued(*book)) {
        kit::HUD::showInfo(kAlreadyQueuedText);
        return;
    }
    askCatalogue(book, &DLViewController::finishAgainDownload);
}

void DLViewController::finishAgainDownload(const std::shared_ptr<BookModel>& book,
                                           const std::string& data,
                                           const std::optional<net::Error>& error) {
    bool messageShown = false;
    auto parseError = [&messageShown] {
        kit::HUD::showMessage(kit::HUDKind::Error, kParseErrorText,
                              kit::HUD::displayDurationFor(kParseErrorText), kit::HUDMask::Clear);
        messageShown = true;
    };
    std::optional<ShelfCheck::ChapterList> chapters;
    ns::Value detail;
    bool readable = false;
    if (error) {
        DebugLog("againDownload Error: %@", error->description);
        if (!Common::checkNetworkType()) {
            kit::HUD::showError("请检查您的网络");
            messageShown = true;
        }
    } else if ((chapters = ShelfCheck::chaptersFromAnswer(book->bookSource, data))) {
        readable = !chapters->empty();
    } else {
        // The first service: its detail answer is what the engine downloads from.
        std::optional<ns::Value> parsed = ns::parseJson(data);
        readable = parsed && parsed->isDictionary() && parsed->count() > 0;
        if (readable) {
            detail = std::move(*parsed);
        }
    }
    if (!error && !readable) {
        parseError();
    } else if (readable && NetWork::isQueued(*book)) {
        // Queued while the catalogue was on its way.
        kit::HUD::showInfo(kAlreadyQueuedText);
        messageShown = true;
    } else if (readable) {
        DataController::updateBookDownloadStatus(book->bookPK, 0, static_cast<float>(ns::Date::now()));
        DataController::updateBookIsNew(book->bookName, book->BookAuthor, 0, book->bookSource);
        book->bookDownloadStatus = 0;
        booksList = DataController::getDataFromDL().value_or(DataController::BookList{});
        ShelfCheck::queueBook(book, chapters, 0, detail);
    }
    if (!messageShown) {
        kit::HUD::dismiss();
    }
    if (isViewLoaded()) {
        collectionView().reloadData();
    }
}

void DLViewController::againDownLoadBook() {
    if (comeBackAlert && comeBackAlert->tag() != 0) {
        return;
    }
    showComeBackAlert("提醒", "发现该书来源变化是否需要重新下载!", "否", "是", kSourceChangeAlert);
}
