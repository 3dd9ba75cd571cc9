#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "detail/BookCaching.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/net/DataTask.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

// The detail screen of a first-service book: everything it shows comes from one answer of the
// service at detailListUrl, which also carries the book's chapter list. No list opens it; an opener
// sets bookName and detailListUrl (and coverImageUrl when it knows a cover) and shows it inside a
// navigation controller.
//
// Its actions read the book at the saved position or its latest chapter, open its catalogue, and
// cache it through BookCaching with the answer itself as the engine's catalogue: the shelf row,
// the folder, the download key and the finish notices follow the answer's "title", the reading
// screen and the catalogue the opener's bookName.
//
// Its request, observers and callbacks are bound to its lifetime: leaving (popped or dismissed)
// cancels the request and closes a loading ring still turning; nothing holds the screen meanwhile.
class BookDetailViewController : public ui::ViewController {
public:
    static constexpr const char* kSceneIdentifier = "bookDetailViewController";
    static constexpr const char* kLoadingText = "玩命加载中...";
    static constexpr const char* kLoadFailed = "详情加载失败,稍后再试";
    // The reading screen's request to keep the book it shows, [name, author].
    static inline const std::string kDownloadRequestNotification{
        sourceInfo(BookSource::WebSearch).detailDownloadRequest};

    ~BookDetailViewController() override;

    std::string detailListUrl;
    std::string bookName;
    std::string coverImageUrl;

    std::shared_ptr<net::DataTask> getBookDetailTask;
    // The answer's root object and its chapter list ("data"."group").
    ns::Value bookDetailDict;
    ns::Value bookDetailSubDict;
    bool haveDL = false;
    std::int64_t PK = 0;

    ui::ImageView* bookCoverImageView = nullptr;
    ui::Label* booksName = nullptr;
    ui::Label* booksAuthor = nullptr;
    ui::Label* booksCategory = nullptr;
    ui::Label* booksStatus = nullptr;
    ui::TextView* booksSummary = nullptr;
    ui::Label* zuiXinhapterLabel = nullptr;
    ui::View* middleView = nullptr;
    ui::Button* btnReadBook = nullptr;
    ui::Button* btnHuanCunload = nullptr;
    ui::Button* btnMuluButton = nullptr;
    ui::Button* btnShareButton = nullptr;

    // Whether the answer has been shown (the controls take touches) or the load failed.
    bool isShown() const { return m_shown; }
    bool isFailed() const { return m_failed; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void loadBookDetail();

    // ----- Actions -----
    // Opens the reading screen at the saved position (chapter 0 without one).
    void readBook();
    // Opens the reading screen at "last_chapter_index" (the last chapter without one).
    void jumpToFixedChapter();
    // Pushes the first service's catalogue.
    void lookMuLu();
    // Puts the book on the shelf and queues it, or queues its re-download or its new chapters, or
    // says "暂无更新".
    void downBookBtnClick();
    // The reading screen's request: acted on only when it names this screen's title and author.
    void downloadOrUpdate(const ns::Notification& notification);
    // Closes the HUD and the screen when it was presented.
    void onCloseView();
    // What the cache action stores and queues.
    CacheBook cacheBook() const;
    CacheResult lastCacheResult;

    // The answer's "title" and "author" (empty when missing), and the author the shelf row, the
    // download key and every shelf lookup use: "author" without the service's "作者： " caption.
    std::string answerTitle() const;
    std::string answerAuthor() const;
    std::string shelfAuthor() const;
    // The address key of a web path, as stored reading positions are keyed (AddressKey).
    static std::string interceptionLink(const std::string& path);
    // "last_chapter_index" as a chapter of a list of `count` chapters.
    static std::size_t latestChapter(const ns::Value& lastIndex, std::size_t count);

private:
    std::shared_ptr<BookDetailViewController> self();
    // The engine's notices, the reading screen's request and the controls' actions.
    void connectActions();
    // The shelf row, and the busy look of the cache button while a task of the book is queued.
    void checkShelfState();
    // After a finish notice of the engine: `title` is the finished book's.
    void afterFinishNotice(const std::optional<std::string>& title);
    void setCacheButton(const std::string& title, bool grey);
    void openReader(std::size_t chapter);
    void answered(const std::optional<std::string>& body, bool requestFailed);
    void showAnswer();
    void goFailed();
    void setControlsEnabled(bool enabled);
    void styleButtons(bool grey);
    static void styleButton(ui::Button& button, bool grey);
    // The answer's text for a key of "data": nothing when it is missing, null, not text or empty.
    std::optional<std::string> text(const char* key) const;

    bool m_shown = false;
    bool m_failed = false;
};
