#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/gfx/Image.h"
#include "platform/kit/Toast.h"
#include "sources/requests/SourceTable.h"

struct BookModel;
namespace ui {
class Lifetime;
}

// Putting an online book on the shelf, or queueing its new chapters, as the detail screens' cache
// button does. The screens differ only in the values they fill in here.
//
// A book becomes a shelf book in one piece or not at all: the folder, its empty index and the cover
// are written first, then the row; when any of that fails what was written is removed again and no
// key or task is queued. Keys and tasks go into the queue in one step under its lock, and the
// engine is started by whoever found it idle, so two screens of one book cannot queue it twice.
struct CacheBook {
    // The title and author of the source's record: the shelf row, the folder and the download key.
    std::string bookName;
    std::string author;
    std::int64_t source = 0;
    // The title the screen was opened with (the reading screen's toast names it).
    std::string openerName;
    std::string status;
    std::string summary;
    std::string coverUrl;
    // The shelf row's web path (a new cache only).
    std::string catalogueUrl;
    // souGouBookID and souGouBookMD of the task.
    std::array<std::string, 2> taskIds;
    ChapterList chapters;
    // The first service's detail answer (its engine reads the catalogue from it); Null for others.
    ns::Value downLoadInfoDic;
    // The cover the screen shows; nullptr to fetch it from coverUrl.
    gfx::ImagePtr cover;
    // For a shelf book whose catalogue is now shorter than the chapters stored: fetch it whole
    // again into its folder (the first service renumbers a book it has cut) instead of saying
    // there is no update.
    bool wholeAgainWhenShrunk = false;

    // The chapters the catalogue lists: the entries, else the chapter dictionaries of the first
    // service's answer.
    std::size_t chapterCount() const;
};

enum class CacheOutcome {
    NoChapters,     // the catalogue has not arrived: the user is asked to wait
    DatabaseError,  // the shelf could not be read: nothing queued
    Failed,         // the book could not be put on the shelf: everything written was removed
    Queued,         // a new cache, a re-download or an update is queued (and started when idle)
    AlreadyQueued,  // the book's key is queued already: nothing added
    NoUpdate,       // the shelf book has every chapter the catalogue lists
};

struct CacheResult {
    CacheOutcome outcome = CacheOutcome::NoChapters;
    // The shelf row after the action (0 when the book is not on the shelf).
    std::int64_t bookPK = 0;
    // Whether the action put the book on the shelf now.
    bool shelvedNow = false;
};

class BookCaching {
public:
    static constexpr const char* kWaitForChapters = "章节信息获取中，请稍等!";
    static constexpr const char* kStarted = "开始下载，可以继续阅读";
    static constexpr const char* kFailed = "下载图书失败，建议您删除本书再重新下载!";
    static constexpr const char* kNoUpdate = "暂无更新";
    // How long the cover fetch of a new cache may hold the screen before the placeholder is used.
    static constexpr double kCoverTimeout = 5;

    // Screen hooks: `busy` turns the cache button to its busy look as the new cache begins;
    // `restore` gives it back its first look when the new cache failed.
    struct Hooks {
        std::function<void()> busy;
        std::function<void()> restore;
    };

    // Runs the cache action for the book. The shelf state is read from the database first, so a
    // second screen of the same book sees the row the first one made.
    static CacheResult cache(const CacheBook& book, const Hooks& hooks);

    // The toast banner's options for a message: as tall as the navigation bar, pushing the content
    // down below the status bar, the message left-aligned beside a white check mark, shown half a
    // second, sliding in from the left and out to the right.
    static kit::ToastOptions options(const std::string& message);

    // The book the reading screen's download request names: its object must be an array whose
    // first two elements are strings, [name, author] (written to the log); nothing otherwise.
    struct RequestedBook {
        std::string name;
        std::string author;
    };
    static std::optional<RequestedBook> requestedBook(const ns::Notification& notification);
    // The book a finish notice of the engine names: [name, author] for a download, the plain name
    // for an update; nothing for an object of another form.
    static std::optional<std::string> finishedBook(const ns::Notification& notification);
    // Observes the engine's download and update finish notices for a screen's lifetime `scope`, on
    // the main queue: each shows "下载完成" or "更新完成" while a detail screen is in front, then
    // hands `onFinished` the book the notice names (finishedBook).
    static void observeFinishNotices(ui::Lifetime& scope,
                                     std::function<void(const std::optional<std::string>& book)> onFinished);
    // The task of the book in the download queue; nullptr unless its download key is queued too (a
    // task whose key has left the queue is on its way out).
    static std::shared_ptr<BookModel> queuedTask(const std::string& name,
                                                 const std::string& author,
                                                 std::int64_t source);

    // The cover of a new cache: `cover`, else the image at `coverUrl` (fetched within kCoverTimeout),
    // else the placeholder "book_Cover".
    static gfx::ImagePtr coverFor(const gfx::ImagePtr& cover, const std::string& coverUrl);

private:
    static CacheResult newCache(const CacheBook& book, const Hooks& hooks);
};
