#pragma once

#include "core/ChapterEntry.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The one record of a book that the whole program passes around: a shelf row, a browse-history row,
// a saved reading position, a bookmark, a statistics row, a download or update task, or a book read
// online. Each use fills only the fields it needs; the others keep their zero values (0, 0.0, "" and a
// null dictionary). Records are shared (std::shared_ptr<BookModel>): the task queue, the engines and
// the screens hold the same record. A record read from the database is a snapshot; changing it
// changes no row until a DataController operation writes it.
class BookModel {
public:
    static constexpr const char* kBuiltInBookPath = "neizhiBooks";
    bool isBuiltIn() const { return bookDownloadWebPath == kBuiltInBookPath; }

    // The shelf row id (`books`.bookPK); -10 in a position saved for a book read online; the
    // statistics id in records of the statistics list.
    std::int64_t bookPK = 0;
    // 1 first service, 2 built-in book, 3 SouGou, 4 YiSou, 5 ZhuiShu, 6 LeiDian.
    std::int64_t bookSource = 0;
    std::string bookName;
    std::string BookAuthor;
    // The status text the source reports; in a browse-history row the open time "yy-MM-dd HH:mm".
    std::string bookStatus;
    std::string bookSummary;
    // The cover's file name inside Library/BooksPics/ ("" when saving the cover failed).
    std::string bookCoverLocalPath;
    // The book folder relative to the library folder, "BooksDownloads/<folder name>".
    std::string bookDownloadLocalPath;
    // The catalogue address at the source; kBuiltInBookPath marks a built-in book.
    std::string bookDownloadWebPath;
    // Chapters already fetched into the book folder: where a download or update resumes.
    std::int64_t bookDownloadStatus = 0;
    float bookDownloadProgress = 0;
    // The catalogue's chapter count when it was last stored.
    std::int64_t bookSubCount = 0;
    std::int64_t bookSort = 0;
    // New chapters not yet read, shown on the shelf.
    std::int64_t book_isNew = 0;
    // Seconds since 1970 held as a 32-bit float, as the shelf stores it (about 128 s resolution today).
    float bookUpdateTime = 0;
    // The key under which positions, bookmarks and statistics are filed with title and author: the
    // catalogue host for downloaded and first-service books, the source's tag word otherwise.
    std::string bookDownloadFirstAddress;

    // Saved reading position.
    std::int64_t RScheduleID = 0;
    std::int64_t rScheduleChapter = 0;
    std::string rScheduleChapterName;
    std::string rSchedulePercentage;
    std::int64_t rScheduleWordNumber = 0;
    std::int64_t rScheduleStoring = 0;
    std::string rSendTime;

    // Bookmark.
    std::int64_t bookMarksID = 0;
    std::int64_t markChapter = 0;
    std::string markChapterName;
    std::string markPercentage;
    std::int64_t markWordNumber = 0;
    std::string markContentString;

    std::int64_t ReadStatisticsID = 0;

    // Download and update task.
    std::int64_t DownLoadTaskId = 0;
    // The detail dictionary a first-service task hands to the engine; null (nil) for the other
    // sources, an empty dictionary in a built-in book.
    ns::Value DownLoadInfoDic;
    // 0 download the whole book, 1 fetch the new chapters.
    std::int64_t downLoadType = 0;
    std::int64_t downLoadStatus = 0;
    // The catalogue a task walks, in catalogue order (sources 3 to 6).
    std::vector<std::shared_ptr<ChapterEntry>> arrayOfChapterDetail;
    // The source's own book ids (SouGou id and md, YiSou gid and nid; ZhuiShu and LeiDian repeat the
    // first); "0" in browse rows of first-service books.
    std::string souGouBookID;
    std::string souGouBookMD;
};
