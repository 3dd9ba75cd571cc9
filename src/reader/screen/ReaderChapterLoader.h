#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ChapterEntry.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpRequest.h"
#include "reader/screen/PageChoice.h"

namespace net {
class DataTask;
class RequestOperation;
}  // namespace net
namespace ui {
class AlertView;
class ViewController;
}  // namespace ui
class ReaderBook;

// The online chapter on display: index and record, put back when a change fails.
struct ChapterOnDisplay {
    std::int64_t index = 0;
    ns::Value chapter;
    std::shared_ptr<ChapterEntry> entry;
};

// Gets the chapters the reading screen shows: a shelf book's chapter files from its book folder,
// an online book's chapters from its source (the first load, its retry after the retry alert, and
// every later change), and the steps from one chapter to the next or previous of either book.
//
// It owns the screen's one request. At most one request is in flight: a chapter request, or the
// catalogue check or auto-read request that took it over. Every request, whoever sends it, carries
// the generation startRequest gave it, and its answer acts only while that generation is the newest:
// a newer request, leaving the screen (endRequests) or destroying it makes an older completion do
// nothing, and the completions are bound to the screen's lifetime scope. A failed or
// unreadable change puts back the exact chapter index and record shown before it.
//
// It reads the book and moves its current chapter (ReaderBook); what it gets goes on screen through
// its Display: an online book's first text as the first display, a later one swapped into the page on
// display, a folder chapter onto the page. Its completions and delayed steps are bound to the
// screen's scope. Owned by the screen; main thread only.
class ReaderChapterLoader {
public:
    // What the loader asks of the screen that shows its chapters.
    class Display {
    public:
        // A folder chapter's text on the page `choice` names (the first page on a parse error),
        // installed at opening (firstIn) or copied into the page on display.
        virtual void showFolderChapter(const std::u16string& text,
                                       bool parseError,
                                       PageChoice choice,
                                       ChapterMove animation,
                                       bool firstIn) = 0;
        // An online book's first text as the first display; `retried` after the retry alert.
        virtual void firstShow(const std::u16string& text, bool retried) = 0;
        // A later online chapter swapped into the page on display.
        virtual void chapterSwap(const std::u16string& text, PageChoice choice, ChapterMove animation) = 0;
        // An online chapter (or an unreadable change the source counts) was shown.
        virtual void countChapterShown() = 0;
        // The end of the book: the page shakes.
        virtual void shakeAtEnd() = 0;
        // The previous and next chapter buttons enabled again after a step, or the one of a step
        // that found the end of the book.
        virtual void enableChapterButtons() = 0;
        virtual void enableStepButton(bool next) = 0;
        // The visit in the browse history, and the position row of the online book looked up.
        virtual void recordBrowse() = 0;
        virtual void lookUpOnlinePosition() = 0;
        // A view dropped by a memory warning loaded again (its opening sends the first load), and
        // whether the view is dropped now.
        virtual void reloadDroppedView() = 0;
        virtual bool viewDropped() const = 0;
        // The loading message dismissed and the screen left (a first load that cannot be shown, the
        // retry alert's "返回").
        virtual void backBookDetail() = 0;
        virtual void comeBackBookDetailView() = 0;

    protected:
        ~Display() = default;
    };
    // How an online chapter text goes on screen.
    enum class RequestKind { FirstLoad, Retry, Change };

    // `screen` is the reading screen as a view controller: its scope bounds the completions.
    ReaderChapterLoader(ui::ViewController& screen, ReaderBook& book, Display& display);
    ReaderChapterLoader(const ReaderChapterLoader&) = delete;
    ReaderChapterLoader& operator=(const ReaderChapterLoader&) = delete;

    // ---- Folder chapters ----
    // A folder chapter file's text: at opening (`opening`, the first chapter shown without a saved
    // position) or for the loader (`firstIn` on the opening's own load); the missing-chapter and
    // parse-error texts where the file gives none. `rawLength` takes the decoded file's length.
    std::u16string folderChapterText(std::int64_t n,
                                     bool opening,
                                     bool firstIn,
                                     std::int64_t* rawLength) const;
    // Reads folder chapter n and puts it on the page (see the screen's loadLocalBookChapter).
    void loadFolderChapter(std::int64_t n,
                           ChapterPage chapterType,
                           std::int64_t markWord,
                           ChapterMove animation,
                           bool firstIn);
    // Steps one chapter of either book: next 1 or 0; fromBegin opens a previous chapter on its first
    // page. At either end of the book the screen shakes and says so.
    void stepChapter(std::int32_t next, bool fromBegin, ChapterMove animation);

    // ---- Online chapters ----
    // The first load of the chapter the opener set.
    void requestFirstLoad();
    // The retry alert's "刷新": the first load once more (a dropped view is loaded again instead,
    // and its opening sends it).
    void retry();
    // A chapter change (see the screen's readingAbookFixedChapters).
    void changeChapter(const ns::Value& chapterDict,
                       ChapterPage chapterType,
                       std::int64_t markWord,
                       ChapterMove animation);
    // The request of a chapter change of the online book: `chapterDict` is the first service's
    // chapter, the others' chapter is the screen's entry.
    net::HttpRequest changeRequest(const ns::Value& chapterDict) const;
    // Whether a change to `chapterDict` asks for a chapter the source cannot have: the first
    // service's catalogue lacks it (a null dictionary). No request is answered for it.
    bool isMissingChapter(const ns::Value& chapterDict) const;

    // The retry alert a failed first load shows, and the one on screen, if any.
    void showRetryAlert();
    const std::shared_ptr<ui::AlertView>& retryAlert() const { return m_errorAlert; }
    // The time-out of the first load and of its retry.
    double firstLoadTimeout() const { return m_firstLoadTimeout; }
    void setFirstLoadTimeout(double seconds) { m_firstLoadTimeout = seconds; }

    // ---- The chapter on display ----
    std::shared_ptr<ChapterOnDisplay> rememberChapter() const;
    void restoreChapter(const ChapterOnDisplay& start);
    // The chapter now on screen is the one a failed change goes back to.
    void noteChapterShown() { m_shownChapter = rememberChapter(); }
    // The chapter on screen while a request for another one is on its way (the screen's chapter
    // fields already name the one asked for); nullptr while nothing is asked for.
    const ChapterOnDisplay* chapterShownWhileAsking() const {
        return isAsking() ? m_shownChapter.get() : nullptr;
    }

    // ---- The one request ----
    // The running request ends and a new generation starts; the generation a new request carries.
    std::uint64_t startRequest();
    // Whether a completion of `generation` is the newest request's.
    bool isNewest(std::uint64_t generation) const { return generation == m_requestGeneration; }
    // Whether the request of `generation` is the newest and still waits for its answer.
    bool isWaiting(std::uint64_t generation) const { return isNewest(generation) && m_task != nullptr; }
    // The request ends and any answer still on its way finds itself outdated.
    void endRequests();
    // The running request is cancelled (its completion, if it still runs, is outdated).
    void cancelRequest();
    // The screen's one task: set by whoever started the newest request, cleared when its answer came.
    void setTask(std::shared_ptr<net::DataTask> task) { m_task = std::move(task); }
    // Whether a request waits for its answer.
    bool isAsking() const { return m_task || m_firstLoadOperation; }
    // Whether the one task is a chapter change, awaited by the screen that asked for it.
    bool changeOnItsWay() const;

private:
    void sendRequest(RequestKind kind,
                     const ns::Value& chapterDict,
                     PageChoice choice,
                     ChapterMove animation);
    void answered(RequestKind kind,
                  std::uint64_t generation,
                  const std::string& body,
                  PageChoice choice,
                  ChapterMove animation,
                  bool missingChapter);
    void failed(RequestKind kind, std::uint64_t generation, int errorCode, ChapterMove animation);

    ui::ViewController& m_screen;
    ReaderBook& m_book;
    Display& m_display;
    double m_firstLoadTimeout;
    std::shared_ptr<ui::AlertView> m_errorAlert;
    // The online chapter on display, put back when a change fails.
    std::shared_ptr<ChapterOnDisplay> m_shownChapter;
    // A completion acts only while its generation is the newest (and, being bound to the scope,
    // only while the screen has not been left).
    std::uint64_t m_requestGeneration = 0;
    std::shared_ptr<net::DataTask> m_task;
    std::shared_ptr<net::RequestOperation> m_firstLoadOperation;
    // The generation of the last chapter change (0 before the first).
    std::uint64_t m_changeGeneration = 0;
};
