#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/BookModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/DataTask.h"
#include "platform/ui/AlertView.h"
#include "shelf/ShelfCheck.h"

class DLViewController;

// The shelf's upkeep of its books. Three checks for new chapters, each asking the sources through
// ShelfCheck and handing what it finds to the download engine's queue: pull-to-refresh over the
// whole shelf (refused in edit mode and while the queue works), the background fetch's check (no
// message, never a whole download, answered exactly once), and the check of one book from its sheet.
// Besides: the download of a book again from its first chapter (from its sheet, or after the reading
// screen found its catalogue broken, "BookError"), and the resumed download of a book that never
// fetched a chapter.
//
// A part of the shelf screen; its requests, observers and answers are bound to the screen's
// lifetime, except the background check, which holds nothing of the screen: the fetch drops the
// screen it made at once and still hears how the check went. Main thread.
class ShelfUpkeep {
public:
    static constexpr const char* kCheckingText = "正在检查更新...";
    static constexpr const char* kQueueBusyText = "书籍缓存完成，方可检查更新!";

    explicit ShelfUpkeep(DLViewController& shelf) : m_shelf(shelf) {}
    ShelfUpkeep(const ShelfUpkeep&) = delete;
    ShelfUpkeep& operator=(const ShelfUpkeep&) = delete;

    // Books of the last pull-to-refresh check that ended without new chapters; one count for the
    // whole process, shared by every shelf screen.
    static std::int32_t& notUpdatedCounter();

    // Observes "BookError" ({"bookName", "bookAuthor"}) and "comeBackDLViewController".
    void observeNotifications();

    // Pull-to-refresh: checks every shelf book for new chapters.
    void checkShelf();
    // The storyboard control's action: the pull-to-refresh check unless edit mode or a download
    // refuses it.
    void checkFromControl();
    // The earlier pull-to-refresh check, reading only the third source's books, which nothing calls.
    void checkSouGouBooks();
    // The background fetch's check; `handler` hears once whether anything was queued.
    void checkInBackground(ShelfCheck::FetchHandler handler);
    // Checks `book` alone under "加载中...".
    void checkBook(const std::shared_ptr<BookModel>& book);

    // Downloads `book` again from its first chapter, unless it is queued already.
    void downloadAgain(const std::shared_ptr<BookModel>& book);
    // The source-change question, which nothing asks.
    void askSourceChange();
    // Queues again the download of `book`, which never fetched a chapter, with its fresh catalogue.
    void resumeDownload(const std::shared_ptr<BookModel>& book);

    // The shelf's question (after "BookError", or the source-change one), while one was asked.
    const std::shared_ptr<ui::AlertView>& alert() const { return m_alert; }
    void forgetAlert() { m_alert.reset(); }
    void alertAnswered(ui::AlertView& alert, int buttonIndex);

private:
    // Which books a batch check reads: the pull check reads every book's answer and counts a book
    // the queue refused as unchanged; the source-3 check reads only its source's books.
    enum class CheckKind { Pull, SouGouOnly };
    // Starts the batch check of the shelf's books under kCheckingText (the source-3 check without
    // the sources' header fields); false, saying "暂无书籍!", when the shelf has no book.
    bool startBatch(CheckKind kind);
    void finishCheck(const ShelfCheck::Books& books, const ShelfCheck::Answers& answers, CheckKind kind);
    using CatalogueAnswer = void (ShelfUpkeep::*)(const std::shared_ptr<BookModel>& book,
                                                  const std::string& data,
                                                  const std::optional<net::Error>& error);
    // Asks for the book's catalogue (one data task) under "加载中..."; the answer goes to `answered`
    // while the shelf exists, else the message goes.
    void askCatalogue(const std::shared_ptr<BookModel>& book, CatalogueAnswer answered);
    void finishBookCheck(const std::shared_ptr<BookModel>& book,
                         const std::string& data,
                         const std::optional<net::Error>& error);
    void finishDownloadAgain(const std::shared_ptr<BookModel>& book,
                             const std::string& data,
                             const std::optional<net::Error>& error);
    void resumeAnswered(const std::shared_ptr<BookModel>& book,
                        const std::string& data,
                        const std::optional<net::Error>& error);
    // Sends `request` for `book`, cancelled with the screen; the answer goes to `answered` while the
    // shelf exists, else the message goes.
    void askForBook(net::HttpRequest request,
                    const std::shared_ptr<BookModel>& book,
                    CatalogueAnswer answered);
    void bookError(const ns::Notification& notification);
    void showAlert(const std::string& title,
                   const std::string& message,
                   const std::string& cancel,
                   const std::string& other,
                   int tag);
    void endRefreshing();

    DLViewController& m_shelf;
    std::shared_ptr<ui::AlertView> m_alert;
};
