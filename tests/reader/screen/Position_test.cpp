// The reading screen's memory of a book read from its folder: the saved position and its values, the
// count of unread new chapters, bookmarks and the chapter list's choices, going to the background
// and handing the book back to the shelf.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/DataController.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "reader/AdsViewController.h"
#include "reader/E_SettingTopBar.h"
#include "reader/PageReadingViewController.h"
#include "support/DownloadBooks.h"
#include "support/ReaderOpeners.h"
#include "support/UiDriver.h"

namespace {

using reader_support::FolderBook;

// Keeps the book, the folder it was written to and the screen together, so that reopen can build a
// second screen on the same folder and the same shelf row.
struct Opened {
    FolderBook book;
    std::string path;
    std::shared_ptr<LookChapterViewController> screen;
};

// A shelf book of `chapters` chapters with its shelf row in the database, opened afresh.
Opened openShelfBook(UiDriver& ui, const std::string& name, int chapters = 3) {
    // The database and the reading defaults are prepared first, and the book is forgotten before
    // its folder is written and the screen opened on it.
    download_support::prepareDatabase();
    reader_support::readingDefaults();
    Opened opened;
    opened.book.name = name;
    opened.book.chapters = reader_support::webSearchChapters(chapters, 40);
    reader_support::forgetBook(opened.book);
    const std::string path = reader_support::writeFolder(opened.book);
    opened.path = path;
    opened.screen = reader_support::folderReader(opened.book, path);
    // The shelf row is copied from the screen's own model, then given the folder path and the
    // chapter count before it is stored.
    BookModel row = *opened.screen->localBookModel;
    row.bookDownloadLocalPath = path;
    row.bookDownloadStatus = chapters;
    const std::int64_t pk = DataController::addDL(row);
    // addDL returns the new row's key. A key above 0 shows that the row was stored.
    EXPECT_GT(pk, 0);
    // The key is written back into the screen's model, so later saves and bookmarks from this
    // screen carry the shelf row's key.
    opened.screen->localBookModel->bookPK = pk;
    ui.show(opened.screen);
    // Pumping after show lets the screen load and lay out its first chapter before the caller uses
    // it.
    ui.pump();
    return opened;
}

// A new screen on the book `opened` shelved, as the shelf opens it again: what was saved stays.
std::shared_ptr<LookChapterViewController> reopen(UiDriver& ui, const Opened& opened) {
    auto screen = reader_support::folderReader(opened.book, opened.path);
    // A screen from folderReader carries no shelf key. Copying the first screen's key ties the
    // fresh screen to the same row.
    screen->localBookModel->bookPK = opened.screen->localBookModel->bookPK;
    ui.show(screen);
    ui.pump();
    return screen;
}

std::string key(const FolderBook& book) {
    return LookChapterViewController::interceptionLink(book.webPath);
}

// Joins the four callback values with slashes into one string for each call, so a test can compare
// the whole call at once. An empty book key shows as two slashes in a row.
class ShelfStandIn : public ComebackDLDelegate {
public:
    void comeBackDlViewController(const std::string& bookName,
                                  const std::string& author,
                                  const std::string& bookPk,
                                  std::int64_t bookSource) override {
        calls.push_back(bookName + "/" + author + "/" + bookPk + "/" + std::to_string(bookSource));
    }
    std::vector<std::string> calls;
};

}  // namespace

// positionPercentage is a whole percent of a zero-based chapter index over the chapter count. For
// example, 1 of 3 gives 33％, cut down rather than rounded. A count of 0 gives 0％ rather than
// dividing by zero.
TEST(PositionValues, PercentagesAndBookmarkTexts) {
    struct Percent {
        std::int64_t chapter, count;
        const char* expected;
    };
    for (const Percent& c : std::vector<Percent>{
             {0, 10, "0％"}, {5, 10, "50％"}, {1, 3, "33％"}, {9, 10, "90％"}, {3, 0, "0％"}}) {
        EXPECT_EQ(ReaderPosition::positionPercentage(c.chapter, c.count), c.expected)
            << c.chapter << "/" << c.count;
    }

    // Twenty UTF-16 units, one per character, which is the most that bookmarkText keeps.
    const std::u16string twenty = u"一二三四五六七八九十一二三四五六七八九十";
    struct Text {
        const char* what;
        std::u16string page;
        std::u16string expected;
    };
    // The emoji takes two units. After 19 characters it would fill units 20 and 21, so it is
    // dropped whole and 19 units remain. After 18 characters it ends exactly at unit 20 and is
    // kept. An empty page gives the book name, a space and the bookmark word.
    const Text texts[] = {
        {"20 units stay whole", twenty, twenty},
        {"21 units are cut to 20", twenty + u"多", twenty},
        {"an empty page names the book", u"", u"书名 书签"},
        {"a pair across the cut is left out whole", twenty.substr(0, 19) + u"\U0001F600" + u"尾",
         twenty.substr(0, 19)},
        {"a pair ending at 20 stays", twenty.substr(0, 18) + u"\U0001F600" + u"尾",
         twenty.substr(0, 18) + u"\U0001F600"},
    };
    for (const Text& t : texts) {
        EXPECT_EQ(ns::toUtf16(ReaderPosition::bookmarkText(t.page, "书名")), t.expected) << t.what;
    }

    // These results fit (start + 1) / length × 100 with one decimal. For example, 1/400 is 0.25,
    // shown as 0.2, and 200/400 is 50.0. A length of 0 gives 0.0.
    EXPECT_EQ(ReaderPosition::bookmarkPercentage(0, 400), "0.2") << "the first page";
    EXPECT_EQ(ReaderPosition::bookmarkPercentage(199, 400), "50.0");
    EXPECT_EQ(ReaderPosition::bookmarkPercentage(0, 0), "0.0") << "a chapter of length 0";
}

// Opening section 2 leaves currentChapter at 1, so the section argument is one-based and the
// chapter index zero-based. The row saved on that load holds word 1 for the chapter's first page
// and 33％ for chapter index 1 of 3, and the screen's position keeps that row's id.
TEST(Position, EachChapterLoadSavesOneRowAndTheBackgroundUpdatesIt) {
    UiDriver ui("phone");
    Opened opened = openShelfBook(ui, "位置书");
    auto& screen = *opened.screen;
    screen.readingSpecifiedSection(2, true);
    ui.pump();
    ASSERT_EQ(screen.currentChapter, 1);
    const auto saved =
        DataController::queryReadSchedule(opened.book.name, opened.book.author, key(opened.book));
    ASSERT_TRUE(saved);
    ASSERT_NE(saved->RScheduleID, 0);
    EXPECT_EQ(saved->rScheduleChapter, 1);
    EXPECT_EQ(saved->rScheduleChapterName, screen.chapters()[1]);
    EXPECT_EQ(saved->rScheduleWordNumber, 1);
    EXPECT_EQ(saved->rSchedulePercentage, "33％");
    EXPECT_EQ(screen.position().recordId(), saved->RScheduleID);

    // Into the background on page 3: the same row, and the screen stays as it is.
    ui.wait(0.35);
    screen.gotoNextPage();
    ui.wait(0.35);
    screen.gotoNextPage();
    // The menu is opened before homeExit, so that the test can check that the bars, the brightness
    // overlay and the ad banner are all still in place afterwards.
    screen.menuViewShow();
    const auto overlay = screen.menus().brightness();
    const auto banner = screen.adsViewController();
    screen.homeExit();
    const auto later =
        DataController::queryReadSchedule(opened.book.name, opened.book.author, key(opened.book));
    ASSERT_TRUE(later);
    // Going to the background updates the row saved by the chapter load instead of adding a new
    // row.
    EXPECT_EQ(later->RScheduleID, saved->RScheduleID);
    EXPECT_EQ(later->rScheduleWordNumber, screen.chaptersTotalNumberWords(2) + 1);
    EXPECT_FALSE(screen.hasLeft());
    EXPECT_TRUE(screen.menus().topBar());
    EXPECT_TRUE(screen.menus().bottomBar());
    EXPECT_EQ(screen.menus().brightness(), overlay);
    EXPECT_EQ(screen.adsViewController(), banner);
    ASSERT_TRUE(screen.position().record());
    EXPECT_EQ(screen.position().record()->bookPK, screen.localBookModel->bookPK);
    EXPECT_EQ(screen.position().record()->rScheduleStoring, 1);
}

// A fresh screen opened on a position saved mid-chapter shows the page that holds the saved word:
// the first word of a page (as the screen saves it), a word inside a page, the chapter's last word.
TEST(Position, AFreshScreenOpensOnThePageHoldingTheSavedWord) {
    UiDriver ui("phone");
    Opened opened = openShelfBook(ui, "中途位置书");
    auto& first = *opened.screen;
    first.readingSpecifiedSection(2, true);
    ui.pump();
    ASSERT_EQ(first.currentChapter, 1);
    // More than three pages are needed so that page 2, a page inside the chapter and the last page
    // are separate cases.
    const std::int64_t pages = first.totalPages();
    ASSERT_GT(pages, 3);
    for (int turn = 0; turn < 2; ++turn) {
        ui.wait(0.35);
        first.gotoNextPage();
    }
    ASSERT_EQ(first.currentPage(), 2);
    first.homeExit();
    const auto saved =
        DataController::queryReadSchedule(opened.book.name, opened.book.author, key(opened.book));
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->rScheduleChapter, 1);
    ASSERT_EQ(saved->rScheduleWordNumber, first.chaptersTotalNumberWords(2) + 1);

    // Each word is mapped to the page that holds it. The saved word opens the page with index 2.
    // The word five past the end of page 0 lies inside page 1. The word total of all pages is the
    // chapter's last word, which lies on page pages-1.
    const struct Case {
        const char* what;
        std::int64_t word;
        std::int64_t page;
    } cases[] = {
        {"the first word of page 3, as saved", saved->rScheduleWordNumber, 2},
        {"a word inside page 2", first.chaptersTotalNumberWords(1) + 5, 1},
        {"the chapter's last word", first.chaptersTotalNumberWords(pages), pages - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BookModel position = *saved;
        position.rScheduleWordNumber = c.word;
        // Storing a row that already has an RScheduleID overwrites that row and returns the same
        // id. Each reopen therefore reads the word set for that case.
        ASSERT_EQ(DataController::addRschedule(position), saved->RScheduleID);
        auto fresh = reopen(ui, opened);
        EXPECT_EQ(fresh->currentChapter, 1);
        EXPECT_EQ(fresh->totalPages(), pages);
        EXPECT_EQ(fresh->currentPage(), c.page);
        // The page holds the word when the words before the page are fewer than the word, and the
        // words through the page are at least the word.
        EXPECT_LT(fresh->chaptersTotalNumberWords(fresh->currentPage()), c.word);
        EXPECT_GE(fresh->chaptersTotalNumberWords(fresh->currentPage() + 1), c.word);
    }
}

TEST(Position, NothingIsSavedForAnUnknownSourceOrWithoutAChapter) {
    UiDriver ui("phone");
    Opened opened = openShelfBook(ui, "无源书");
    auto& screen = *opened.screen;
    // The row saved when the book was opened is deleted first. Any row found later can then only
    // come from homeExit.
    DataController::delBookAllData(opened.book.name, opened.book.author, key(opened.book));
    // With contentType set to 9, homeExit saves nothing. The query still returns a row, but its
    // RScheduleID is 0.
    screen.contentType = 9;
    screen.homeExit();
    EXPECT_EQ(DataController::queryReadSchedule(opened.book.name, opened.book.author, key(opened.book))
                  ->RScheduleID,
              0);

    // A folder that lists no chapter leaves by itself a second later, saving nothing.
    reader_support::FolderBook empty;
    empty.name = "空目录书";
    reader_support::forgetBook(empty);
    // A FolderBook with no chapters set writes a folder that lists none.
    auto none = reader_support::folderReader(empty, reader_support::writeFolder(empty));
    ui.show(none);
    // A wait of 1.1 s covers the second the screen waits before it leaves by itself.
    ui.wait(1.1);
    EXPECT_TRUE(none->hasLeft());
    EXPECT_EQ(DataController::queryReadSchedule(empty.name, empty.author, key(empty))->RScheduleID, 0);
}

TEST(Position, TheUnreadNewChapterCountOnlyFalls) {
    struct Case {
        const char* what;
        std::int64_t unread, inFolder, chapter, expected;
        bool closed = false;  // the database file cannot be opened while the count is lowered
    };
    // The cases fit min(unread, inFolder − chapter − 1), which lowers the count but never raises
    // it. For example, 10 − 7 − 1 = 2 is below 5, so the count falls to 2. At chapter 9 it falls
    // to 0, and at chapter 2 the result of 7 leaves it at 5.
    const Case cases[] = {
        {"3 chapters after the one read", 5, 10, 7, 2},
        {"the last chapter clears it", 5, 10, 9, 0},
        {"a reader far behind keeps the count", 5, 10, 2, 5},
        {"none new", 0, 10, 3, 0},
        // −1 is what the folder count reads from a database that could not be opened: the count
        // stays rather than being cleared as if the reader were past the last chapter.
        {"the folder count reads -1", 5, -1, 7, 5},
        {"database closed", 5, 10, 7, 5, true},
    };
    download_support::prepareDatabase();
    const std::string dbPath = DataController::getDBPath();
    // One default screen serves every case. lowerNewChapterCount is given only the model and
    // currentChapter set below.
    LookChapterViewController screen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto row = std::make_shared<BookModel>();
        // The case text is added to the name, so each case has a row of its own.
        row->bookName = std::string("新章书") + c.what;
        row->BookAuthor = "作者";
        row->bookSource = 1;
        row->bookDownloadWebPath = "http://www.example.com/new";
        row->bookPK = DataController::addDL(*row);
        ASSERT_GT(row->bookPK, 0);
        // Sets the folder chapter count that lowerNewChapterCount compares against.
        DataController::updateBookDownloadStatus(row->bookPK, c.inFolder, 0);
        DataController::updateBookIsNew(row->bookName, row->BookAuthor, c.unread, row->bookSource);
        screen.localBookModel = row;
        screen.currentChapter = c.chapter;
        if (c.closed) {
            // A folder where the file belongs cannot be opened as a database.
            std::filesystem::rename(dbPath, dbPath + ".aside");
            std::filesystem::create_directory(dbPath);
        }
        screen.position().lowerNewChapterCount();
        if (c.closed) {
            // The directory is removed before the file is renamed back, because renaming a file
            // onto an existing directory fails. Later cases need the real database file.
            std::filesystem::remove(dbPath);
            std::filesystem::rename(dbPath + ".aside", dbPath);
        }
        EXPECT_EQ(DataController::getBookIsNew(row->bookName, row->BookAuthor, row->bookSource), c.expected);
    }
}

TEST(Bookmarks, AddedAndRemovedFromTheTopBarAndOpenedFromTheList) {
    UiDriver ui("phone");
    Opened opened = openShelfBook(ui, "书签位置书");
    auto& screen = *opened.screen;
    // After the wait one turn shows page 1. The history is cleared, so the last HUD message comes
    // from the click.
    ui.wait(0.35);
    screen.gotoNextPage();
    screen.menuViewShow();
    auto bar = screen.menus().topBar();
    ASSERT_TRUE(bar);
    kit::HUD::clearHistory();
    screen.bookMarkButtonClick();
    const std::int64_t id = screen.position().bookmarkId();
    ASSERT_GT(id, 0);
    ASSERT_FALSE(kit::HUD::history().empty());
    EXPECT_EQ(kit::HUD::history().back().text, "添加书签成功");
    auto badge = screen.pageOnScreen()->bookMarkImageView();
    ASSERT_TRUE(badge);
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->frame().height(), 80);
    EXPECT_EQ(bar->multifunctionBtn->imageForState(ui::ControlStateNormal),
              gfx::Image::named(E_SettingTopBar::kBookMarkImage));

    auto marks = DataController::queryBookMark(screen.localBookModel->bookPK, opened.book.name,
                                               opened.book.author, key(opened.book));
    ASSERT_TRUE(marks);
    ASSERT_EQ(marks->size(), 1u);
    const auto& mark = *marks->front();
    EXPECT_EQ(mark.markChapter, 0);
    EXPECT_EQ(mark.markChapterName, screen.chapters()[0]);
    // start is the count of words on page 0. The mark stores word start + 1, the first 20 units of
    // the page text, and the percentage over the chapter's full word total.
    const std::int64_t start = screen.chaptersTotalNumberWords(1);
    EXPECT_EQ(mark.markWordNumber, start + 1);
    EXPECT_EQ(mark.markContentString, ns::fromUtf16(reader_support::pageText(screen).substr(0, 20)));
    EXPECT_EQ(mark.markPercentage,
              ReaderPosition::bookmarkPercentage(
                  start, screen.chaptersTotalNumberWords(static_cast<std::int64_t>(screen.totalPages()))));

    // Jump elsewhere, then open the bookmark: its page with the badge.
    screen.readingSpecifiedSection(3, true);
    ui.pump();
    EXPECT_EQ(screen.currentChapter, 2);
    EXPECT_EQ(screen.currentPage(), 0);
    screen.readingBookMark(marks->front());
    ui.pump();
    EXPECT_EQ(screen.currentChapter, 0);
    EXPECT_EQ(screen.currentPage(), 1);
    EXPECT_FALSE(screen.pageOnScreen()->bookMarkImageView()->isHidden());

    // Removed again.
    screen.bookMarkButtonClick();
    EXPECT_TRUE(screen.pageOnScreen()->bookMarkImageView()->isHidden());
    EXPECT_EQ(kit::HUD::history().back().text, "删除书签");
    EXPECT_TRUE(DataController::queryBookMark(screen.localBookModel->bookPK, opened.book.name,
                                              opened.book.author, key(opened.book))
                    ->empty());
}

TEST(Bookmarks, AnOnlineBookIsMarkedOnlyOnTheShelfUnderItsShelfRow) {
    UiDriver ui("phone");
    Opened opened = openShelfBook(ui, "在线书签书");
    auto& screen = *opened.screen;
    // The same screen as an online YiSou book read from its source.
    auto online = std::make_shared<BookModel>();
    online->bookName = "在线书签书二";
    online->BookAuthor = "作者";
    online->bookSource = 4;
    online->bookDownloadWebPath = "http://api.yisou.example/book/9";
    // These settings make the same screen an online book: contentType 4, not local, and no local
    // model. With no shelf row yet, the click is refused with a message and no badge.
    screen.contentType = 4;
    screen.isLocalBookReading = false;
    screen.localBookModel.reset();
    screen.onLineBookModel = online;

    kit::HUD::clearHistory();
    screen.bookMarkButtonClick();
    ASSERT_FALSE(kit::HUD::history().empty());
    EXPECT_EQ(kit::HUD::history().back().text, "在线看书 不能添加书签!使用此功能需要下载图书");
    EXPECT_TRUE(screen.pageOnScreen()->bookMarkImageView()->isHidden());

    BookModel row = *online;
    // The shelf row differs from the online model only in its web path.
    row.bookDownloadWebPath = "http://shelf.example/book/9";
    const std::int64_t pk = DataController::addDL(row);
    ASSERT_GT(pk, 0);
    // Once the shelf row exists the same click succeeds. The mark is stored under that row's key
    // and its host, not under the online model's path.
    screen.bookMarkButtonClick();
    EXPECT_EQ(kit::HUD::history().back().text, "添加书签成功");
    auto marks = DataController::queryBookMark(pk, online->bookName, online->BookAuthor, "shelf.example");
    ASSERT_TRUE(marks);
    EXPECT_EQ(marks->size(), 1u) << "filed where the chapter list looks for it";
}

TEST(Bookmarks, AChoiceThatLoadsNothingLeavesTheChapterIndex) {
    UiDriver ui("phone");
    Opened opened = openShelfBook(ui, "无目录书签书");
    auto& screen = *opened.screen;
    auto mark = std::make_shared<BookModel>();
    mark->markChapter = 2;
    mark->markWordNumber = 1;
    // With bookPath cleared, neither the bookmark nor the chosen section loads a chapter, so
    // currentChapter stays at its first value of 0.
    screen.bookPath.clear();
    screen.readingBookMark(mark);
    screen.readingSpecifiedSection(3, true);
    EXPECT_EQ(screen.currentChapter, 0);
}

TEST(Leaving, AShelfBookGoesBackToTheShelfWithItsNameAndNoSource) {
    UiDriver ui("phone");
    Opened opened = openShelfBook(ui, "回架书");
    auto shelf = std::make_shared<ShelfStandIn>();
    opened.screen->dlDelegate = shelf;
    opened.screen->menuViewShow();
    // Leaving calls the delegate exactly once, with an empty book key and source 0. It closes the
    // menus and the ad, and the saved position stays.
    opened.screen->goBack();
    ASSERT_EQ(shelf->calls.size(), 1u);
    EXPECT_EQ(shelf->calls[0], "回架书/作者//0");
    EXPECT_TRUE(opened.screen->hasLeft());
    EXPECT_FALSE(opened.screen->menus().topBar());
    EXPECT_FALSE(opened.screen->menus().brightness());
    EXPECT_FALSE(opened.screen->adsViewController());
    EXPECT_NE(DataController::queryReadSchedule(opened.book.name, opened.book.author, key(opened.book))
                  ->RScheduleID,
              0);
}
