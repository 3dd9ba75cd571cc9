#include "reader/screen/ReaderUpdateCheck.h"

#include "core/AppSession.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Json.h"
#include "platform/gfx/Image.h"
#include "platform/kit/HUD.h"
#include "platform/kit/StatusBarMessage.h"
#include "platform/net/DataTask.h"
#include "platform/net/Error.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "reader/screen/ReaderBook.h"
#include "reader/screen/ReaderChapterLoader.h"
#include "sources/NetWork.h"
#include "sources/requests/SourceTable.h"

namespace {

constexpr const char* kUpdateVantrel = "LookChapterUpdateVantrel";
constexpr const char* kCheckingText = "正在检查更新";
constexpr const char* kUnreadableText = "请检查您的网络";
constexpr int kUpdatePromptTag = 1;
constexpr int kAgainDownloadTag = 2;

AppState* appState() {
    return AppState::current();
}

ViewType frontView() {
    AppState* state = appState();
    return state ? state->session().currentviewType() : ViewType::List;
}

// The reader or its chapter list is in front: the check's messages are shown there only.
bool readerInFront() {
    const ViewType front = frontView();
    return front == ViewType::Reader || front == ViewType::ChapterList;
}

void showMessage(kit::HUDKind kind,
                 const std::string& text,
                 double duration,
                 kit::HUDPosition position = kit::HUDPosition::Center) {
    kit::HUD::showMessage(kind, text, duration, kit::HUDMask::Clear, position);
}

// The row shows no chapter until the whole download queued for it writes its counts.
void resetRow(const BookModel& book) {
    DataController::updateBookDownloadStatus(book.bookPK, 0, static_cast<float>(ns::Clock::wall()));
    DataController::updateBookIsNew(book.bookName, book.BookAuthor, 0, book.bookSource);
}

// A catalogue answer read for the book's source: the chapter count and what the engine takes.
struct CatalogueAnswer {
    std::int64_t count = 0;
    ns::Value detail;
    ChapterList entries;
};

// Nothing for an answer that lists no chapter: it cannot be told from a broken one.
std::optional<CatalogueAnswer> readCatalogue(const BookModel& book, const std::string& body) {
    CatalogueAnswer answer;
    if (book.bookSource == 1) {
        std::optional<ns::Value> parsed = ns::parseJson(body);
        if (!parsed || !parsed->isDictionary() || parsed->empty()) {
            return std::nullopt;
        }
        const ns::Value& group = (*parsed)["data"]["group"];
        if (!group.isArray() || group.empty()) {
            return std::nullopt;
        }
        answer.count = static_cast<std::int64_t>(group.count());
        answer.detail = std::move(*parsed);
        return answer;
    }
    const SourceInfo* source = sourceInfo(book.bookSource);
    std::optional<ChapterList> entries =
        source ? catalogueEntries(*source, std::string_view(body)) : std::nullopt;
    if (!entries || entries->empty()) {
        return std::nullopt;
    }
    answer.count = static_cast<std::int64_t>(entries->size());
    answer.entries = std::move(*entries);
    return answer;
}

// The task's catalogue as the engine takes it for the book's source.
void giveCatalogue(BookModel& book, const CatalogueAnswer& answer, std::int64_t downLoadType) {
    book.DownLoadInfoDic = answer.detail;
    book.arrayOfChapterDetail = answer.entries;
    book.downLoadType = downLoadType;
    if (std::optional<std::string> folder = DataController::getBookDownloadLocalPath(book.bookPK)) {
        if (!folder->empty()) {
            book.bookDownloadLocalPath = *folder;
        }
    }
}

}  // namespace

ReaderUpdateCheck::ReaderUpdateCheck(ui::ViewController& screen,
                                     const ReaderBook& book,
                                     Host& host,
                                     ReaderChapterLoader& loader,
                                     const std::shared_ptr<ui::Button>& downloadButton)
    : m_screen(screen), m_shown(book), m_host(host), m_loader(loader), m_downloadButton(downloadButton) {}

void ReaderUpdateCheck::checkFolderBook() {
    if (m_downloadButton) {
        m_downloadButton->setHidden(true);
    }
    check(m_shown.localBookModel, Kind::FolderBook);
}

void ReaderUpdateCheck::check(const std::shared_ptr<BookModel>& book, Kind type) {
    if (!book) {
        return;
    }
    if (readerInFront()) {
        if (type == Kind::UpdatePrompt) {
            showMessage(kit::HUDKind::Text, "开始更新", 1.0, kit::HUDPosition::Bottom);
        } else if (book->bookDownloadStatus != 0) {
            showMessage(kit::HUDKind::Spinner, kCheckingText, 0);
        } else {
            showMessage(kit::HUDKind::Text, "开始下载", 1.0, kit::HUDPosition::Bottom);
        }
    }
    if (type == Kind::FolderBook) {
        // A chapter request in flight ends; its completion must not read as a failed chapter.
        m_loader.endRequests();
    }

    const std::optional<net::HttpRequest> request = catalogueRequest(*book);
    if (!request) {
        // A built-in book has no source to ask.
        if (kit::HUD::current() && kit::HUD::current()->text == kCheckingText) {
            kit::HUD::dismiss();
        }
        return;
    }
    // The check is the screen's one request: a request started after it makes its answer nothing.
    const std::uint64_t generation = m_loader.startRequest();
    auto task = net::DataTask::make(
        *request,
        m_screen.lifetime().bind([this, generation, book, type](const std::string& data,
                                                                const std::optional<net::HttpResponse>&,
                                                                const std::optional<net::Error>& error) {
            if (!m_loader.isNewest(generation) || (error && error->code == net::ErrorCode::Cancelled)) {
                return;
            }
            m_loader.setTask(nullptr);
            answered(book, type, data, error ? std::optional<int>(error->codeValue()) : std::nullopt);
        }));
    m_checkGeneration = generation;
    m_loader.setTask(task);
    task->resume();
}

bool ReaderUpdateCheck::isChecking() const {
    return m_checkGeneration != 0 && m_loader.isWaiting(m_checkGeneration);
}

void ReaderUpdateCheck::answered(const std::shared_ptr<BookModel>& book,
                                 Kind type,
                                 const std::string& body,
                                 const std::optional<int>& errorCode) {
    if (kit::HUD::current() && kit::HUD::current()->text == kCheckingText) {
        kit::HUD::dismiss();
    }
    if (errorCode) {
        if (*errorCode == static_cast<int>(net::ErrorCode::NotConnectedToInternet)) {
            showMessage(kit::HUDKind::Error, "请检查您的网络!", 1.0);
        }
        return;
    }
    const std::optional<CatalogueAnswer> answer = readCatalogue(*book, body);
    if (!answer) {
        if (m_downloadButton) {
            m_downloadButton->setHidden(false);
        }
        showMessage(kit::HUDKind::Error, kUnreadableText, 1.0);
        return;
    }
    auto& center = ns::NotificationCenter::defaultCenter();

    if (type == Kind::UpdatePrompt) {
        if (answer->count == DataController::getBookDownloadStatus(book->bookPK)) {
            if (readerInFront()) {
                showMessage(kit::HUDKind::Text, "暂无更新", 1.0);
            }
            center.post(kUpdateVantrel, ns::Value("NO"));
            return;
        }
        center.post(kUpdateVantrel, ns::Value("YES"));
        if (!NetWork::isQueued(*book)) {
            resetRow(*book);
            giveCatalogue(*book, *answer, 0);
            NetWork::enqueueTask(book, DownloadQueue::KeyRule::RefuseQueued);
        }
        return;
    }

    const std::int64_t known = DataController::getBookSubCount(book->bookPK);
    if (book->bookDownloadStatus == 0) {
        if (!NetWork::isQueued(*book)) {
            giveCatalogue(*book, *answer, 0);
            NetWork::enqueueTask(book, DownloadQueue::KeyRule::RefuseQueued);
        }
        return;
    }
    if (answer->count > known) {
        kit::StatusBarMessage::show("开始更新，可以继续阅读", 1.0, kit::StatusBarMessage::kStyleSuccess);
        kit::HUD::show(ns::format("需要更新%zd章", answer->count - known));
        kit::HUD::dismissAfter(2.0);
        if (!NetWork::isQueued(*book)) {
            giveCatalogue(*book, *answer, 1);
            NetWork::enqueueTask(book, DownloadQueue::KeyRule::RefuseQueued);
        }
        return;
    }
    if (answer->count < known) {
        // The key goes in only once "是" confirms: a prompt that is refused or never shown must not
        // leave the book unqueueable for the rest of the run.
        if (!NetWork::isQueued(*book)) {
            giveCatalogue(*book, *answer, 0);
            m_book = book;
            m_bookDetail = answer->detail;
            askAgainDownload();
        }
        return;
    }
    m_screen.lifetime().after(2.0, [this] { showNoUpdate(); });
}

void ReaderUpdateCheck::askAgainDownload() {
    if (m_prompt && m_prompt->tag() != 0) {
        return;
    }
    auto alert =
        std::make_shared<ui::AlertView>("提醒", "发现该书来源变化是否需要重新下载!", m_host.alertDelegate(),
                                        std::string("否"), std::vector<std::string>{"是"});
    alert->setTag(kAgainDownloadTag);
    m_prompt = alert;
    alert->show();
}

bool ReaderUpdateCheck::handleUpdateAlert(ui::AlertView& alert, int buttonIndex) {
    if (&alert != m_prompt.get() || alert.tag() != kUpdatePromptTag) {
        return false;
    }
    if (buttonIndex == 1) {
        check(m_shown.localBookModel, Kind::UpdatePrompt);
    } else {
        ns::NotificationCenter::defaultCenter().post(kUpdateVantrel, ns::Value("NO"));
    }
    alert.setTag(0);
    return true;
}

bool ReaderUpdateCheck::handleAgainDownloadAlert(ui::AlertView& alert, int buttonIndex) {
    if (&alert != m_prompt.get() || alert.tag() != kAgainDownloadTag) {
        return false;
    }
    alert.setTag(0);
    if (buttonIndex == 1) {
        downloadAgain();
        return true;
    }
    if (m_downloadButton) {
        m_downloadButton->setImage(gfx::Image::named("iPhone_update"));
        m_downloadButton->setHidden(false);
    }
    ns::NotificationCenter::defaultCenter().post(kUpdateVantrel);
    // The prompt queued nothing. A key of the book with no task behind it would keep the book from
    // ever being queued again, so it goes; the key of a task queued meanwhile stays with its task.
    AppState* state = appState();
    if (m_book && state && !state->downloads().find(m_book->bookName, m_book->BookAuthor)) {
        state->downloads().removeKey(
            NetWork::downloadKey(m_book->bookName, m_book->BookAuthor, m_book->bookSource));
    }
    return true;
}

void ReaderUpdateCheck::downloadAgain() {
    const std::shared_ptr<BookModel> book = m_book;
    AppState* state = appState();
    if (!book || !state) {
        return;
    }
    if (NetWork::isQueued(*book)) {
        // Queued meanwhile (by the shelf's check, say): its row stays as it is.
        kit::HUD::showInfo("本书已在下载中.");
    } else {
        // Behind other books the row shows the download afresh at once; a book that starts now
        // has its counts written by the engine.
        if (!state->downloads().empty()) {
            resetRow(*book);
        }
        book->DownLoadInfoDic = m_bookDetail.isNull() ? book->DownLoadInfoDic : m_bookDetail;
        book->downLoadType = 0;
        NetWork::enqueueTask(book, DownloadQueue::KeyRule::RefuseQueued);
    }
    ns::NotificationCenter::defaultCenter().post("DisMissViewController");
    m_screen.lifetime().after(1.0, [this] { m_host.comeBackBeforeviewController(); });
}

void ReaderUpdateCheck::showNoUpdate() {
    kit::HUD::dismiss();
    if (m_downloadButton) {
        m_downloadButton->setHidden(false);
    }
    const ViewType front = frontView();
    if (front == ViewType::ChapterList) {
        ns::NotificationCenter::defaultCenter().post("NO_UPDATE_NOTI");
    }
    if (front == ViewType::Reader || front == ViewType::ChapterList) {
        kit::HUD::showSuccess("暂无更新", 1.0);
    }
}
