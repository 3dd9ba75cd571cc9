// The first service's detail screen: its actions (read, latest chapter, catalogue, cache), the
// reading screen's download request and the engine's finish notices.
#include "core/AddressKey.h"
#include "core/AppSession.h"
#include "core/DataController.h"
#include "core/MainStoryboard.h"
#include "detail/BookDetailViewController.h"
#include "detail/MuLuTableViewController.h"
#include "detail/ReaderOpening.h"
#include "platform/foundation/Strings.h"
#include "platform/kit/HUD.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "sources/NetWork.h"

// The screen's members hold only raw pointers into its view tree, so destruction needs no steps of
// its own.
BookDetailViewController::~BookDetailViewController() = default;

// Casts the screen's shared owner to this type, so the actions wired in connectActions can name
// the screen as their target.
std::shared_ptr<BookDetailViewController> BookDetailViewController::self() {
    return std::static_pointer_cast<BookDetailViewController>(sharedFromThis());
}

// Both read "data" of the stored answer through text(), so they give an empty string before an
// answer arrives, after a failure, or when the key is missing or not text.
std::string BookDetailViewController::answerTitle() const {
    return text("title").value_or("");
}

std::string BookDetailViewController::answerAuthor() const {
    return text("author").value_or("");
}

// Order matters: "作者： 未知" is removed first, so an unknown author becomes empty rather than "未知";
// "作者： X" becomes "X", and a plain "X" stays as it is.
std::string BookDetailViewController::shelfAuthor() const {
    // The service sometimes sends the author line's caption with the name.
    return ns::replaceAll(ns::replaceAll(answerAuthor(), "作者： 未知", ""), "作者： ", "");
}

// Called once, at the end of viewDidLoad after the request has started; every observer and action
// goes through the screen's lifetime scope, so they end with the screen.
void BookDetailViewController::connectActions() {
    ui::Lifetime& scope = lifetime();
    BookCaching::observeFinishNotices(
        scope, [this](const std::optional<std::string>& title) { afterFinishNotice(title); });
    scope.observe(
        kDownloadRequestNotification,
        [this](const ns::Notification& notification) { downloadOrUpdate(notification); },
        ns::NotificationCenter::Queue::Posting);

    // The controls' actions; touches reach them only once an answer is shown.
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // A tap on the latest-chapter strip opens that chapter; the strip takes no touches until
    // showAnswer enables it.
    tap->addAction(scope.bind([this](ui::GestureRecognizer&) { jumpToFixedChapter(); }), self());
    middleView->addGestureRecognizer(tap);
    // Wires a button's touch-up to a member function through a member pointer; the inner lambda
    // copies the pointer, as connect's own parameters end with each call.
    auto connect = [&](ui::Button* button, void (BookDetailViewController::*action)()) {
        button->addAction(scope.bind([this, action](ui::Control&) { (this->*action)(); }),
                          ui::ControlEventTouchUpInside, self());
    };
    connect(btnReadBook, &BookDetailViewController::readBook);
    connect(btnHuanCunload, &BookDetailViewController::downBookBtnClick);
    connect(btnMuluButton, &BookDetailViewController::lookMuLu);
    // The share button offers nothing on this screen.
}

void BookDetailViewController::setCacheButton(const std::string& title, bool grey) {
    btnHuanCunload->setTitle(title);
    styleButton(*btnHuanCunload, grey);
}

// PK is the shelf row's key from DataController::haveDL, looked up by the answer's title, the
// shelf author and the first service's code; 1 or more means the book is on the shelf. The button
// is re-enabled and coloured every time, then greyed only while the engine still queues a task for
// the same key.
void BookDetailViewController::checkShelfState() {
    const std::string title = answerTitle();
    const std::string author = shelfAuthor();
    PK = DataController::haveDL(title, author, sourceCode(BookSource::WebSearch));
    haveDL = PK >= 1;
    btnHuanCunload->setEnabled(true);
    setCacheButton(haveDL ? "更新章节" : "缓存全本", false);
    if (!haveDL) {
        return;
    }
    if (auto task = BookCaching::queuedTask(title, author, sourceCode(BookSource::WebSearch))) {
        // A non-zero downLoadType shows "更新中", zero shows "缓存中".
        setCacheButton(task->downLoadType != 0 ? "更新中" : "缓存中", true);
    }
}

void BookDetailViewController::afterFinishNotice(const std::optional<std::string>& title) {
    // Only this screen's own book moves its button; the shelf state is read again, as the row may
    // have come or gone while the task ran.
    if (m_shown && title && *title == answerTitle()) {
        checkShelfState();
    }
}

// chapter must index bookDetailSubDict; the reader gets the whole list, the chosen entry and the
// current cover, with the opener's bookName but the answer's author.
void BookDetailViewController::openReader(std::size_t chapter) {
    ReaderOpening opening =
        onlineReaderOpening(BookSource::WebSearch, bookName, answerAuthor(), detailListUrl);
    opening.chapterDict = bookDetailSubDict.elementAt(chapter);
    opening.chapterDicts = bookDetailSubDict;
    opening.currentChapter = static_cast<std::int64_t>(chapter);
    opening.shareImage = bookCoverImageView->image();
    pushReader(navigationController(), opening);
}

void BookDetailViewController::readBook() {
    if (!m_shown || bookDetailSubDict.empty()) {
        return;
    }
    // The saved position is keyed by the address key of detailListUrl plus the opener's bookName
    // and the answer's author; savedStartChapter turns it into an index within the list's size.
    auto saved =
        DataController::queryReadSchedule(bookName, answerAuthor(), AddressKey::ofAddress(detailListUrl));
    openReader(static_cast<std::size_t>(savedStartChapter(saved.get(), bookDetailSubDict.count())));
}

void BookDetailViewController::jumpToFixedChapter() {
    if (!m_shown || bookDetailSubDict.empty()) {
        return;
    }
    // latestChapter keeps the answer's index inside the list: with 200 chapters, "199" opens 199,
    // "250", "-3" or a missing index open 199, text without digits opens 0.
    openReader(latestChapter(bookDetailDict["data"]["last_chapter_index"], bookDetailSubDict.count()));
}

void BookDetailViewController::lookMuLu() {
    // The catalogue is built before the checks, so a screen without an answer or a navigation
    // controller simply drops it.
    auto catalogue = std::dynamic_pointer_cast<MuLuTableViewController>(
        mainStoryboard().instantiate(MuLuTableViewController::kSourceOneScene));
    ui::NavigationController* navigation = navigationController();
    if (!m_shown || !catalogue || !navigation) {
        return;
    }
    catalogue->bookDetailSubDict = bookDetailSubDict;
    catalogue->bookAuthor = answerAuthor();
    catalogue->bookShareImage = bookCoverImageView->image();
    catalogue->detailListUrl = detailListUrl;
    catalogue->bookName = bookName;
    navigation->pushViewController(catalogue, true);
}

CacheBook BookDetailViewController::cacheBook() const {
    CacheBook book;
    book.bookName = answerTitle();
    // The shelf author is the one checkShelfState looks up, so the row this creates is found again
    // by the same key.
    book.author = shelfAuthor();
    book.source = sourceCode(BookSource::WebSearch);
    book.openerName = bookName;
    book.status = ns::replaceAll(booksStatus->text(), "状态： ", "");
    book.summary = booksSummary->text();
    book.catalogueUrl = detailListUrl;
    // The engine reads the chapters from the answer, also when the task waits in the queue.
    book.downLoadInfoDic = bookDetailDict;
    book.cover = bookCoverImageView->image();
    book.wholeAgainWhenShrunk = true;
    return book;
}

void BookDetailViewController::downBookBtnClick() {
    if (!m_shown) {
        return;
    }
    BookCaching::Hooks hooks;
    // busy greys the button as "缓存中" and restore returns it to "缓存全本"; bound to the lifetime,
    // neither runs once the screen is gone.
    hooks.busy = lifetime().bind([this] { setCacheButton("缓存中", true); });
    hooks.restore = lifetime().bind([this] { setCacheButton("缓存全本", false); });
    lastCacheResult = BookCaching::cache(cacheBook(), hooks);
    // A positive bookPK means a shelf row now exists, so PK and haveDL follow it without another
    // lookup; zero or less leaves both as they were.
    if (lastCacheResult.bookPK > 0) {
        PK = lastCacheResult.bookPK;
        haveDL = true;
    }
}

void BookDetailViewController::downloadOrUpdate(const ns::Notification& notification) {
    const auto requested = BookCaching::requestedBook(notification);
    // The request is matched on the opener's bookName and the answer's raw author, the pair
    // openReader hands the reading screen, not on the shelf author.
    if (requested && m_shown && requested->name == bookName && requested->author == answerAuthor()) {
        downBookBtnClick();
    }
}

void BookDetailViewController::onCloseView() {
    // The HUD is dismissed in either case; only a presented screen closes, a pushed one stays.
    kit::HUD::dismiss();
    if (presentingViewController()) {
        dismissViewController(true);
    }
}
